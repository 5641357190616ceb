#pragma once
// The reference database that bench/run started, as the client sees it: a settings store of the
// benchmark's own pointing at it, and the same connection string for the plain-ODBC side.
#include "base/Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

class BenchDatabase
{
public:
    BenchDatabase() : m_connection(qEnvironmentVariable("KELD_BENCH_CONNECTION"))
    {
        if (m_connection.isEmpty()) {
            std::fprintf(stderr, "KELD_BENCH_CONNECTION is not set\n");
            return;
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        keld::SetSettingValue(QStringLiteral("DB_CONNECTION"), m_connection);
    }

    bool IsReady() const { return !m_connection.isEmpty(); }
    std::u16string PlainConnection() const { return m_connection.toStdU16String(); }

private:
    QString m_connection;
    QTemporaryDir m_settingsDir;
};
