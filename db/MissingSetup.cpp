/*
 * Turns the settings and the records of a failed connect into a short text for the clerk and a
 * detailed one for the operator. FindMissingSetup decides what is absent, and its result together
 * with DriverName's is what MissingSetupText takes. Nothing here keeps state, so every result
 * follows from the arguments.
 */
#include "db/MissingSetup.h"

#include "db/DbSettings.h"

using namespace Qt::StringLiterals;

namespace keld {

namespace {

// The outer braces go before doubled ones are halved, so "{a}}b}" gives "a}b".
QString withoutBraces(QString name)
{
    if (name.startsWith(u'{') && name.endsWith(u'}'))
        name = name.mid(1, name.size() - 2).replace(u"}}"_s, u"}"_s);
    return name.trimmed();
}

} // namespace

bool IsDriverMissing(const DiagnosticRecord& record)
{
    if (record.state == u"IM002" || record.state == u"IM003")
        return true;
    // 01000 is the general warning state, so the text has to match as well.
    return record.state == u"01000" && record.text.contains(u"Can't open lib"_s, Qt::CaseInsensitive);
}

MissingSetup FindMissingSetup(const DbSettings& settings, const QList<DiagnosticRecord>& records)
{
    MissingSetup missing;
    // Judged from the settings alone: it is set whatever the records say.
    missing.server = !settings.serverGiven;
    for (const DiagnosticRecord& record : records)
        missing.driver = missing.driver || IsDriverMissing(record);
    return missing;
}

QString DriverName(const DbSettings& settings)
{
    if (settings.connection.isEmpty())
        return withoutBraces(settings.driver);
    const QString driver = ConnectionStringValue(settings.connection, u"DRIVER"_s).trimmed();
    return withoutBraces(driver.isEmpty() ? ConnectionStringValue(settings.connection, u"DSN"_s).trimmed()
                                          : driver);
}

QString MissingSetupText(const MissingSetup& missing, const QString& driverName)
{
    const QString driver =
        driverName.isEmpty() ? u"데이터베이스 드라이버"_s : u"데이터베이스 드라이버(%1)"_s.arg(driverName);
    QString what;
    QString who;
    if (missing.server && missing.driver) {
        what =
            u"이 PC에는 데이터베이스 서버가 지정되어 있지 않고, %1도 설치되어 있지 않습니다."_s.arg(driver);
        who = u"서버는 KELD를 설치하는 관리자가 설치할 때 지정하고, 드라이버는 이 PC를 관리하는 관리자가 "
              u"설치합니다."_s;
    } else if (missing.server) {
        what = u"이 PC에는 데이터베이스 서버가 지정되어 있지 않습니다."_s;
        who = u"서버는 KELD를 설치하는 관리자가 설치할 때 지정합니다."_s;
    } else {
        // Also reached when neither flag is set, so the caller checks Any() first.
        what = u"이 PC에는 %1가 설치되어 있지 않습니다."_s.arg(driver);
        who = u"드라이버는 이 PC를 관리하는 관리자가 설치합니다."_s;
    }
    // Both texts go in with one two-argument arg call, so a "%2" inside a driver name is not taken
    // for a placeholder.
    const QString frame =
        u"데이터베이스에 연결할 수 없습니다. %1\n\n%2 본사 전산 담당자에게 연락해 주세요."_s;
    return frame.arg(what, who);
}

QString MissingSetupDetail(const DbSettings& settings, const QString& settingsPlace,
                           const QList<DiagnosticRecord>& records)
{
    QStringList lines;
    lines << u"설정: %1"_s.arg(settingsPlace);
    if (!settings.connection.isEmpty()) {
        // The connection string may hold the password: only what it names is shown.
        lines << u"DB_CONNECTION: 설정됨, 드라이버 %1"_s.arg(DriverName(settings));
    } else {
        lines << (settings.serverGiven
                      ? u"DB_SERVER: %1, DB_PORT: %2"_s.arg(settings.server).arg(settings.port)
                      : u"DB_SERVER, DB_CONNECTION: 없음"_s);
        lines << u"DB_DRIVER: %1"_s.arg(settings.driver);
    }
    // The three-argument arg call keeps percent signs in the driver manager's text as they are.
    for (const DiagnosticRecord& r : records)
        lines << u"SQLSTATE:%1, NativeError:%2, 진단정보:%3"_s.arg(r.state, QString::number(r.native),
                                                                   r.text);
    return lines.join(u'\n');
}

} // namespace keld
