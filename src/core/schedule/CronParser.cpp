#include "core/schedule/CronParser.h"

#include "core/text/StrictInteger.h"

#include <QHash>

#include <array>
#include <mutex>
#include <string_view>
#include <unordered_map>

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

using NameTable = std::optional<int> (*)(QStringView);

std::optional<int> noNames(QStringView)
{
    return std::nullopt;
}
std::optional<int> monthName(QStringView text)
{
    return lookUpLowered(monthNames, text);
}
std::optional<int> weekdayName(QStringView text)
{
    return lookUpLowered(weekdayNames, text);
}

std::optional<qint64> parseValue(QStringView text, NameTable names)
{
    if (const auto number = parseStrictInt64(text)) {
        return number;
    }
    return names(text);
}

qsizetype find(QStringView text, char16_t c, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i].unicode() == c) {
            return i;
        }
    }
    return -1;
}

std::optional<CronParser::ValueSet> expandField(QStringView field, int min, int max, NameTable names)
{
    quint64 bits = 0;
    qsizetype pieceStart = 0;
    while (pieceStart <= field.size()) {
        qsizetype pieceEnd = find(field, u',', pieceStart);
        if (pieceEnd < 0) {
            pieceEnd = field.size();
        }
        const QStringView piece = field.sliced(pieceStart, pieceEnd - pieceStart);
        pieceStart = pieceEnd + 1;
        if (piece.isEmpty()) {
            continue;
        }

        qint64 step = 1;
        QStringView rangePart = piece;
        if (const qsizetype slash = find(piece, u'/'); slash >= 0) {
            const auto parsedStep = parseStrictInt64(piece.sliced(slash + 1));
            if (!parsedStep || *parsedStep <= 0) {
                return std::nullopt;
            }
            step = *parsedStep;
            rangePart = piece.first(slash);
        }

        qint64 low = min;
        qint64 high = max;
        if (rangePart.size() != 1 || rangePart.front() != u'*') {
            if (const qsizetype dash = find(rangePart, u'-'); dash >= 0) {
                const auto parsedLow = parseValue(rangePart.first(dash), names);
                const auto parsedHigh = parseValue(rangePart.sliced(dash + 1), names);
                if (!parsedLow || !parsedHigh) {
                    return std::nullopt;
                }
                low = *parsedLow;
                high = *parsedHigh;
            } else {
                const auto value = parseValue(rangePart, names);
                if (!value) {
                    return std::nullopt;
                }
                low = high = *value;
            }
            if (low < min || high > max) {
                return std::nullopt;
            }
        }
        if (low > high) {
            return std::nullopt; // a reversed range is a mistake, never a wrap-around
        }
        // Bounds are at most 0..63 here, so high - value cannot overflow while step may be huge.
        if (step == 1) {
            const quint64 upTo = high >= 63 ? ~quint64(0) : (quint64(1) << (high + 1)) - 1;
            bits |= upTo & ~((quint64(1) << low) - 1);
            continue;
        }
        for (qint64 value = low;; value += step) {
            bits |= quint64(1) << value;
            if (step > high - value) {
                break;
            }
        }
    }
    if (bits == 0) {
        return std::nullopt;
    }
    return CronParser::ValueSet::fromBits(bits);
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

/** The five-field text an alias stands for, or nothing when the text is no alias. */
const QString* aliasExpansion(QStringView trimmed)
{
    // Every alias starts with "@", and no other character lower-cases to it.
    if (trimmed.isEmpty() || trimmed.front() != u'@') {
        return nullptr;
    }
    static const std::array<QString, aliasExpansions.size()> expansions = [] {
        std::array<QString, aliasExpansions.size()> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i] = QString::fromUtf16(aliasExpansions[i].data(), qsizetype(aliasExpansions[i].size()));
        }
        return texts;
    }();
    if (const auto index = lookUpLowered(aliases, trimmed)) {
        return &expansions[std::size_t(*index)];
    }
    return nullptr;
}

/** The one process-wide memo. The lock guards the maps only; producers always run without it. */
struct CronMemo
{
    static constexpr std::size_t capacity = 256;

    // Standard maps: emptying one keeps its bucket table, so neither refilling nor emptying allocates it again.
    using ParseResults = std::unordered_map<QString, std::optional<CronParser::Parsed>>;
    using Descriptions = std::unordered_map<QString, QString>;

    std::mutex lock;
    ParseResults parseResults;
    Descriptions descriptions;

    CronMemo()
    {
        parseResults.reserve(capacity);
        descriptions.reserve(capacity);
    }

    static CronMemo& instance()
    {
        static CronMemo memo;
        return memo;
    }

    /** Erasing a few entries one by one is cheaper than wiping the whole bucket table, as clear() does. */
    template <typename Map>
    static void empty(Map& map)
    {
        if (map.size() > 16) {
            map.clear();
            return;
        }
        for (auto it = map.begin(); it != map.end();) {
            it = map.erase(it);
        }
    }

    template <typename Map, typename Make>
    typename Map::mapped_type memoised(Map& map, const QString& key, Make make)
    {
        {
            const std::lock_guard guard(lock);
            if (const auto it = map.find(key); it != map.end()) {
                return it->second;
            }
        }
        typename Map::mapped_type value = make();
        const std::lock_guard guard(lock);
        // Typing in the editor feeds every intermediate text through here; dropping everything at the bound
        // keeps the memo small without any eviction bookkeeping.
        if (map.size() >= capacity) {
            map.clear();
        }
        map.emplace(key, value);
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

std::optional<CronParser::Parsed> CronParser::parse(const QString& text)
{
    CronMemo& memo = CronMemo::instance();
    const QString* expansion = aliasExpansion(QStringView(text).trimmed());
    if (!expansion) {
        return memo.memoised(memo.parseResults, text, [&text] { return parseUncached(text); });
    }
    {
        const std::lock_guard guard(memo.lock);
        if (const auto it = memo.parseResults.find(text); it != memo.parseResults.end()) {
            return it->second;
        }
    }
    // An alias is remembered together with its expansion, in one visit to the memo.
    std::optional<Parsed> value = parseUncached(*expansion);
    const std::lock_guard guard(memo.lock);
    for (const QString* key : {expansion, &text}) {
        if (memo.parseResults.size() >= CronMemo::capacity && !memo.parseResults.contains(*key)) {
            memo.parseResults.clear();
        }
        memo.parseResults.insert_or_assign(*key, value);
    }
    return value;
}

std::optional<CronParser::Parsed> CronParser::parseUncached(const QString& text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (const QString* expansion = aliasExpansion(trimmed)) {
        return parseUncached(*expansion);
    }

    std::array<QStringView, 5> fields;
    if (splitFields(trimmed, fields) != 5) {
        return std::nullopt;
    }
    Parsed parsed;
    const auto minutes = expandField(fields[0], 0, 59, noNames);
    if (!minutes) {
        return std::nullopt;
    }
    const auto hours = expandField(fields[1], 0, 23, noNames);
    if (!hours) {
        return std::nullopt;
    }
    const auto days = expandField(fields[2], 1, 31, noNames);
    if (!days) {
        return std::nullopt;
    }
    const auto months = expandField(fields[3], 1, 12, monthName);
    if (!months) {
        return std::nullopt;
    }
    auto weekdays = expandField(fields[4], 0, 7, weekdayName);
    if (!weekdays) {
        return std::nullopt;
    }
    if (weekdays->contains(7)) {
        weekdays->remove(7);
        weekdays->insert(0);
    }
    parsed.raw = trimmed.size() == text.size() ? text : trimmed.toString();
    parsed.minutes = *minutes;
    parsed.hours = *hours;
    parsed.days = *days;
    parsed.months = *months;
    parsed.weekdays = *weekdays;
    parsed.dayRestricted = fields[2] != u"*";
    parsed.weekdayRestricted = fields[4] != u"*";
    return parsed;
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
    CronMemo::empty(memo.parseResults);
    CronMemo::empty(memo.descriptions);
}

} // namespace velmora
