/*
 * Reads a whole file as strict UTF-8, up to a size limit, and gives either the full text or
 * nothing plus a message for the user. Text with invalid bytes is refused, not returned with
 * replacement characters.
 */
#include "core/Utf8File.h"

#include <QFile>
#include <QStringDecoder>

namespace velmora {

std::optional<QString> readUtf8File(const QString& path, QString* error, Utf8Bom bom)
{
    const auto fail = [&](const QString& description) -> std::optional<QString> {
        // Callers that don't need the message may pass null.
        if (error) {
            *error = description;
        }
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("ファイル“%1”を読み込めませんでした：%2").arg(path, file.errorString()));
    }
    // The one extra byte tells a file of exactly the limit, which is accepted, from a larger one,
    // without reading the rest.
    const QByteArray bytes = file.read(kMaxUtf8FileBytes + 1);
    // A failed read() returns just a byte array, so only error() tells it from an empty file.
    if (file.error() != QFileDevice::NoError) {
        return fail(QStringLiteral("ファイル“%1”を読み込めませんでした：%2").arg(path, file.errorString()));
    }
    if (bytes.size() > kMaxUtf8FileBytes) {
        return fail(QStringLiteral("ファイル“%1”は大きすぎるため読み込めません（上限 %2 MiB）。")
                        .arg(path)
                        .arg(kMaxUtf8FileBytes / (1024 * 1024)));
    }
    // Stateless: a sequence cut off at the end is an error, not a wait for more bytes.
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    if (bom == Utf8Bom::Keep) {
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    // The decoder's result is converted to QString here, which is what runs the decoding;
    // hasError() means nothing before that.
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return fail(QStringLiteral("ファイル“%1”はUTF-8のテキストではないため読み込めません。").arg(path));
    }
    return text;
}

QString missingFileDescription(const QString& path)
{
    return QStringLiteral("ファイル“%1”は存在しません。").arg(path);
}

} // namespace velmora
