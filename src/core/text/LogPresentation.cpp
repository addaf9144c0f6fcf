#include "core/text/LogPresentation.h"

#include "core/text/VelmoraFormat.h"

namespace velmora {

namespace {

constexpr char16_t Esc = 0x1B;
constexpr char16_t Bel = 0x07;
constexpr char16_t Csi = 0x9B;

bool inRange(QChar c, char16_t low, char16_t high)
{
    return c.unicode() >= low && c.unicode() <= high;
}

/**
 * Removes every non-overlapping sequence, scanning left to right like a regex replace-all.
 * matchAt returns the length of the sequence starting at i, or 0 when none starts there.
 */
template <typename MatchAt>
QString removeSequences(const QString& text, MatchAt matchAt)
{
    QString out;
    qsizetype copiedUpTo = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype length = matchAt(QStringView(text), i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (out.isNull()) {
            out.reserve(text.size());
        }
        out.append(QStringView(text).sliced(copiedUpTo, i - copiedUpTo));
        i += length;
        copiedUpTo = i;
    }
    if (copiedUpTo == 0) {
        return text;
    }
    out.append(QStringView(text).sliced(copiedUpTo));
    return out;
}

/** ESC ] ... ended by BEL or ESC \ ; the first BEL or ESC decides, so no later terminator is searched for. */
qsizetype operatingSystemCommandAt(QStringView s, qsizetype i)
{
    if (s[i] != Esc || i + 1 >= s.size() || s[i + 1] != u']') {
        return 0;
    }
    qsizetype j = i + 2;
    while (j < s.size() && s[j] != Bel && s[j] != Esc) {
        ++j;
    }
    if (j < s.size() && s[j] == Bel) {
        return j + 1 - i;
    }
    if (j + 1 < s.size() && s[j] == Esc && s[j + 1] == u'\\') {
        return j + 2 - i;
    }
    return 0;
}

/** ESC [ or U+009B, parameter bytes, intermediate bytes, exactly one final byte. */
qsizetype controlSequenceAt(QStringView s, qsizetype i)
{
    qsizetype j = 0;
    if (s[i] == Csi) {
        j = i + 1;
    } else if (s[i] == Esc && i + 1 < s.size() && s[i + 1] == u'[') {
        j = i + 2;
    } else {
        return 0;
    }
    while (j < s.size() && inRange(s[j], 0x30, 0x3F)) {
        ++j;
    }
    while (j < s.size() && inRange(s[j], 0x20, 0x2F)) {
        ++j;
    }
    if (j < s.size() && inRange(s[j], 0x40, 0x7E)) {
        return j + 1 - i;
    }
    return 0;
}

qsizetype twoCharacterEscapeAt(QStringView s, qsizetype i)
{
    return s[i] == Esc && i + 1 < s.size() && inRange(s[i + 1], 0x40, 0x5F) ? 2 : 0;
}

QString withoutControls(const QString& text)
{
    auto dropped = [](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; };
    const QStringView all(text);
    qsizetype i = 0;
    while (i < all.size() && !dropped(all[i])) {
        ++i;
    }
    if (i == all.size()) {
        return text;
    }
    // Copy the runs between controls, not character by character: outputs run to megabytes.
    QString out;
    out.reserve(all.size());
    qsizetype copiedUpTo = 0;
    for (; i < all.size(); ++i) {
        if (dropped(all[i])) {
            out.append(all.sliced(copiedUpTo, i - copiedUpTo));
            copiedUpTo = i + 1;
        }
    }
    out.append(all.sliced(copiedUpTo));
    return out;
}

} // namespace

QString LogPresentation::readable(const QString& text)
{
    QString result = removeSequences(text, operatingSystemCommandAt);
    result = removeSequences(result, controlSequenceAt);
    result = removeSequences(result, twoCharacterEscapeAt);
    return withoutControls(result);
}

namespace {

/** What text.toUtf8().size() gives, without encoding a copy that can be hundreds of megabytes. */
qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else if (QChar::isSurrogate(c)) {
            bytes += 1; // encoded as '?'
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

} // namespace

QString LogPresentation::byteCount(const QString& text)
{
    const qsizetype bytes = utf8Length(text);
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < 1024 * 1024) {
        return VelmoraFormat::printfFixed(static_cast<double>(bytes) / 1024.0, 1) + QStringLiteral(" KiB");
    }
    return VelmoraFormat::printfFixed(static_cast<double>(bytes) / (1024.0 * 1024.0), 1) + QStringLiteral(" MiB");
}

} // namespace velmora
