/*
 * Supplies test JSON as objects, from a file below VELMORA_SOURCE_DIR or from a literal, and
 * reports bad input as a failure of the running test.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

namespace velmora::test {

/** A JSON fixture from tests/data/routines. */
inline QJsonObject routineFixture(const char* name)
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + u"/tests/data/routines/" + QLatin1StringView(name));
    // ASSERT needs a void function, so after a failed open the caller gets an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline QJsonObject jsonObject(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

} // namespace velmora::test
