// Feeds arbitrary bytes to the readers of Codex definition files and run result files, and to the
// single-line rewrite used by pause and resume: nothing may crash, hang or lose a line.
#include "core/codex/CodexAutomation.h"
#include "core/codex/CodexDefinitionFile.h"
#include "core/codex/CodexRunFolder.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString strict = decoder(bytes);
    // Files that are not UTF-8 never reach the readers; lossy text still exercises them.
    const QString text = decoder.hasError() ? QString::fromUtf8(bytes) : strict;

    const QHash<QString, QString> values = CodexDefinitionFile::parseTopLevelTOML(text);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        (void)CodexDefinitionFile::string(it.value());
        (void)CodexDefinitionFile::stringArray(it.value());
        (void)CodexDefinitionFile::int64(it.value());
    }
    const CodexAutomation automation =
        CodexDefinitionFile::parseAutomation(QStringLiteral("/nonexistent/fuzz/automation.toml"), text,
                                             QTimeZone("Europe/Berlin"));
    (void)automation.scheduleDescription();
    (void)automation.nextRun(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000), QTimeZone("Europe/Berlin"));

    (void)CodexRunFolder::parseRunOutcome(text);
    (void)CodexRunFolder::exitCodes(text);

    // The rewrite replaces or adds exactly one line: the line feeds grow by at most one, the new line is there.
    const QString value = QStringLiteral("\"PAUSED\"");
    const QString rewritten =
        CodexDefinitionFile::setTopLevelTOMLValue(text, QStringLiteral("status"), value, QStringLiteral("name"));
    const qsizetype before = text.count(u'\n');
    const qsizetype after = rewritten.count(u'\n');
    if ((after != before && after != before + 1) || !rewritten.contains(QStringLiteral("status = ") + value)) {
        std::abort();
    }
    // Whatever the rule, its status line reads back as the written status when it is the only one.
    if (!text.contains(QStringLiteral("status"))) {
        const QHash<QString, QString> reread = CodexDefinitionFile::parseTopLevelTOML(rewritten);
        if (CodexDefinitionFile::string(reread.value(QStringLiteral("status"))) != QStringLiteral("PAUSED")) {
            std::abort();
        }
    }
    return 0;
}
