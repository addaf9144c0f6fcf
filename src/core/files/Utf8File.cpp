/*
 * Turns a file on disk into a QString, or into nothing plus a message for the user. Both overloads
 * end in the one that takes a QFileInfo: it has readRegularFile fetch the bytes within the size
 * limit, gives each status other than Read its message, and then decodes strictly. Failures after
 * that share the same lambda, so the message and the empty result leave together.
 */
#include "core/files/Utf8File.h"

#include "core/files/RegularFile.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>

namespace velmora {

std::optional<QString> readUtf8File(const QString& path, QString* error, Utf8Bom bom)
{
    return readUtf8File(QFileInfo(path), error, bom);
}

std::optional<QString> readUtf8File(const QFileInfo& info, QString* error, Utf8Bom bom)
{
    const QString path = info.filePath();
    const auto fail = [&](const QString& description) -> std::optional<QString> {
        if (error) {
            *error = description;
        }
        return std::nullopt;
    };
    const RegularFileRead read = readRegularFile(path, kMaxUtf8FileBytes);
    switch (read.status) {
    case RegularFileRead::Status::Read:
        break;
    case RegularFileRead::Status::NotRegular:
        return fail(QStringLiteral("ファイル“%1”は通常のファイルではないため読み込めません。").arg(path));
    case RegularFileRead::Status::TooLarge:
        return fail(QStringLiteral("ファイル“%1”は大きすぎるため読み込めません（上限 %2 MiB）。")
                        .arg(path)
                        .arg(kMaxUtf8FileBytes / (1024 * 1024)));
    case RegularFileRead::Status::Missing:
    case RegularFileRead::Status::Folder:
    case RegularFileRead::Status::Failed:
        return fail(QStringLiteral("ファイル“%1”を読み込めませんでした：%2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(read.error))));
    }
    const QByteArray& bytes = read.bytes;
    // Stateless: a sequence cut off at the end is an error, not a wait for more bytes.
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    // By default the decoder swallows a leading mark; with the flag it stays in the text as
    // U+FEFF.
    if (bom == Utf8Bom::Keep) {
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    // The decoder converts only when its result becomes a QString, so naming the type here makes
    // hasError() below speak of these bytes.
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
