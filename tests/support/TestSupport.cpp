#include "support/TestSupport.h"

#include "base/Message.h"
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

#ifdef Q_OS_WIN
// Windows keeps native settings in the registry, where setPath has no effect: the store of this
// test program (HKEY_CURRENT_USER\Software\CKELDApp\<program>) is emptied before and after.
namespace {
void clearNativeStore()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("CKELDApp"), ProgramName())
        .clear();
}
} // namespace

FreshSettings::FreshSettings()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    clearNativeStore();
}

FreshSettings::~FreshSettings()
{
    clearNativeStore();
}

QByteArray FreshSettings::allFileContents() const
{
    QByteArray all;
    QSettings native(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("CKELDApp"),
                     ProgramName());
    for (const QString& key : native.allKeys())
        all += key.toUtf8() + '=' + native.value(key).toString().toUtf8() + '\n';
    QDirIterator it(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}
#else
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
#endif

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
    // The reset ended every session, the pooled connection of the last call too. The pool hands a
    // connection back untried for 100 ms after its release (see db/ConnectionPool.h): past that,
    // the next call tries it, finds it dead and makes a new one, instead of failing on it.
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

void AwaitServer()
{
    for (int i = 0; i < 300; ++i) {
        QProcess p;
        p.start(script(), {QStringLiteral("psql"), dir(), QStringLiteral("-qAt"), QStringLiteral("-c"),
                           QStringLiteral("SELECT 1")});
        if (p.waitForFinished(10000) && p.exitCode() == 0)
            return;
        QThread::msleep(100);
    }
}

ServerGuard::~ServerGuard()
{
    Start();
    AwaitServer();
}

} // namespace RefDb

} // namespace keld::test
