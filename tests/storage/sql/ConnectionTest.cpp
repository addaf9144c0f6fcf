/*
 * Runs the SQLite wrapper against a real database file: binding and reading values, error codes,
 * open modes, strict row decoding, date text and the statement cache. A statement is prepared,
 * bound, stepped and then read by column name or index, and failures surface as exceptions that
 * carry an SQLite result code. Statement itself is lenient and gives std::nullopt for NULL, while
 * RowReader on top of it throws when a required field does not fit. Cached statements are leased
 * for a scope, so the braces in those tests decide when a statement is free for its next use.
 */
#include "storage/sql/Connection.h"
#include "storage/sql/DatabaseError.h"
#include "storage/sql/DecodingError.h"
#include "storage/sql/RowReader.h"
#include "storage/sql/ValueFormat.h"


#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

using namespace velmora;

namespace {

class ConnectionTest : public ::testing::Test
{
protected:
    QString dbPath() const { return m_dir.filePath(QStringLiteral("t.db")); }
    // Each call gives a separate connection to the same file, which lets a test change the
    // database behind the back of another connection.
    Connection open() { return Connection::open(dbPath(), Connection::Mode::ReadWriteCreate, 1000); }

    QTemporaryDir m_dir;
};

enum class Colour
{
    Red,
    Green
};

// Matches exact lower-case text only. The std::nullopt for other text is what
// RowReader::enumeration() turns into a DecodingError, as with 'Green' below.
std::optional<Colour> colourFromString(const QString& text)
{
    if (text == u"red") {
        return Colour::Red;
    }
    if (text == u"green") {
        return Colour::Green;
    }
    return std::nullopt;
}

} // namespace

TEST_F(ConnectionTest, BindsAndReadsEveryValueKindByName)
{
    Connection db = open();
    db.execute(QStringLiteral("CREATE TABLE t (s TEXT, i INTEGER, r REAL, n TEXT, o INTEGER); "
                              "CREATE TABLE u (x INTEGER)"));
    Statement insert = db.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"));
    // Parameter numbers start at 1, and an empty optional is bound as NULL, just like bindNull().
    insert.bind(1, QStringLiteral("日本語 'quoted' \"x\"\n"))
        .bind(2, std::numeric_limits<qint64>::min())
        .bind(3, 0.1)
        .bindNull(4)
        .bind(5, std::optional<qint64>{});
    // step() returns true only when there is a row to read, so a successful INSERT gives false.
    EXPECT_FALSE(insert.step());
    EXPECT_EQ(db.changes(), 1);

    Statement select = db.prepare(QStringLiteral("SELECT s, i, r, n, o, 42 AS answer FROM t"));
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.text(QStringLiteral("s")), QStringLiteral("日本語 'quoted' \"x\"\n"));
    EXPECT_EQ(select.int64(QStringLiteral("i")), std::numeric_limits<qint64>::min());
    // Exact comparison is right here: SQLite stores a REAL as the same 8-byte double, so no digits
    // are lost.
    EXPECT_EQ(select.real(QStringLiteral("r")), 0.1);
    EXPECT_TRUE(select.isNull(QStringLiteral("n")));
    EXPECT_EQ(select.text(QStringLiteral("n")), std::nullopt);
    EXPECT_EQ(select.int64(QStringLiteral("o")), std::nullopt);
    EXPECT_EQ(select.int64(QStringLiteral("answer")), 42);
    EXPECT_TRUE(select.hasColumn(QStringLiteral("answer")));
    EXPECT_FALSE(select.hasColumn(QStringLiteral("missing")));
    // A column that does not exist reads like NULL instead of throwing; only hasColumn() tells the
    // two apart.
    EXPECT_EQ(select.text(QStringLiteral("missing")), std::nullopt);
    EXPECT_FALSE(select.step());

    // reset() runs the statement again with its bindings kept.
    insert.reset();
    EXPECT_FALSE(insert.step());
    Statement count = db.prepare(QStringLiteral("SELECT COUNT(*) AS c FROM t"));
    ASSERT_TRUE(count.step());
    // One row from the first run and one from the run after reset().
    EXPECT_EQ(count.int64(QStringLiteral("c")), 2);
}

TEST_F(ConnectionTest, ErrorsCarrySqliteCodeAndMessage)
{
    Connection db = open();
    db.execute(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY)"));

    struct Case
    {
        const char* sql;
        int code;
        const char* messagePart;
    };
    // The last case also shows that execute() runs several statements in turn: the first INSERT
    // succeeds and the second breaks the key.
    const Case cases[] = {
        {"SELEC 1", SQLITE_ERROR, "syntax error"},
        {"SELECT * FROM nowhere", SQLITE_ERROR, "no such table: nowhere"},
        {"INSERT INTO t VALUES ('a'); INSERT INTO t VALUES ('a')", SQLITE_CONSTRAINT, "UNIQUE constraint failed: t.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            db.execute(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& error) {
            // The expected value is the primary code SQLITE_CONSTRAINT, not the extended one that
            // SQLite has for primary keys.
            EXPECT_EQ(error.resultCode(), c.code);
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.messagePart))) << error.message().toStdString();
        }
    }
}

TEST_F(ConnectionTest, OpenModesAreHonoured)
{
    try {
        Connection::open(dbPath(), Connection::Mode::ReadWrite, 0);
        ADD_FAILURE() << "opened a missing file without create";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CANTOPEN);
    }
    // The temporary connection creates the file and ends with this statement, so the table is
    // there before the read-only connection opens.
    open().execute(QStringLiteral("CREATE TABLE t (x)"));
    Connection readOnly = Connection::open(dbPath(), Connection::Mode::ReadOnly, 0);
    try {
        readOnly.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        ADD_FAILURE() << "wrote through a read-only connection";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_READONLY);
    }

    // A moved-from connection is empty; the moved-to one works.
    Connection moved = std::move(readOnly);
    // Reading the moved-from object is intended: its handle must be null so that only one object
    // owns the database handle.
    EXPECT_EQ(readOnly.handle(), nullptr);
    Statement count = moved.prepare(QStringLiteral("SELECT COUNT(*) FROM t"));
    EXPECT_TRUE(count.step());
}

TEST(ValueFormat, DatesRoundTripToTheMillisecondInUtcText)
{
    const QDateTime utc(QDate(2026, 7, 15), QTime(8, 30, 5, 250), Qt::UTC);
    EXPECT_EQ(formatDate(utc), QStringLiteral("2026-07-15 08:30:05.250"));
    // A local time is stored as its UTC instant.
    const QDateTime tokyo(QDate(2026, 7, 15), QTime(17, 30, 5, 250), QTimeZone("Asia/Tokyo"));
    // Tokyo is nine hours ahead of UTC, so 17:30 there is stored as 08:30.
    EXPECT_EQ(formatDate(tokyo), QStringLiteral("2026-07-15 08:30:05.250"));
    EXPECT_EQ(parseDate(formatDate(tokyo)), tokyo);
    // Comparing QDateTime values compares instants, which the line above does; that the result is
    // in UTC needs this check of its own.
    EXPECT_EQ(parseDate(u"2026-07-15 08:30:05.250")->timeSpec(), Qt::UTC);
    EXPECT_EQ(formatDate(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)), QStringLiteral("0001-01-01 00:00:00.000"));

    EXPECT_THROW(formatDate(QDateTime()), DatabaseError);
    // The year has four digits, padded with zeros as in 0001. A fifth digit would break the fixed
    // width that lets the text sort in time order: "10000-" comes before "2026-".
    EXPECT_THROW(formatDate(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)), DatabaseError);
}

TEST(ValueFormat, ParseAcceptsTheStoredFormsOnly)
{
    struct Case
    {
        const char16_t* text;
        bool accepted;
    };
    // The separator may be a space or a T, and the fraction has three digits or is left out.
    // Impossible dates, hour 24, a decimal comma and full-width digits are refused rather than
    // corrected.
    const Case cases[] = {
        {u"2026-07-15 08:30:05.250", true},
        {u"2026-07-15T08:30:05.250", true},
        {u"2026-07-15 08:30:05", true},
        {u"2026-07-15 08:30:05.25", false},
        {u"2026-02-30 08:30:05.250", false},
        {u"2026-07-15 24:00:00.000", false},
        {u"2026-07-15 08:30:05,250", false},
        {u"２０２６-07-15 08:30:05.250", false},
        {u"", false},
        {u"yesterday", false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parseDate(text).has_value(), c.accepted);
    }
}

TEST_F(ConnectionTest, RowReaderDecodesStrictly)
{
    Connection db = open();
    // SQLite column types only express a preference: 'seven' cannot become a number and stays text
    // in the INTEGER column, which gives the second row a value for int64() to refuse.
    db.execute(QStringLiteral("CREATE TABLE t (name TEXT, n INTEGER, colour TEXT, at DATETIME, flag BOOLEAN);"
                              "INSERT INTO t VALUES ('a', 7, 'green', '2026-07-15 08:30:05.250', 1);"
                              "INSERT INTO t VALUES (NULL, 'seven', 'Green', 'soon', 0);"));
    Statement select = db.prepare(QStringLiteral("SELECT * FROM t ORDER BY rowid"));
    // Columns are looked up once, before the first step(), and the same Column values serve for
    // both rows.
    const RowReader row(select);
    const RowReader::Column name = row.column(QStringLiteral("name"));
    const RowReader::Column n = row.column(QStringLiteral("n"));
    const RowReader::Column colour = row.column(QStringLiteral("colour"));
    const RowReader::Column at = row.column(QStringLiteral("at"));
    const RowReader::Column flag = row.column(QStringLiteral("flag"));
    // Looking up an absent column does not fail by itself; text() throws on it later, while
    // optionalText() gives std::nullopt.
    const RowReader::Column missing = row.column(QStringLiteral("missing"));

    ASSERT_TRUE(select.step());
    EXPECT_EQ(row.text(name), QStringLiteral("a"));
    EXPECT_EQ(row.int64(n), 7);
    EXPECT_EQ(row.enumeration(colour, &colourFromString), Colour::Green);
    EXPECT_EQ(row.date(at), QDateTime(QDate(2026, 7, 15), QTime(8, 30, 5, 250), Qt::UTC));
    EXPECT_TRUE(row.boolean(flag));
    EXPECT_EQ(row.optionalText(missing), std::nullopt);
    EXPECT_THROW(row.text(missing), DecodingError);
    EXPECT_THROW(row.text(n), DecodingError); // an integer is no text

    ASSERT_TRUE(select.step());
    EXPECT_THROW(row.text(name), DecodingError);                            // NULL in a required field
    EXPECT_EQ(row.optionalText(name), std::nullopt);                       // but fine where optional
    EXPECT_THROW(row.int64(n), DecodingError);                             // text is no integer
    EXPECT_THROW(row.enumeration(colour, &colourFromString), DecodingError); // case matters
    EXPECT_THROW(row.date(at), DecodingError);
    EXPECT_FALSE(row.boolean(flag));
    try {
        row.enumeration(colour, &colourFromString);
    } catch (const DecodingError& error) {
        // The decoding error has a result code like any database error, and its message names both
        // the refused value and the column.
        EXPECT_EQ(error.resultCode(), SQLITE_MISMATCH);
        EXPECT_TRUE(error.message().contains(u"Green"));
        EXPECT_TRUE(error.message().contains(u"colour"));
    }
}

TEST_F(ConnectionTest, CachedStatementsComeCleanAndFollowSchemaChanges)
{
    Connection c = open();
    c.execute(QStringLiteral("CREATE TABLE t (a, b DEFAULT 'unset')"));
    const QByteArray insert = "INSERT INTO t (a) VALUES (?)";
    const QByteArray select = "SELECT * FROM t ORDER BY rowid";
    {
        const auto statement = c.cached(insert);
        statement->bind(1, QStringLiteral("first"));
        statement->step();
    }
    {
        // The lease ended with its bindings cleared: nothing of the first record leaks into the second.
        const auto statement = c.cached(insert);
        // Nothing is bound this time, and SQLite treats an unbound parameter as NULL. Had the
        // binding been left over, the second row would hold 'first' again.
        statement->step();
    }
    {
        const auto rows = c.cached(select);
        ASSERT_TRUE(rows->step());
        EXPECT_EQ(rows->textAt(0), QStringLiteral("first"));
        ASSERT_TRUE(rows->step());
        EXPECT_TRUE(rows->isNull(0));
        // A nested use of the same text gets a statement of its own instead of restarting this one.
        const auto nested = c.cached(select);
        ASSERT_TRUE(nested->step());
        EXPECT_EQ(nested->textAt(0), QStringLiteral("first"));
        // rows stood on the second of two rows, so it must be at its end. If nested had restarted
        // the same statement, this step would return the second row instead.
        EXPECT_FALSE(rows->step());
    }

    // Another connection changes the schema; the kept statements are prepared again, with the new column.
    {
        Connection other = open();
        other.execute(QStringLiteral("ALTER TABLE t ADD COLUMN c DEFAULT 7"));
    }
    {
        const auto statement = c.cached(insert);
        statement->bind(1, QStringLiteral("third"));
        statement->step();
    }
    const auto rows = c.cached(select);
    int count = 0;
    while (rows->step()) {
        ++count;
        // The first use of this text saw two columns. Three here show that the * was expanded
        // again after the change, and the default 7 also appears in the older rows.
        EXPECT_EQ(rows->columnCount(), 3);
        EXPECT_EQ(rows->int64At(2), 7);
    }
    EXPECT_EQ(count, 3);
}

TEST_F(ConnectionTest, CachedStatementsMoveWithTheConnectionAndFailLikePreparedOnes)
{
    Connection first = open();
    first.executeCached("CREATE TABLE t (x UNIQUE)");
    first.executeCached("INSERT INTO t VALUES (1)");
    // The statements cached so far have to travel along, since they belong to the database handle
    // that moves; the text used in the try block below was cached before the move.
    Connection moved = std::move(first);
    moved.executeCached("INSERT INTO t VALUES (2)");
    try {
        moved.executeCached("INSERT INTO t VALUES (1)");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
    }
    // The statement that failed is ready for its next use.
    moved.executeCached("DELETE FROM t WHERE x = 1");
    // This is the very text that failed above, so it works only if the failed statement was reset
    // before it went back to the cache.
    moved.executeCached("INSERT INTO t VALUES (1)");
    Statement count = moved.prepare(QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64At(0), 2);
}
