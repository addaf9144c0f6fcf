# Precompiled headers: most of a build's time went into parsing the same Qt and GoogleTest headers in
# every file. Each target precompiles the set its layer may use; plain C++ targets (the launchctl
# program, the property-list codec) get none.
option(VELMORA_PCH "Precompile the Qt and GoogleTest headers shared by a target's files" ON)

set(VELMORA_PCH_CORE
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLoggingCategory> <QObject>
    <QPointer> <QSet> <QString> <QStringList> <QTimeZone> <QTimer> <QUrl> <functional> <memory> <optional>
    <vector>)
set(VELMORA_PCH_WIDGETS ${VELMORA_PCH_CORE}
    <QAbstractButton> <QApplication> <QFontMetricsF> <QHBoxLayout> <QLabel> <QMenu> <QPainter>
    <QPainterPath> <QScrollArea> <QVBoxLayout> <QWidget>)
set(VELMORA_PCH_TESTS <gmock/gmock.h> <gtest/gtest.h> <QSignalSpy> <QTemporaryDir> <QTest>)

# velmora_precompile(<target> CORE|WIDGETS [TESTS])
function(velmora_precompile target level)
    if(NOT VELMORA_PCH)
        return()
    endif()
    set(headers ${VELMORA_PCH_${level}})
    if("TESTS" IN_LIST ARGN)
        list(APPEND headers ${VELMORA_PCH_TESTS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
