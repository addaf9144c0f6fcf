/*
 * Converts property lists between bytes and Plist trees: readPlist takes the binary or the XML
 * form, writePlistXml produces XML. Each reader object walks one input, XmlReader with a cursor
 * that moves forward through the text, BinaryReader by following object references through an
 * offset table. Both recurse for nested values down to maxDepth and report a problem by throwing
 * PlistError through fail, so a caller gets a whole tree or none. Dates are held to the range the
 * XML form can carry, and finite reals are written with enough digits to read back as the same
 * value.
 */
#include "core/launchd/PlistCodec.h"

#include "core/launchd/Utf8Repair.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>

#include <locale.h>

namespace velmora {

namespace {

// Limits recursion in both readers, so a deeply nested input ends in an error instead of
// exhausting the stack. The top value has depth 0; depth 256 is still read, 257 fails.
constexpr int maxDepth = 256;
// Seconds from 1970-01-01 to 2001-01-01, the reference date of property-list dates.
constexpr std::int64_t referenceEpoch = 978307200;

[[noreturn]] void fail(const std::string& what)
{
    throw PlistError(what);
}

// ---- base64 ---------------------------------------------------------------------------------------

const char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of six bits each. One or two bytes left over are filled up
// with zero bits and "=": the single byte "M" (0x4D) gives "TQ==", two bytes give three characters
// and one "=". No line breaks are added.
std::string encodeBase64(std::string_view data)
{
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8)
                           | static_cast<unsigned char>(data[i + 2]);
        out += base64Alphabet[(v >> 18) & 63];
        out += base64Alphabet[(v >> 12) & 63];
        out += base64Alphabet[(v >> 6) & 63];
        out += base64Alphabet[v & 63];
    }
    if (i + 1 == data.size()) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out += base64Alphabet[(v >> 18) & 63];
        out += base64Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
        out += base64Alphabet[(v >> 18) & 63];
        out += base64Alphabet[(v >> 12) & 63];
        out += base64Alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Collects six bits per character and hands out a byte whenever eight are there, with `bits`
// counting those still waiting. "TQ==" yields 12 bits: "M" is taken out and the four left at the
// end are dropped. White space may stand anywhere, and after the first "=" only white space and
// more "=" may follow.
std::string decodeBase64(std::string_view text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (c == '=') {
            padding = true;
            continue;
        }
        const char* at = std::strchr(base64Alphabet, c);
        // strchr also finds the terminating NUL of the alphabet, so a NUL in the text has to be
        // tested for by itself.
        if (c == '\0' || at == nullptr || padding) {
            fail("invalid base64 in <data>");
        }
        buffer = (buffer << 6) | static_cast<unsigned>(at - base64Alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// ---- dates ----------------------------------------------------------------------------------------

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts days from 1970-01-01 in the Gregorian calendar. The year is taken to start in March,
    // so the leap day falls at its end, and January and February belong to the year before:
    // 2001-01-01 is computed in year 2000 and gives 11323.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 first makes the division round down for
    // a negative year.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The term (153 * month + 2) / 5 is the number of days before a month counted from March: 0
    // for March, 31 for April, 306 for January.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The dates both forms carry: the XML form has a four-digit year, so 0001-01-01T00:00:00Z up to the
// end of 9999, in seconds from the reference date (the end excluded).
constexpr double firstDate = -63113904000.0;
constexpr double endOfDates = 252423993600.0;

/** The year, month, day and time of a date, whatever its year; false when it is beyond what time_t holds. */
bool civilTime(double seconds, std::tm& utc)
{
    // Written as a negation so that NaN fails as well. The bound keeps the value well inside a
    // 64-bit time_t, so the conversion below is defined.
    if (!(std::fabs(seconds) < 1e15)) {
        return false;
    }
    // floor() by conversion: the launchctl program links this file and stays free of libm.
    auto whole = static_cast<std::time_t>(seconds);
    // Conversion cuts toward zero, which is a second too late for a negative fraction: -0.5
    // becomes 0 and is moved down to -1.
    if (static_cast<double>(whole) > seconds) {
        --whole;
    }
    const std::time_t unix = whole + referenceEpoch;
    return gmtime_r(&unix, &utc) != nullptr;
}

std::string formatCivil(const std::tm& utc)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer;
}

/** Why a date value cannot be written as a <date>, or empty when it can. */
std::string dateProblem(double seconds)
{
    if (seconds != seconds) {
        return "a date that is not a number";
    }
    if (seconds == HUGE_VAL || seconds == -HUGE_VAL) {
        return "an infinite date";
    }
    if (seconds >= firstDate && seconds < endOfDates) {
        return {};
    }
    // From here the date is only being described. Below 1e15 seconds a calendar date is shown, as
    // in "a date past year 9999: 10000-01-01T00:00:00Z"; beyond that just the number of seconds.
    std::tm utc{};
    std::string when;
    if (civilTime(seconds, utc)) {
        when = formatCivil(utc);
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g seconds from 2001-01-01T00:00:00Z", seconds);
        when = buffer;
    }
    return (seconds < firstDate ? "a date before year 1: " : "a date past year 9999: ") + when;
}

double parseDate(std::string_view text)
{
    // The XML form, YYYY-MM-DDTHH:MM:SSZ: a digit wherever the pattern has a 0.
    constexpr std::string_view pattern = "0000-00-00T00:00:00Z";
    const std::string invalid = "invalid <date>: " + std::string(text.substr(0, 40));
    if (text.size() != pattern.size()) {
        fail(invalid);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] == '0' ? text[i] < '0' || text[i] > '9' : text[i] != pattern[i]) {
            fail(invalid);
        }
    }
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2);
    const int h = number(11, 2), mi = number(14, 2), s = number(17, 2);
    // Second 60 admits a leap second, which the sum below turns into second 0 of the next minute.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
        fail(invalid);
    }
    // The sum is formed in 64-bit integers and only then turned into a double.
    // 2001-01-02T00:00:00Z is day 11324, or 978393600 seconds, which less referenceEpoch leaves
    // 86400.
    const double seconds = static_cast<double>(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))
                                                   * 86400
                                               + h * 3600 + mi * 60 + s - referenceEpoch);
    // Keeps out a leap second at the very end, which would be the first moment of year 10000.
    if (!dateProblem(seconds).empty()) {
        fail(invalid);
    }
    return seconds;
}

std::string formatDate(double seconds)
{
    // The readers take no date outside the range; one made in code is written as the nearest it holds.
    if (seconds != seconds) {
        seconds = 0;
    }
    // The upper end is excluded from the range, so the last second that can be written is one
    // less, 9999-12-31T23:59:59Z. Inside these bounds civilTime's size test passes, and it rounds
    // a fraction of a second down.
    seconds = std::clamp(seconds, firstDate, endOfDates - 1);
    std::tm utc{};
    civilTime(seconds, utc);
    return formatCivil(utc);
}

// ---- numbers --------------------------------------------------------------------------------------

std::string_view trimXmlSpace(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Takes an optional sign, then decimal or 0x digits, with white space around: " -0x10 " is -16.
// The digits are read unsigned and the sign is applied afterwards, which leaves the full range of
// a signed 64-bit value within reach.
std::int64_t parseInteger(std::string_view raw)
{
    std::string_view text = trimXmlSpace(raw);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" stays in base 10, where reading stops at the x and the text is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // from_chars stops at the first character that does not fit, so reaching the end is what
    // proves the whole text was a number. A second sign fails here too, as an unsigned target
    // admits none.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        fail("invalid <integer>: " + std::string(raw.substr(0, 40)));
    }
    if (negative) {
        // The negative side reaches one further than the positive: 9223372036854775808 is allowed
        // with a minus. That magnitude has no positive int64 form, so INT64_MIN is returned
        // directly instead of being negated.
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) {
            fail("<integer> out of range");
        }
        return magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                      : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) {
        fail("<integer> out of range");
    }
    return static_cast<std::int64_t>(magnitude);
}

/** The C locale for number texts: the application sets the user's locale, whose decimal point may be a comma. */
locale_t cLocale()
{
    // Created on first use and kept for the life of the program. It is null when the creation
    // fails, and both callers test for that.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool equalsFolded(std::string_view text, std::string_view lower)
{
    // Only `text` is folded, so `lower` must already be in lower case. Folding by hand limits it
    // to ASCII letters and keeps it free of the locale.
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

/** The whole text as a decimal real: "-"?, digits with an optional point and exponent, or inf, infinity,
 *  nan, nan(chars) in any case. strtod_l in the C locale rather than std::from_chars, whose libstdc++
 *  implementation needs libm's rounding-mode calls; the grammar check keeps out what strtod alone would
 *  also take (hex, blanks, a second sign). Overflow and underflow to zero are refused. */
std::optional<double> decimalReal(std::string_view text)
{
    std::string_view body = text;
    if (!body.empty() && body.front() == '-') {
        body.remove_prefix(1);
    }
    bool valid = false;
    if (equalsFolded(body, "inf") || equalsFolded(body, "infinity") || equalsFolded(body, "nan")) {
        valid = true;
    } else if (body.size() >= 5 && equalsFolded(body.substr(0, 4), "nan(") && body.back() == ')') {
        const std::string_view inner = body.substr(4, body.size() - 5);
        valid = std::all_of(inner.begin(), inner.end(), [](char c) {
            return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        });
    } else {
        std::size_t i = 0;
        std::size_t digits = 0;
        while (i < body.size() && isDigit(body[i])) {
            ++i;
            ++digits;
        }
        if (i < body.size() && body[i] == '.') {
            ++i;
            while (i < body.size() && isDigit(body[i])) {
                ++i;
                ++digits;
            }
        }
        // One digit on either side of the point is enough: "1." and ".5" pass, "." does not. An
        // exponent mark must be followed by at least one digit, so "1e" and "1e+" fail.
        valid = digits > 0;
        if (valid && i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
            ++i;
            if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
                ++i;
            }
            const std::size_t exponentStart = i;
            while (i < body.size() && isDigit(body[i])) {
                ++i;
            }
            valid = i > exponentStart;
        }
        valid = valid && i == body.size();
    }
    if (!valid) {
        return std::nullopt;
    }
    const locale_t c = cLocale();
    if (c == static_cast<locale_t>(nullptr)) {
        return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    // strtod_l leaves errno alone on success, so an old value has to be cleared first. A subnormal
    // result may set ERANGE as well but is kept, as it is neither zero nor infinite: "1e-310" is
    // read, "1e-400" and "1e999" are not.
    errno = 0;
    const double value = ::strtod_l(copy.c_str(), &end, c);
    if (end != copy.c_str() + copy.size() || (errno == ERANGE && (std::isinf(value) || value == 0))) {
        return std::nullopt;
    }
    return value;
}

double parseReal(std::string_view raw)
{
    const std::string_view text = trimXmlSpace(raw);
    // The spellings formatReal writes for values that are not finite are taken before the general
    // grammar.
    if (text == "nan") {
        return NAN;
    }
    if (text == "inf" || text == "+inf") {
        return INFINITY;
    }
    if (text == "-inf") {
        return -INFINITY;
    }
    std::string_view number = text;
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
    }
    const std::optional<double> value = decimalReal(number);
    if (text.empty() || !value) {
        fail("invalid <real>: " + std::string(raw.substr(0, 40)));
    }
    return *value;
}

// ---- XML reader -----------------------------------------------------------------------------------

class XmlReader
{
public:
    explicit XmlReader(std::string_view text) : m_text(text) {}

    // Reads prolog, plist start tag, one value and end tag; comments and processing instructions
    // may stand between them, other content is an error. The order of the calls is fixed because
    // the methods share m_pos: each starts where the one before stopped.
    Plist read()
    {
        skipProlog();
        std::string name;
        bool empty = false;
        readStartTag(name, empty);
        if (name != "plist") {
            fail("the root element is <" + name + ">, not <plist>");
        }
        if (empty) {
            fail("empty <plist>");
        }
        skipMisc();
        Plist value = readValue(0);
        skipMisc();
        expectEndTag("plist");
        skipMisc();
        if (m_pos != m_text.size()) {
            fail(where("content after </plist>"));
        }
        return value;
    }

private:
    std::string where(const std::string& what) const
    {
        // Line and column are counted afresh from the start of the text, which is affordable
        // because this runs only when an error is about to be thrown.
        std::size_t line = 1;
        std::size_t column = 1; // in characters: UTF-8 continuation bytes do not count
        for (std::size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        return what + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
    }

    bool startsWith(std::string_view prefix) const { return m_text.substr(m_pos).starts_with(prefix); }

    void skipUntil(std::string_view terminator)
    {
        const std::size_t at = m_text.find(terminator, m_pos);
        if (at == std::string_view::npos) {
            fail(where("unterminated markup"));
        }
        m_pos = at + terminator.size();
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()
               && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r')) {
            ++m_pos;
        }
    }

    void skipMisc()
    {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                skipUntil("-->");
            } else if (startsWith("<?")) {
                // The XML declaration passes here as well; its encoding is not looked at, since
                // readPlist has already required UTF-8.
                skipUntil("?>");
            } else {
                return;
            }
        }
    }

    void skipProlog()
    {
        if (startsWith("\xEF\xBB\xBF")) {
            m_pos += 3;
        }
        for (;;) {
            skipMisc();
            if (startsWith("<!DOCTYPE")) {
                // An internal subset could declare entities; they are never expanded, so refuse it.
                const std::size_t close = m_text.find('>', m_pos);
                const std::size_t bracket = m_text.find('[', m_pos);
                if (close == std::string_view::npos) {
                    fail(where("unterminated DOCTYPE"));
                }
                // A "[" beyond the closing mark belongs to what follows and is not a subset.
                if (bracket != std::string_view::npos && bracket < close) {
                    fail(where("a DOCTYPE with an internal subset is not supported"));
                }
                m_pos = close + 1;
            } else {
                return;
            }
        }
    }

    static bool isNameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
               || c == ':' || c == '.';
    }

    // On return m_pos stands behind the tag, and `empty` says whether the tag closed itself. An
    // end tag fails here, because "/" is no name character and the name comes out empty; readValue
    // therefore tests for an end tag first inside containers.
    void readStartTag(std::string& name, bool& empty)
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != '<') {
            fail(where("expected an element"));
        }
        ++m_pos;
        const std::size_t begin = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos])) {
            ++m_pos;
        }
        name = std::string(m_text.substr(begin, m_pos - begin));
        if (name.empty()) {
            fail(where("expected an element name"));
        }
        // Attributes are skipped, quoted values included.
        char quote = 0;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            // Inside quotes a closing mark is ordinary text; outside them a "<" means the tag was
            // left open.
            if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                empty = m_pos > begin && m_text[m_pos - 1] == '/';
                ++m_pos;
                return;
            } else if (c == '<') {
                break;
            }
            ++m_pos;
        }
        fail(where("unterminated tag <" + name + ">"));
    }

    void expectEndTag(std::string_view name)
    {
        // The name is matched as a prefix, and then only white space may come before the closing
        // mark. An end tag named "dictx" passes the first test for "dict" and fails the second.
        const std::string tag = "</" + std::string(name);
        if (!startsWith(tag)) {
            fail(where("expected </" + std::string(name) + ">"));
        }
        m_pos += tag.size();
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != '>') {
            fail(where("malformed </" + std::string(name) + ">"));
        }
        ++m_pos;
    }

    static void appendCodePoint(std::string& out, std::uint32_t cp)
    {
        // Zero, surrogates and numbers above 0x10FFFF are no characters XML can hold. Refusing
        // surrogates and too large numbers here means appendUtf8 gets only code points that UTF-8
        // can encode.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            fail("invalid character reference");
        }
        appendUtf8(out, cp);
    }

    /** Character data up to the end tag `name`, entities and CDATA resolved; no child elements. */
    std::string readText(std::string_view name)
    {
        std::string out;
        for (;;) {
            if (m_pos >= m_text.size()) {
                fail(where("unterminated <" + std::string(name) + ">"));
            }
            const char c = m_text[m_pos];
            if (c == '<') {
                // A CDATA section is copied as it stands, without resolving entities; the 9 skips
                // its opening mark.
                if (startsWith("<![CDATA[")) {
                    m_pos += 9;
                    const std::size_t end = m_text.find("]]>", m_pos);
                    if (end == std::string_view::npos) {
                        fail(where("unterminated CDATA"));
                    }
                    out.append(m_text.substr(m_pos, end - m_pos));
                    m_pos = end + 3;
                    continue;
                }
                if (startsWith("<!--")) {
                    // A comment leaves no trace: the text before and after it joins up.
                    skipUntil("-->");
                    continue;
                }
                // Any other "<" has to open the end tag, so a child element ends in an error here.
                expectEndTag(name);
                return out;
            }
            if (c == '&') {
                const std::size_t semicolon = m_text.find(';', m_pos);
                // The reference &#x10FFFF; has its semicolon 9 bytes after the "&". The limit of
                // 12 leaves room for a few leading zeros and stops a stray "&" from being paired
                // with a semicolon far away.
                if (semicolon == std::string_view::npos || semicolon - m_pos > 12) {
                    fail(where("malformed entity"));
                }
                const std::string_view entity = m_text.substr(m_pos + 1, semicolon - m_pos - 1);
                if (entity == "lt") {
                    out += '<';
                } else if (entity == "gt") {
                    out += '>';
                } else if (entity == "amp") {
                    out += '&';
                } else if (entity == "quot") {
                    out += '"';
                } else if (entity == "apos") {
                    out += '\'';
                } else if (entity.size() > 1 && entity[0] == '#') {
                    const bool hex = entity[1] == 'x';
                    const std::string_view digits = entity.substr(hex ? 2 : 1);
                    // Numbers too large for 32 bits fail in from_chars; those that fit but name no
                    // character fail in appendCodePoint.
                    std::uint32_t cp = 0;
                    const auto [end, error] =
                        std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
                    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
                        fail(where("malformed character reference"));
                    }
                    appendCodePoint(out, cp);
                } else {
                    fail(where("unknown entity &" + std::string(entity) + ";"));
                }
                m_pos = semicolon + 1;
                continue;
            }
            out += c;
            ++m_pos;
        }
    }

    // Reads one element with its content. Containers call it again one level deeper; the other
    // elements take their whole text through readText first and convert it by name afterwards, so
    // an unknown name is reported only once its text has been read.
    Plist readValue(int depth)
    {
        if (depth > maxDepth) {
            fail(where("nesting too deep"));
        }
        std::string name;
        bool empty = false;
        readStartTag(name, empty);
        Plist value;
        if (name == "dict") {
            value = Plist::dictionary();
            if (empty) {
                return value;
            }
            for (;;) {
                skipMisc();
                if (startsWith("</")) {
                    expectEndTag("dict");
                    return value;
                }
                std::string keyTag;
                bool keyEmpty = false;
                readStartTag(keyTag, keyEmpty);
                if (keyTag != "key") {
                    fail(where("expected <key> in <dict>, found <" + keyTag + ">"));
                }
                std::string key = keyEmpty ? std::string() : readText("key");
                skipMisc();
                // A key at the end of the dictionary without a value fails in this call, which
                // finds an end tag where it needs an element.
                Plist entry = readValue(depth + 1);
                // A repeated key: the last one wins, as the system reader does.
                value.set(std::move(key), std::move(entry));
            }
        }
        if (name == "array") {
            value = Plist::array();
            if (empty) {
                return value;
            }
            for (;;) {
                skipMisc();
                if (startsWith("</")) {
                    expectEndTag("array");
                    return value;
                }
                value.items.push_back(readValue(depth + 1));
            }
        }
        if (name == "true" || name == "false") {
            // Two forms count: the self-closing tag, and a start and end tag with at most white
            // space or comments between them.
            if (!empty) {
                if (!trimXmlSpace(readText(name)).empty()) {
                    fail(where("<" + name + "> must be empty"));
                }
            }
            return Plist::booleanValue(name == "true");
        }
        const std::string content = empty ? std::string() : readText(name);
        if (name == "string") {
            return Plist::string(content);
        }
        if (name == "integer") {
            return Plist::integerValue(parseInteger(content));
        }
        if (name == "real") {
            return Plist::realValue(parseReal(content));
        }
        if (name == "date") {
            Plist date;
            date.kind = Plist::Kind::Date;
            // Trimmed here because parseDate needs exactly 20 characters; the number parsers trim
            // for themselves.
            date.real = parseDate(trimXmlSpace(content));
            return date;
        }
        if (name == "data") {
            Plist data;
            data.kind = Plist::Kind::Data;
            data.text = decodeBase64(content);
            return data;
        }
        fail(where("unknown element <" + name + ">"));
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// ---- binary reader --------------------------------------------------------------------------------

class BinaryReader
{
public:
    explicit BinaryReader(std::string_view bytes) : m_bytes(bytes) {}

    // The last 32 bytes, the trailer, say where everything is: at byte 6 the width of an offset
    // table entry, at 7 the width of a reference, then as 8-byte numbers the object count, the top
    // object and the start of the table. The shortest input let through is the 8-byte header and
    // this trailer, 40 bytes.
    Plist read()
    {
        if (m_bytes.size() < 8 + 32) {
            fail("binary property list too short");
        }
        const std::size_t trailer = m_bytes.size() - 32;
        m_offsetSize = byte(trailer + 6);
        m_refSize = byte(trailer + 7);
        m_objectCount = be(trailer + 8, 8);
        const std::uint64_t top = be(trailer + 16, 8);
        m_tableOffset = be(trailer + 24, 8);
        // After these tests the table lies wholly between header and trailer, so offsetOf can work
        // out a position without leaving it. The count is compared by division because a
        // multiplication with a huge count could wrap around.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_objectCount == 0
            || top >= m_objectCount || m_tableOffset < 8 || m_tableOffset >= trailer
            || m_objectCount > (trailer - m_tableOffset) / m_offsetSize) {
            fail("binary property list has a bad trailer");
        }
        m_trailer = trailer;
        return object(top, 0);
    }

private:
    unsigned byte(std::size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }

    std::uint64_t be(std::size_t at, std::size_t size) const
    {
        // Reads a big-endian number: the bytes 01 02 are 258. The bound here is the end of the
        // input, while need() holds object contents to the part before the trailer.
        if (at + size > m_bytes.size()) {
            fail("binary property list is truncated");
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            v = (v << 8) | byte(at + i);
        }
        return v;
    }

    std::size_t offsetOf(std::uint64_t ref) const
    {
        if (ref >= m_objectCount) {
            fail("binary property list refers to a missing object");
        }
        const std::uint64_t offset = be(m_tableOffset + ref * m_offsetSize, m_offsetSize);
        // Objects live between the 8-byte header and the offset table; an offset elsewhere would
        // read header, table or trailer bytes as an object.
        if (offset < 8 || offset >= m_tableOffset) {
            fail("binary property list has a bad object offset");
        }
        return static_cast<std::size_t>(offset);
    }

    /** The count of a marker whose low nibble may say "an integer follows"; moves `at` past it. */
    std::uint64_t count(unsigned marker, std::size_t& at) const
    {
        // Counts up to 14 fit in the low nibble. With 15 an integer object follows: 5F 10 20
        // starts an ASCII string of 32 characters, with its marker, a marker for a one-byte
        // integer, and 0x20 as the count.
        const unsigned low = marker & 0x0F;
        if (low != 0x0F) {
            return low;
        }
        const unsigned intMarker = byte(at);
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) {
            fail("binary property list has a bad length");
        }
        const std::size_t size = std::size_t{1} << (intMarker & 0x0F);
        const std::uint64_t value = be(at + 1, size);
        at += 1 + size;
        return value;
    }

    void need(std::size_t at, std::uint64_t size) const
    {
        // Subtracting from m_trailer instead of adding to `at` keeps a huge size from wrapping
        // around and passing.
        if (at > m_trailer || size > m_trailer - at) {
            fail("binary property list is truncated");
        }
    }

    /** `ofKey`: the dictionary key whose value the object is, named in its failure; null elsewhere. */
    Plist object(std::uint64_t ref, int depth, const std::string* ofKey = nullptr)
    {
        if (depth > maxDepth) {
            fail("binary property list nests too deep");
        }
        // m_open holds the containers still being read. Meeting one of them again means a cycle;
        // the same container used in two places is no cycle, as it has been taken out by the time
        // of the second use.
        if (m_open.contains(ref)) {
            fail("binary property list contains itself");
        }
        std::size_t at = offsetOf(ref);
        const unsigned marker = byte(at);
        ++at;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                return Plist::booleanValue(marker == 0x09);
            }
            fail("binary property list has an unsupported null or fill object");
        case 0x1: {
            const std::size_t size = std::size_t{1} << (marker & 0x0F);
            // The low nibble is a power of two: 0x10 is 1 byte, 0x13 is 8, 0x14 is 16, and larger
            // ones are refused.
            if (size > 16) {
                fail("binary property list has a bad integer");
            }
            need(at, size);
            if (size == 16) {
                // 128-bit: keep the low 64 bits when the high ones only extend the sign.
                const std::uint64_t high = be(at, 8);
                const std::uint64_t low = be(at + 8, 8);
                // A 128-bit value is taken only if it fits in 64 signed bits: 2^63 with a zero
                // upper half is refused, as it would turn negative.
                if (!(high == 0 && low <= INT64_MAX) && !(high == UINT64_MAX && low > INT64_MAX)) {
                    fail("binary property list integer out of range");
                }
                return Plist::integerValue(static_cast<std::int64_t>(low));
            }
            const std::uint64_t raw = be(at, size);
            // Sizes under 8 bytes are unsigned; 8 bytes are two's complement.
            return Plist::integerValue(static_cast<std::int64_t>(raw));
        }
        case 0x2: {
            const std::size_t size = std::size_t{1} << (marker & 0x0F);
            need(at, size);
            if (size == 4) {
                const auto bits = static_cast<std::uint32_t>(be(at, 4));
                float f = 0;
                std::memcpy(&f, &bits, 4);
                return Plist::realValue(f);
            }
            if (size == 8) {
                const std::uint64_t bits = be(at, 8);
                double d = 0;
                std::memcpy(&d, &bits, 8);
                return Plist::realValue(d);
            }
            fail("binary property list has a bad real");
        }
        case 0x3: {
            if (marker != 0x33) {
                fail("binary property list has a bad date");
            }
            need(at, 8);
            const std::uint64_t bits = be(at, 8);
            Plist date;
            date.kind = Plist::Kind::Date;
            std::memcpy(&date.real, &bits, 8);
            // Taken only when its XML form can carry it, so what is read here can be written and read again.
            if (const std::string problem = dateProblem(date.real); !problem.empty()) {
                fail("binary property list has " + problem + (ofKey != nullptr ? " (key \"" + *ofKey + "\")" : ""));
            }
            return date;
        }
        case 0x4: {
            const std::uint64_t n = count(marker, at);
            need(at, n);
            Plist data;
            data.kind = Plist::Kind::Data;
            data.text = std::string(m_bytes.substr(at, n));
            return data;
        }
        case 0x5: {
            const std::uint64_t n = count(marker, at);
            need(at, n);
            std::string text(m_bytes.substr(at, n));
            // Plist strings are UTF-8, and a byte from 0x80 up does not stand for a character by
            // itself there.
            for (const char c : text) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    fail("binary property list has a non-ASCII ASCII string");
                }
            }
            return Plist::string(std::move(text));
        }
        case 0x6: {
            const std::uint64_t n = count(marker, at);
            // n counts 16-bit units. Testing it against half the size first keeps n * 2 from
            // wrapping around.
            if (n > m_trailer / 2) {
                fail("binary property list is truncated");
            }
            need(at, n * 2);
            std::string text;
            for (std::uint64_t i = 0; i < n; ++i) {
                std::uint32_t unit = static_cast<std::uint32_t>(be(at + i * 2, 2));
                // A high surrogate joins with the low one after it: D83D DE00 becomes 0x1F600, and
                // the extra step of i skips the second unit. A surrogate left alone is caught
                // below.
                if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
                    const auto low = static_cast<std::uint32_t>(be(at + (i + 1) * 2, 2));
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        ++i;
                    }
                }
                if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0) {
                    if (unit == 0) {
                        text += '\0';
                        continue;
                    }
                    fail("binary property list has an unpaired surrogate");
                }
                appendUtf8(text, unit);
            }
            return Plist::string(std::move(text));
        }
        case 0x8:
            fail("binary property list has an unsupported UID object");
        case 0xA:
        case 0xD: {
            const bool isDict = (marker >> 4) == 0xD;
            const std::uint64_t n = count(marker, at);
            const std::uint64_t refs = isDict ? n * 2 : n;
            // n is tested by itself too, because n * 2 may have wrapped for a huge count. The
            // second test divides instead of multiplying for the same reason.
            if (n > m_objectCount * 2 || refs > (m_trailer - std::min(at, m_trailer)) / m_refSize) {
                fail("binary property list is truncated");
            }
            need(at, refs * m_refSize);
            m_open.insert(ref);
            Plist value = isDict ? Plist::dictionary() : Plist::array();
            for (std::uint64_t i = 0; i < n; ++i) {
                if (isDict) {
                    // A dictionary lists its key references first and its value references after
                    // them: with two entries and one-byte references, the keys are at `at` and at
                    // + 1, the values at + 2 and at + 3.
                    Plist key = object(be(at + i * m_refSize, m_refSize), depth + 1);
                    if (!key.isString()) {
                        fail("binary property list has a dictionary key that is not a string");
                    }
                    // The key's text must stay intact until the entry has been read, since a bad
                    // date names it; the move comes after.
                    Plist entry = object(be(at + (n + i) * m_refSize, m_refSize), depth + 1, &key.text);
                    value.set(std::move(key.text), std::move(entry));
                } else {
                    value.items.push_back(object(be(at + i * m_refSize, m_refSize), depth + 1));
                }
            }
            m_open.erase(ref);
            return value;
        }
        default:
            fail("binary property list has an unknown object type");
        }
    }


    std::string_view m_bytes;
    std::size_t m_trailer = 0;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::uint64_t m_tableOffset = 0;
    std::set<std::uint64_t> m_open;
};

// ---- XML writer -----------------------------------------------------------------------------------

void escapeInto(std::string& out, std::string_view text)
{
    // Quotes stay as they are, because the text goes between tags and not into an attribute.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            // A raw CR would be folded into LF by any XML reader.
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
}

/** A decimal d.ddd × 10^exponent, as printf's %e writes it (no sign). */
struct Decimal
{
    std::string digits;
    int exponent = 0;
};

Decimal splitScientific(std::string_view text)
{
    Decimal decimal;
    // "1.25e+02" gives the digits "125" and the exponent 2; the point is implied after the first
    // digit.
    const std::size_t e = text.find('e');
    for (const char ch : text.substr(0, e)) {
        if (isDigit(ch)) {
            decimal.digits += ch;
        }
    }
    decimal.exponent = e == std::string_view::npos ? 0 : std::atoi(std::string(text.substr(e + 1)).c_str());
    return decimal;
}

std::string scientificText(const Decimal& decimal)
{
    // The reverse of splitScientific, with at least two exponent digits as printf writes them:
    // "125" and 2 give "1.25e+02", "5" and -1 give "5e-01".
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", decimal.exponent < 0 ? '-' : '+', std::abs(decimal.exponent));
    return decimal.digits.substr(0, 1) + (decimal.digits.size() > 1 ? "." + decimal.digits.substr(1) : std::string())
           + exponent;
}

/** The decimal with as many digits one unit of the last digit above or below. */
Decimal adjacent(Decimal decimal, bool up)
{
    // Carries or borrows from the last digit: 1.29 up becomes 1.30, 1.30 down becomes 1.29. The
    // loop ends at the first digit that can change without a carry.
    std::string& d = decimal.digits;
    std::size_t i = d.size();
    while (i > 0) {
        --i;
        if (up ? d[i] != '9' : d[i] != '0') {
            d[i] = static_cast<char>(d[i] + (up ? 1 : -1));
            break;
        }
        d[i] = up ? '0' : '9';
        if (i == 0) {
            // 9.99 up is 1.00 × 10 more; 1.00 down (reached only through a leading zero) is 9.99 × 10 less.
            d = up ? "1" + d.substr(0, d.size() - 1) : d;
            decimal.exponent += up ? 1 : 0;
        }
    }
    // A leading zero after going down is dropped and a 9 added at the end, which keeps the digit
    // count: 1.00 passes through 0.99 to 9.99 with the exponent one lower.
    if (!up && d.front() == '0') {
        d = d.substr(1) + "9";
        decimal.exponent -= 1;
    }
    return decimal;
}

/** The fewest digits that read back as exactly `magnitude`, the nearest of them where two qualify. */
Decimal shortestDigits(double magnitude, locale_t c)
{
    char buffer[48];
    Decimal nearest;
    // Lengths are tried from one digit up, so the first that reads back is the shortest. Precision
    // 16 means 17 digits, with which any finite double reads back, so the search ends there at the
    // latest.
    for (int precision = 0; precision <= 16; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, magnitude);
        nearest = splitScientific(buffer);
        const double back = ::strtod_l(scientificText(nearest).c_str(), nullptr, c);
        if (back == magnitude) {
            return nearest;
        }
        // Next to a power of two the interval that reads back is lopsided: the nearest decimal of this
        // length can miss it while the one on the other side of the value still falls inside.
        const Decimal other = adjacent(nearest, back < magnitude);
        if (::strtod_l(scientificText(other).c_str(), nullptr, c) == magnitude) {
            return other;
        }
    }
    return nearest;
}

std::string formatReal(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "+inf";
    }
    // std::to_chars's shortest form, built on libc because libstdc++'s to_chars drags libm into the
    // launchctl program: the shortest digits that read back exactly, written fixed or scientific,
    // whichever is shorter (fixed on a tie). The C locale holds for the call, whatever the caller set.
    const locale_t c = cLocale();
    if (c == static_cast<locale_t>(nullptr)) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        return buffer;
    }
    // snprintf follows the thread's current locale, so the C locale is set for the thread and the
    // previous one is put back once the digits are written.
    const locale_t previous = ::uselocale(c);
    const Decimal decimal = shortestDigits(std::fabs(value), c);
    const auto count = static_cast<int>(decimal.digits.size());
    std::string fixed;
    // Below 1 the exponent says how many zeros follow the point: the digit "5" with exponent -3
    // gives "0.005".
    if (decimal.exponent < 0) {
        fixed = "0." + std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') + decimal.digits;
    } else if (decimal.exponent + 1 >= count) {
        // A whole number is written with its exact digits, not the shortest ones padded with zeros.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(value));
        fixed = buffer;
    } else {
        // The digits "125" with exponent 1 get the point after two digits: "12.5".
        const auto point = static_cast<std::size_t>(decimal.exponent + 1);
        fixed = decimal.digits.substr(0, point) + "." + decimal.digits.substr(point);
    }
    ::uselocale(previous);
    const std::string science = scientificText(decimal);
    // Taken from the sign bit, so negative zero is written as "-0".
    const std::string sign = std::signbit(value) ? "-" : "";
    // 0.001 and 1e-03 are equally long, so the fixed form wins; 100000 loses to 1e+05.
    return sign + (fixed.size() <= science.size() ? fixed : science);
}

// Appends one value, indented by one tab per level and ended by a newline. Keys stand one tab
// deeper than their dictionary, level with the values below them, which indent themselves in the
// recursive call.
void writeValue(std::string& out, const Plist& value, int depth)
{
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    out += indent;
    switch (value.kind) {
    case Plist::Kind::Dictionary:
        if (value.entries.empty()) {
            out += "<dict/>\n";
            return;
        }
        out += "<dict>\n";
        for (const auto& [key, entry] : value.entries) {
            out += indent;
            out += "\t<key>";
            escapeInto(out, key);
            out += "</key>\n";
            writeValue(out, entry, depth + 1);
        }
        out += indent;
        out += "</dict>\n";
        return;
    case Plist::Kind::Array:
        if (value.items.empty()) {
            out += "<array/>\n";
            return;
        }
        out += "<array>\n";
        for (const Plist& item : value.items) {
            writeValue(out, item, depth + 1);
        }
        out += indent;
        out += "</array>\n";
        return;
    case Plist::Kind::String:
        out += "<string>";
        // No white space is put around the text, since a reader would take it as part of the
        // string.
        escapeInto(out, value.text);
        out += "</string>\n";
        return;
    case Plist::Kind::Integer:
        out += "<integer>" + std::to_string(value.integer) + "</integer>\n";
        return;
    case Plist::Kind::Real:
        out += "<real>" + formatReal(value.real) + "</real>\n";
        return;
    case Plist::Kind::Boolean:
        out += value.boolean ? "<true/>\n" : "<false/>\n";
        return;
    case Plist::Kind::Date:
        out += "<date>" + formatDate(value.real) + "</date>\n";
        return;
    case Plist::Kind::Data:
        out += "<data>" + encodeBase64(value.text) + "</data>\n";
        return;
    }
}

} // namespace

Plist readPlist(std::string_view bytes)
{
    // The leading eight bytes decide the form. Binary input skips the UTF-8 test, as it is not
    // text; XML needs it, because XmlReader copies bytes unchecked into Plist strings, which are
    // UTF-8.
    if (bytes.starts_with("bplist00")) {
        Plist value = BinaryReader(bytes).read();
        return value;
    }
    if (!isValidUtf8(bytes)) {
        fail("the property list is not valid UTF-8");
    }
    return XmlReader(bytes).read();
}

std::string writePlistXml(const Plist& plist)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeValue(out, plist, 0);
    out += "</plist>\n";
    return out;
}

} // namespace velmora
