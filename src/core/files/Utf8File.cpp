#include "core/files/Utf8File.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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
    // A FIFO would block the open and a device would never end: only regular files (and folders, which
    // fail below with the system's reason) are opened.
    if (info.exists() && !info.isFile() && !info.isDir()) {
        return fail(QStringLiteral("ファイル“%1”は通常のファイルではないため読み込めません。").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("ファイル“%1”を読み込めませんでした：%2").arg(path, file.errorString()));
    }
    const auto tooLarge = [&] {
        return fail(QStringLiteral("ファイル“%1”は大きすぎるため読み込めません（上限 %2 MiB）。")
                        .arg(path)
                        .arg(kMaxUtf8FileBytes / (1024 * 1024)));
    };
    if (file.size() > kMaxUtf8FileBytes) {
        return tooLarge();
    }
    // Read in chunks rather than asking for the limit at once, which would allocate it for every file.
    QByteArray bytes;
    bytes.reserve(file.size());
    constexpr qint64 kChunk = 64 * 1024;
    while (true) {
        const QByteArray chunk = file.read(kChunk);
        if (file.error() != QFileDevice::NoError) {
            return fail(QStringLiteral("ファイル“%1”を読み込めませんでした：%2").arg(path, file.errorString()));
        }
        if (chunk.isEmpty()) {
            break;
        }
        bytes += chunk;
        if (bytes.size() > kMaxUtf8FileBytes) {
            return tooLarge();
        }
    }
    // Stateless: a sequence cut off at the end is an error, not a wait for more bytes.
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    if (bom == Utf8Bom::Keep) {
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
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
