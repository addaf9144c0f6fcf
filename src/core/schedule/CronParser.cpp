#include "core/schedule/CronParser.h"

#include "core/text/StrictInteger.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

struct NamedValue
{
    std::u16string_view name;
    int value;
};

constexpr std::array<NamedValue, 7> aliases{{
    {u"@yearly", 0},
    {u"@annually", 0},
    {u"@monthly", 1},
    {u"@weekly", 2},
    {u"@daily", 3},
    {u"@midnight", 3},
    {u"@hourly", 4},
}};
constexpr std::array<std::u16string_view, 5> aliasExpansions{
    u"0 0 1 1 *", u"0 0 1 * *", u"0 0 * * 0", u"0 0 * * *", u"0 * * * *",
};

constexpr std::array<NamedValue, 12> monthNames{{
    {u"jan", 1}, {u"feb", 2}, {u"mar", 3}, {u"apr", 4}, {u"may", 5}, {u"jun", 6},
    {u"jul", 7}, {u"aug", 8}, {u"sep", 9}, {u"oct", 10}, {u"nov", 11}, {u"dec", 12},
}};
constexpr std::array<NamedValue, 7> weekdayNames{{
    {u"sun", 0}, {u"mon", 1}, {u"tue", 2}, {u"wed", 3}, {u"thu", 4}, {u"fri", 5}, {u"sat", 6},
}};

template <std::size_t N>
std::optional<int> lookUp(const std::array<NamedValue, N>& table, QStringView lowered)
{
    const std::u16string_view key(lowered.utf16(), static_cast<std::size_t>(lowered.size()));
    for (const NamedValue& entry : table) {
        if (entry.name == key) {
            return entry.value;
        }
    }
    return std::nullopt;
}

/** The text after full lower-casing. ASCII is by far the common case and is folded without allocating. */
template <std::size_t N>
std::optional<int> lookUpLowered(const std::array<NamedValue, N>& table, QStringView text)
{
    std::array<char16_t, 16> buffer{};
    if (text.size() > qsizetype(buffer.size())) {
        return std::nullopt; // longer than any name, and lower-casing never shrinks a text that much
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            const QString lowered = text.toString().toLower();
            return lookUp(table, lowered);
        }
        buffer[std::size_t(i)] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    }
    return lookUp(table, QStringView(buffer.data(), text.size()));
}

// Field parsing works on the raw UTF-16 units, with the names as a template argument and -1 for "no value" instead
// of an optional (GCC moves an optional integer through memory in pieces, which stalls on every value read): a
// fresh parse is most of the cost of a first next run.
constexpr qint64 noValue = -1;

struct NoNames
{
    static qint64 lookUp(QStringView) { return noValue; }
};
/** A three-letter ASCII text folded to lower case in one integer; 0 for any other text. */
constexpr quint64 packedName(std::u16string_view text)
{
    if (text.size() != 3) {
        return 0;
    }
    quint64 packed = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const char16_t c = text[i];
        if (c == 0 || c >= 0x80) {
            return 0;
        }
        packed |= quint64((c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c) << (16 * i);
    }
    return packed;
}

/**
 * Month and weekday names are all three ASCII letters: such a text is matched as one integer; any other goes
 * through full lower-casing, which may turn a non-ASCII letter into an ASCII one.
 */
template <const auto& table>
qint64 lookUpName(QStringView text)
{
    static constexpr auto packedTable = [] {
        std::array<quint64, table.size()> keys{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            keys[i] = packedName(table[i].name);
        }
        return keys;
    }();
    if (const quint64 key = packedName(std::u16string_view(text.utf16(), std::size_t(text.size())))) {
        for (std::size_t i = 0; i < packedTable.size(); ++i) {
            if (packedTable[i] == key) {
                return table[i].value;
            }
        }
        return noValue;
    }
    return lookUpLowered(table, text).value_or(noValue);
}

struct MonthNames
{
    static qint64 lookUp(QStringView text) { return lookUpName<monthNames>(text); }
};
struct WeekdayNames
{
    static qint64 lookUp(QStringView text) { return lookUpName<weekdayNames>(text); }
};

/**
 * parseStrictInt64's reading, with plain short digit runs (nearly every value) read in place; noValue for a text
 * that is no integer and for a negative one, which no field accepts as a bound or a step.
 */
qint64 parseInteger(const char16_t* begin, const char16_t* end)
{
    constexpr std::ptrdiff_t safeDigits = 18; // cannot overflow a qint64
    if (begin != end && end - begin <= safeDigits) {
        qint64 value = 0;
        const char16_t* p = begin;
        for (; p != end; ++p) {
            const unsigned digit = unsigned(*p) - u'0';
            if (digit > 9) {
                break;
            }
            value = value * 10 + digit;
        }
        if (p == end) {
            return value;
        }
    }
    const std::optional<qint64> value = parseStrictInt64(QStringView(begin, end));
    return value && *value >= 0 ? *value : noValue;
}

template <typename Names>
qint64 parseValue(const char16_t* begin, const char16_t* end)
{
    // Only a sign or a digit can start a number; anything else can only be a name.
    if (begin != end && (*begin == u'+' || *begin == u'-' || unsigned(*begin) - u'0' <= 9)) {
        if (const qint64 number = parseInteger(begin, end); number != noValue) {
            return number;
        }
    }
    return Names::lookUp(QStringView(begin, end));
}

const char16_t* find(const char16_t* begin, const char16_t* end, char16_t c)
{
    while (begin != end && *begin != c) {
        ++begin;
    }
    return begin;
}

/** The field's values as bits, or 0 when the field is not valid (every valid field has at least one value). */
template <typename Names>
quint64 expandField(QStringView field, int min, int max)
{
    quint64 bits = 0;
    const char16_t* const fieldEnd = field.utf16() + field.size();
    for (const char16_t* pieceStart = field.utf16();; ++pieceStart) {
        const char16_t* const pieceEnd = find(pieceStart, fieldEnd, u',');
        if (pieceStart != pieceEnd) {
            qint64 step = 1;
            const char16_t* const slash = find(pieceStart, pieceEnd, u'/');
            if (slash != pieceEnd) {
                step = parseInteger(slash + 1, pieceEnd);
                if (step <= 0) {
                    return 0;
                }
            }

            qint64 low = min;
            qint64 high = max;
            if (slash - pieceStart != 1 || *pieceStart != u'*') {
                const char16_t* const dash = find(pieceStart, slash, u'-');
                low = high = parseValue<Names>(pieceStart, dash);
                if (dash != slash) {
                    high = parseValue<Names>(dash + 1, slash);
                }
                if (low < min || high < min || high > max) {
                    return 0;
                }
            }
            if (low > high) {
                return 0; // a reversed range is a mistake, never a wrap-around
            }
            // Bounds are at most 0..63 here, so high - value cannot overflow while step may be huge.
            if (step == 1) {
                const quint64 upTo = high >= 63 ? ~quint64(0) : (quint64(1) << (high + 1)) - 1;
                bits |= upTo & ~((quint64(1) << low) - 1);
            } else {
                for (qint64 value = low;; value += step) {
                    bits |= quint64(1) << value;
                    if (step > high - value) {
                        break;
                    }
                }
            }
        }
        if (pieceEnd == fieldEnd) {
            return bits;
        }
        pieceStart = pieceEnd;
    }
}

/** Splits at runs of white space. Keeps the first five fields and returns how many there are. */
qsizetype splitFields(QStringView text, std::array<QStringView, 5>& fields)
{
    qsizetype count = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos].isSpace()) {
            ++pos;
        }
        if (pos == text.size()) {
            break;
        }
        const qsizetype start = pos;
        while (pos < text.size() && !text[pos].isSpace()) {
            ++pos;
        }
        if (count < qsizetype(fields.size())) {
            fields[std::size_t(count)] = text.sliced(start, pos - start);
        }
        ++count;
    }
    return count;
}

const std::array<QString, aliasExpansions.size()>& aliasExpansionTexts()
{
    static const std::array<QString, aliasExpansions.size()> texts = [] {
        std::array<QString, aliasExpansions.size()> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i] = QString::fromUtf16(aliasExpansions[i].data(), qsizetype(aliasExpansions[i].size()));
        }
        return made;
    }();
    return texts;
}

/** The five-field text an alias stands for, or nothing when the text is no alias. */
const QString* aliasExpansion(QStringView trimmed)
{
    // Every alias starts with "@", and no other character lower-cases to it.
    if (trimmed.isEmpty() || trimmed.front() != u'@') {
        return nullptr;
    }
    if (const auto index = lookUpLowered(aliases, trimmed)) {
        return &aliasExpansionTexts()[std::size_t(*index)];
    }
    return nullptr;
}

/**
 * The memo's hash. Its keys are short schedule texts from the user's own jobs and from typing in the editor, with
 * no adversary to resist, so a multiply-and-mix per eight bytes serves.
 */
std::size_t hashText(const QString& text)
{
    constexpr quint64 multiplier = 0xff51afd7ed558ccdULL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.utf16());
    std::size_t left = std::size_t(text.size()) * sizeof(char16_t);
    quint64 hash = 0x9e3779b97f4a7c15ULL ^ left;
    for (; left >= 8; left -= 8, bytes += 8) {
        quint64 word = 0;
        std::memcpy(&word, bytes, 8);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 32;
    }
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, bytes, left);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 32;
    }
    return std::size_t(hash);
}

/**
 * A map from texts to results of at most `capacity` entries, emptied completely when a new one would not fit.
 * Open addressing in slots allocated once, with each key's hash computed once per call: with a standard map, the
 * hashing (again for every look-up, insertion and erasure), the bucket division and a node per entry cost more
 * than parsing the text.
 */
template <typename Value>
class MemoTable
{
public:
    static constexpr std::size_t capacity = 256;

    /** The value stored for the key, or nullptr. */
    const Value* find(const QString& key, std::size_t hash) const
    {
        const Slot& slot = m_slots[probe(key, hash)];
        return slot.used ? &slot.value : nullptr;
    }

    void insertOrAssign(const QString& key, std::size_t hash, const Value& value)
    {
        std::size_t index = probe(key, hash);
        if (!m_slots[index].used) {
            // Typing in the editor feeds every intermediate text through here; dropping everything at the bound
            // keeps the memo small without any eviction bookkeeping.
            if (m_size == capacity) {
                clear();
                index = probe(key, hash);
            }
            m_slots[index].used = true;
            m_slots[index].hash = hash;
            m_slots[index].key = key;
            m_usedSlots[m_size++] = quint16(index);
        }
        m_slots[index].value = value;
    }

    std::size_t size() const { return m_size; }

    /** Visits only the slots in use, so emptying a memo of a few entries costs only those. */
    void clear()
    {
        for (std::size_t i = 0; i < m_size; ++i) {
            m_slots[m_usedSlots[i]] = Slot();
        }
        m_size = 0;
    }

private:
    static constexpr std::size_t slotCount = 2 * capacity; // at most half full, so probe runs stay short

    struct Slot
    {
        std::size_t hash = 0;
        QString key;
        Value value{};
        bool used = false;
    };

    /** The slot holding the key, or the free slot where it belongs. */
    std::size_t probe(const QString& key, std::size_t hash) const
    {
        std::size_t index = hash & (slotCount - 1);
        while (m_slots[index].used && (m_slots[index].hash != hash || m_slots[index].key != key)) {
            index = (index + 1) & (slotCount - 1);
        }
        return index;
    }

    std::vector<Slot> m_slots = std::vector<Slot>(slotCount);
    std::array<quint16, capacity> m_usedSlots{};
    std::size_t m_size = 0;
};

/** The one process-wide memo. The lock guards the tables only; producers always run without it. */
struct CronMemo
{
    static constexpr std::size_t capacity = MemoTable<QString>::capacity;

    std::mutex lock;
    MemoTable<std::optional<CronParser::Parsed>> parseResults;
    MemoTable<QString> descriptions;

    static CronMemo& instance()
    {
        static CronMemo memo;
        return memo;
    }

    template <typename Value, typename Make>
    Value memoised(MemoTable<Value>& table, const QString& key, Make make)
    {
        const std::size_t hash = hashText(key);
        {
            const std::lock_guard guard(lock);
            if (const Value* known = table.find(key, hash)) {
                return *known;
            }
        }
        Value value = make();
        const std::lock_guard guard(lock);
        table.insertOrAssign(key, hash, value);
        return value;
    }
};

} // namespace

CronParser::ValueSet::ValueSet(std::initializer_list<int> values)
{
    for (const int value : values) {
        insert(value);
    }
}

CronParser::ValueSet CronParser::ValueSet::range(int low, int high)
{
    ValueSet set;
    for (int value = low; value <= high; ++value) {
        set.insert(value);
    }
    return set;
}

QList<int> CronParser::ValueSet::values() const
{
    QList<int> result;
    result.reserve(count());
    for (quint64 rest = m_bits; rest != 0; rest &= rest - 1) {
        result.append(std::countr_zero(rest));
    }
    return result;
}

QString CronParser::emptyScheduleMessage()
{
    return u"スケジュールが空です"_s;
}

QString CronParser::fieldCountMessage(qsizetype fieldCount)
{
    return u"Cron式には5項目（分 時 日 月 曜日）が必要です。現在は"_s + QString::number(fieldCount) + u"項目です"_s;
}

QString CronParser::invalidExpressionMessage()
{
    return u"Cron式が正しくありません。各項目の範囲と書式を確認してください"_s;
}

QString CronParser::invalidDescriptionText()
{
    return u"Cron式が正しくありません"_s;
}

namespace {

/** The five fields of a text that is no alias; `trimmed` is the text without its surrounding blanks. */
std::optional<CronParser::Parsed> parseFields(const QString& text, QStringView trimmed)
{
    std::array<QStringView, 5> fields;
    if (splitFields(trimmed, fields) != 5) {
        return std::nullopt;
    }
    const quint64 minutes = expandField<NoNames>(fields[0], 0, 59);
    const quint64 hours = minutes ? expandField<NoNames>(fields[1], 0, 23) : 0;
    const quint64 days = hours ? expandField<NoNames>(fields[2], 1, 31) : 0;
    const quint64 months = days ? expandField<MonthNames>(fields[3], 1, 12) : 0;
    quint64 weekdays = months ? expandField<WeekdayNames>(fields[4], 0, 7) : 0;
    if (weekdays == 0) {
        return std::nullopt;
    }
    constexpr quint64 sundayAsSeven = quint64(1) << 7;
    if ((weekdays & sundayAsSeven) != 0) {
        weekdays = (weekdays & ~sundayAsSeven) | 1U;
    }
    CronParser::Parsed parsed;
    if (trimmed.size() == text.size()) {
        parsed.raw = text; // one reference more, where a temporary copy would cost two more atomic counts
    } else {
        parsed.raw = trimmed.toString();
    }
    parsed.minutes = CronParser::ValueSet::fromBits(minutes);
    parsed.hours = CronParser::ValueSet::fromBits(hours);
    parsed.days = CronParser::ValueSet::fromBits(days);
    parsed.months = CronParser::ValueSet::fromBits(months);
    parsed.weekdays = CronParser::ValueSet::fromBits(weekdays);
    parsed.dayRestricted = fields[2] != u"*";
    parsed.weekdayRestricted = fields[4] != u"*";
    return parsed;
}

} // namespace

std::optional<CronParser::Parsed> CronParser::parse(const QString& text)
{
    CronMemo& memo = CronMemo::instance();
    const QStringView trimmed = QStringView(text).trimmed();
    const QString* expansion = aliasExpansion(trimmed);
    if (!expansion) {
        return memo.memoised(memo.parseResults, text, [&] { return parseFields(text, trimmed); });
    }
    const std::size_t hash = hashText(text);
    {
        const std::lock_guard guard(memo.lock);
        if (const auto* known = memo.parseResults.find(text, hash)) {
            return *known;
        }
    }
    // An alias is remembered together with its expansion, in one visit to the memo. The few expansions are parsed
    // and hashed once per process.
    struct Expanded
    {
        std::optional<Parsed> parsed;
        std::size_t hash = 0;
    };
    static const std::array<Expanded, aliasExpansions.size()> expanded = [] {
        std::array<Expanded, aliasExpansions.size()> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i] = {parseUncached(aliasExpansionTexts()[i]), hashText(aliasExpansionTexts()[i])};
        }
        return made;
    }();
    const Expanded& known = expanded[std::size_t(expansion - aliasExpansionTexts().data())];
    const std::lock_guard guard(memo.lock);
    memo.parseResults.insertOrAssign(*expansion, known.hash, known.parsed);
    memo.parseResults.insertOrAssign(text, hash, known.parsed);
    return known.parsed;
}

std::optional<CronParser::Parsed> CronParser::parseUncached(const QString& text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (const QString* expansion = aliasExpansion(trimmed)) {
        return parseUncached(*expansion);
    }
    return parseFields(text, trimmed);
}

std::optional<QString> CronParser::validate(const QString& text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty()) {
        return emptyScheduleMessage();
    }
    if (aliasExpansion(trimmed)) {
        return std::nullopt;
    }
    std::array<QStringView, 5> fields;
    if (const qsizetype count = splitFields(trimmed, fields); count != 5) {
        return fieldCountMessage(count);
    }
    if (!parse(trimmed.toString())) {
        return invalidExpressionMessage();
    }
    return std::nullopt;
}

std::optional<QDateTime> CronParser::nextExecution(const QString& text, const QDateTime& after,
                                                   const QTimeZone& zone)
{
    const auto parsed = parse(text);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->nextDate(after, zone);
}

QString CronParser::describe(const QString& text)
{
    CronMemo& memo = CronMemo::instance();
    return memo.memoised(memo.descriptions, text, [&text] {
        const auto parsed = parse(text);
        return parsed ? parsed->describe() : invalidDescriptionText();
    });
}

CronParser::MemoSizes CronParser::memoSizes()
{
    CronMemo& memo = CronMemo::instance();
    const std::lock_guard guard(memo.lock);
    return {qsizetype(memo.parseResults.size()), qsizetype(memo.descriptions.size())};
}

void CronParser::clearMemo()
{
    CronMemo& memo = CronMemo::instance();
    const std::lock_guard guard(memo.lock);
    memo.parseResults.clear();
    memo.descriptions.clear();
}

} // namespace velmora
