#include "db/DbSettings.h"

#include "base/Settings.h"

#include <QRegularExpression>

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

} // namespace

DbSettings DbSettings::Load()
{
    const auto settings = OpenSettings();
    DbSettings s;
    s.connection = str(*settings, "DB_CONNECTION", "");
    s.driver = str(*settings, "DB_DRIVER", "{SQL Server}");
    s.server = str(*settings, "DB_SERVER", "127.0.0.1");
    s.port = settings->value(QStringLiteral("DB_PORT"), 4217).toInt();
    s.portStyle = str(*settings, "DB_PORT_STYLE", "comma");
    s.uid = str(*settings, "DB_UID", "Narev");
    s.pwd = str(*settings, "DB_PWD", "ColdWinter??");
    s.database = str(*settings, "DB_DATABASE", "DriverNV");
    return s;
}

QString DbSettings::ConnectionString() const
{
    if (!connection.isEmpty())
        return connection;
    QString text = u"DRIVER="_s + attr(driver) + u';';
    if (portStyle == u"key")
        text += u"SERVER="_s + attr(server) + u";PORT="_s + QString::number(port) + u';';
    else
        text += u"SERVER="_s + attr(server) + u',' + QString::number(port) + u';';
    text += u"UID="_s + attr(uid) + u";PWD="_s + attr(pwd) + u";DATABASE="_s + attr(database) + u';';
    return text;
}

QString DbSettings::Password() const
{
    if (connection.isEmpty())
        return pwd;
    static const QRegularExpression re(QStringLiteral(R"((?:^|;)\s*PWD\s*=\s*(\{(?:[^}]|\}\})*\}|[^;]*))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(connection);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace keld
