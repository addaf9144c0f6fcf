/*
 * Reads and writes one-level JSON objects. Reading is a single pass with one cursor: object()
 * drives the grammar, and the helpers below it test the text at the cursor and move past what they
 * accept. The first mismatch abandons the whole parse, so no partial object reaches the caller.
 * Writing walks the map in key order and escapes strings in a form the reader accepts back.
 */
#include "launchctl/FlatJson.h"

#include "core/launchd/Utf8Repair.h"

#include <charconv>

namespace velmora::launchd {

namespace {

// Good for one parse: the cursor is not reset, and a failed step may leave it in the middle of a
// token. The text is borrowed and must outlive the parser.
class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    std::optional<FlatJson> object()
    {
        FlatJson result;
        space();
        if (!take('{')) {
            return std::nullopt;
        }
        space();
        if (take('}')) {
            return end() ? std::optional(result) : std::nullopt;
        }
        // After a comma the loop demands another key, so a trailing comma as in {"a":1,} is
        // refused.
        for (;;) {
            space();
            std::string key;
            if (!string(key)) {
                return std::nullopt;
            }
            space();
            if (!take(':')) {
                return std::nullopt;
            }
            space();
            JsonScalar value;
            if (!scalar(value)) {
                return std::nullopt;
            }
            // A repeated key overwrites the earlier value, so the last one wins.
            result[key] = std::move(value);
            space();
            if (take('}')) {
                return end() ? std::optional(result) : std::nullopt;
            }
            if (!take(',')) {
                return std::nullopt;
            }
        }
    }

private:
    bool end()
    {
        space();
        return m_pos == m_text.size();
    }

    void space()
    {
        while (m_pos < m_text.size()
               && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r')) {
            ++m_pos;
        }
    }

    bool take(char c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Matches a prefix and moves the cursor only on success. In "nullx" the word is accepted, and
    // object() then refuses the "x" because it expects a comma or a closing brace.
    bool literal(std::string_view word)
    {
        if (m_text.substr(m_pos).starts_with(word)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    bool hex4(std::uint32_t& value)
    {
        if (m_pos + 4 > m_text.size()) {
            return false;
        }
        const auto [end, error] = std::from_chars(m_text.data() + m_pos, m_text.data() + m_pos + 4, value, 16);
        // from_chars stops quietly at the first character that is not a hex digit, so "12G4" would
        // read as 0x12 without the check that all four were used.
        if (error != std::errc() || end != m_text.data() + m_pos + 4) {
            return false;
        }
        m_pos += 4;
        return true;
    }

    bool string(std::string& out)
    {
        if (!take('"')) {
            return false;
        }
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                return true;
            }
            // Raw control bytes must arrive escaped. The cast keeps UTF-8 bytes from 0x80 up from
            // looking negative where char is signed.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) {
                return false;
            }
            const char e = m_text[m_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp)) {
                    return false;
                }
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                        return false;
                    }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool scalar(JsonScalar& value)
    {
        if (m_pos >= m_text.size()) {
            return false;
        }
        const char c = m_text[m_pos];
        if (c == '"') {
            std::string text;
            if (!string(text)) {
                return false;
            }
            value = std::move(text);
            return true;
        }
        if (literal("null")) {
            value = std::monostate();
            return true;
        }
        if (literal("true")) {
            value = true;
            return true;
        }
        if (literal("false")) {
            value = false;
            return true;
        }
        // Only integers pass: "1.5" reads as 1 and stops at the point, which object() then
        // refuses. A number outside int64 gives an error here.
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(m_text.data() + m_pos, m_text.data() + m_text.size(), number);
        if (error != std::errc()) {
            return false;
        }
        m_pos = static_cast<std::size_t>(end - m_text.data());
        value = number;
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

void writeString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

std::optional<FlatJson> parseFlatJson(std::string_view text)
{
    return Parser(text).object();
}

std::string writeFlatJson(const FlatJson& object)
{
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : object) {
        if (!first) {
            out += ',';
        }
        first = false;
        writeString(out, key);
        out += ':';
        if (std::holds_alternative<std::monostate>(value)) {
            out += "null";
        } else if (const bool* b = std::get_if<bool>(&value)) {
            out += *b ? "true" : "false";
        } else if (const std::int64_t* n = std::get_if<std::int64_t>(&value)) {
            out += std::to_string(*n);
        } else {
            // Relies on string being the one alternative left; a further type in JsonScalar needs
            // its own branch above, or std::get throws.
            writeString(out, std::get<std::string>(value));
        }
    }
    out += '}';
    return out;
}

} // namespace velmora::launchd
