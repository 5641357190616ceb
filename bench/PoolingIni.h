#pragma once
// unixODBC pools when the [ODBC] section of its odbcinst.ini says so, and reads that once per
// process: a benchmark side without pooling runs with a copy of the ini that leaves it out.
#include <QDir>
#include <QFile>
#include <QString>

// Writes dir/odbcinst.ini: the one in odbcSysIni without its pooling entry.
inline bool WriteIniWithoutPooling(const QString& odbcSysIni, const QString& dir)
{
    QFile in(QDir(odbcSysIni).filePath(QStringLiteral("odbcinst.ini")));
    QFile out(QDir(dir).filePath(QStringLiteral("odbcinst.ini")));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        if (!line.trimmed().startsWith("Pooling"))
            out.write(line);
    }
    return true;
}
