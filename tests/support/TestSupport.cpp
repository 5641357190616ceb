#include "support/TestSupport.h"

#include "base/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>

namespace keld::test {

MessageRecorder::MessageRecorder()
{
    m_previous = SetMessageHandler([this](const Message& m) {
        m_messages.append(m);
        if (m.buttons != MessageButtons::YesNo)
            return MessageAnswer::Ok;
        return m_answers.isEmpty() ? MessageAnswer::No : m_answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageHandler(std::move(m_previous));
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto& m : m_messages)
        out << m.text;
    return out;
}

FreshSettings::FreshSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

FreshSettings::~FreshSettings() = default;

QByteArray FreshSettings::allFileContents() const
{
    QByteArray all;
    QDirIterator it(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

namespace RefDb {

namespace {
QString script()
{
    return qEnvironmentVariable("KELD_REFDB_SCRIPT");
}
QString dir()
{
    return qEnvironmentVariable("KELD_REFDB_DIR");
}
QString run(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(script(), args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("refdb %s failed: %s", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

QString ConnectionString()
{
    QFile f(QDir(dir()).filePath(QStringLiteral("connection.txt")));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("the reference database is not running (no %s)", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll()).trimmed();
}

void UseInSettings()
{
    SetSettingValue(QStringLiteral("DB_CONNECTION"), ConnectionString());
    SetSettingValue(QString::fromLatin1(kSyncClockKey), true);
}

void Reset()
{
    run({QStringLiteral("reset"), dir()});
    // The reset ended every pooled connection. A connection that came back to the pool less than
    // 100 ms ago is used without being tried first: the next test's first call must not meet one.
    QThread::msleep(110);
}

QString Psql(const QString& sql)
{
    return run({QStringLiteral("psql"), dir(), QStringLiteral("-qAt"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql});
}

void Stop()
{
    run({QStringLiteral("stop"), dir()});
}

void Pause()
{
    run({QStringLiteral("pause"), dir()});
}

void Start()
{
    run({QStringLiteral("resume"), dir()});
}

} // namespace RefDb

} // namespace keld::test
