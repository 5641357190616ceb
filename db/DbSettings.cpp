#include "db/DbSettings.h"

#include "base/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <mutex>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace keld {

namespace {

QString str(const QSettings& settings, const char* key, const char* defaultValue)
{
    return settings.value(QString::fromLatin1(key), QString::fromUtf8(defaultValue)).toString();
}

// ODBC attribute values that contain a separator are wrapped in braces, with "}" doubled.
QString attr(const QString& value)
{
    if (value.startsWith(u'{') && value.endsWith(u'}'))
        return value;
    if (value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'='))
        return u'{' + QString(value).replace(u"}"_s, u"}}"_s) + u'}';
    return value;
}

int seconds(const QSettings& settings, const char* key, int defaultValue, int most = 600)
{
    bool ok = false;
    const int value = settings.value(QString::fromLatin1(key)).toInt(&ok);
    return ok && value >= 1 && value <= most ? value : defaultValue;
}

// What shows that a settings file changed: its time of change and its size. On Linux one status
// query, with no time zone to look up (this runs for every call).
struct FileStamp
{
    bool exists = false;
    qint64 modified = 0;
    qint64 size = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& file)
{
#ifdef Q_OS_LINUX
    struct stat status = {};
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &status) != 0)
        return {};
    return {true, qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            qint64(status.st_size)};
#else
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists()) // a registry store is no file
        return {};
    return {true, info.lastModified().toMSecsSinceEpoch(), info.size()};
#endif
}

// The settings last read, with what they were read from. Opening the store costs more than a
// pooled call's connect, so a settings file that has not changed since is not read again; whether
// it changed is looked at once a second at most (a status query costs more than the rest of a
// call's own work), and a registry store, which is no file, is read again once a second.
constexpr auto kLookAgainAfter = std::chrono::seconds(1);

struct Cache
{
    std::mutex mutex;
    bool valid = false;
    unsigned long long generation = 0;
    QString file;
    FileStamp stamp;
    std::chrono::steady_clock::time_point lookedAt;
    DbSettings settings;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

bool unchanged(Cache& cache)
{
    if (!cache.valid || cache.generation != SettingsGeneration())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - cache.lookedAt < kLookAgainAfter)
        return true;
    if (!cache.stamp.exists || !(stampOf(cache.file) == cache.stamp))
        return false;
    cache.lookedAt = now;
    return true;
}

} // namespace

DbSettings DbSettings::Load()
{
    Cache& cache = TheCache();
    {
        std::lock_guard lock(cache.mutex);
        if (unchanged(cache))
            return cache.settings;
    }
    const unsigned long long generation = SettingsGeneration();
    const auto readAt = std::chrono::steady_clock::now();
    QString file;
    const DbSettings s = Read(&file);
    const FileStamp stamp = stampOf(file);
    std::lock_guard lock(cache.mutex);
    cache.valid = true;
    cache.lookedAt = readAt;
    cache.generation = generation;
    cache.file = file;
    cache.stamp = stamp;
    cache.settings = s;
    return s;
}

DbSettings DbSettings::Read(QString* file)
{
    const auto settings = OpenSettings();
    if (file)
        *file = settings->fileName();
    DbSettings s;
    s.connection = str(*settings, "DB_CONNECTION", "");
    s.driver = str(*settings, "DB_DRIVER", "{SQL Server}");
    s.server = str(*settings, "DB_SERVER", "127.0.0.1");
    s.port = settings->value(QStringLiteral("DB_PORT"), 4217).toInt();
    s.portStyle = str(*settings, "DB_PORT_STYLE", "comma");
    s.uid = str(*settings, "DB_UID", "Narev");
    s.pwd = str(*settings, "DB_PWD", "ColdWinter??");
    s.database = str(*settings, "DB_DATABASE", "DriverNV");
    s.serverGiven = !s.connection.trimmed().isEmpty() ||
                    !settings->value(QStringLiteral("DB_SERVER")).toString().trimmed().isEmpty();
    s.pooling = settings->value(QStringLiteral("DB_POOLING"), true).toBool();
    s.loginTimeout = seconds(*settings, "DB_LOGIN_TIMEOUT", s.loginTimeout);
    s.queryTimeout = seconds(*settings, "DB_QUERY_TIMEOUT", s.queryTimeout);
    s.readConnection = str(*settings, "DB_READ_CONNECTION", "").trimmed();
    s.readServer = str(*settings, "DB_READ_SERVER", "").trimmed();
    bool ok = false;
    s.readPort = settings->value(QStringLiteral("DB_READ_PORT")).toInt(&ok);
    if (!ok || s.readPort < 1 || s.readPort > 65535)
        s.readPort = s.port;
    s.readMaxLag = seconds(*settings, "DB_READ_MAX_LAG", s.readMaxLag, 3600);
    return s;
}

namespace {

QString composed(const DbSettings& s, const QString& server, int port)
{
    QString text = u"DRIVER="_s + attr(s.driver) + u';';
    if (s.portStyle == u"key")
        text += u"SERVER="_s + attr(server) + u";PORT="_s + QString::number(port) + u';';
    else
        text += u"SERVER="_s + attr(server) + u',' + QString::number(port) + u';';
    text += u"UID="_s + attr(s.uid) + u";PWD="_s + attr(s.pwd) + u";DATABASE="_s + attr(s.database) + u';';
    return text;
}

} // namespace

QString DbSettings::ConnectionString() const
{
    if (!connection.isEmpty())
        return connection;
    return composed(*this, server, port);
}

QString DbSettings::ReadConnectionString() const
{
    if (!readConnection.isEmpty())
        return readConnection;
    if (!HasReadServer())
        return {};
    return composed(*this, readServer, readPort);
}

QString ConnectionStringValue(const QString& connection, const QString& key)
{
    const QRegularExpression re(u"(?:^|;)\\s*%1\\s*=\\s*(\\{(?:[^}]|\\}\\})*\\}|[^;]*)"_s.arg(key),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(connection);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString DbSettings::Password() const
{
    return connection.isEmpty() ? pwd : ConnectionStringValue(connection, u"PWD"_s);
}

QString DbSettings::ReadPassword() const
{
    return readConnection.isEmpty() ? (HasReadServer() ? pwd : QString())
                                    : ConnectionStringValue(readConnection, u"PWD"_s);
}

} // namespace keld
