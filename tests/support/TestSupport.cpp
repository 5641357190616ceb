#include "support/TestSupport.h"

#include "support/RefDbAgentClient.h"

#include "base/Message.h"
#include "base/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace keld::test {

bool UnderWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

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
    NoteSettingsChanged();
}

FreshSettings::~FreshSettings()
{
    clearNativeStore();
    NoteSettingsChanged();
}

#else
FreshSettings::FreshSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    NoteSettingsChanged();
}

FreshSettings::~FreshSettings()
{
    NoteSettingsChanged();
}

#endif

QByteArray FreshSettings::allFileContents() const
{
    QByteArray all;
#ifdef Q_OS_WIN
    QSettings native(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("CKELDApp"),
                     ProgramName());
    for (const QString& key : native.allKeys())
        all += key.toUtf8() + '=' + native.value(key).toString().toUtf8() + '\n';
#endif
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
// Runs scripts/refdb, or has the agent run it when the tests run where the script cannot (Wine).
RefDbAgent::Result runScript(const QStringList& args, const QByteArray& input, int timeoutMs)
{
    if (RefDbAgent::Enabled())
        return RefDbAgent::Run(args, input, timeoutMs);
    QProcess p;
    p.start(script(), args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(timeoutMs);
    return {finished ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}
QString standbyDir()
{
    return qEnvironmentVariable("KELD_REFDB_STANDBY_DIR");
}
QString run(const QStringList& args, const QByteArray& input = {})
{
    const RefDbAgent::Result r = runScript(args, input, 60000);
    if (r.status != 0)
        qFatal("refdb %s failed: %s", qPrintable(args.join(u' ')), r.err.constData());
    return QString::fromUtf8(r.out).trimmed();
}
// What the functions below do, on the cluster in folder.
QString connectionOf(const QString& folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("connection.txt")));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("the cluster is not running (no %s)", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll()).trimmed();
}
QString psqlOn(const QString& folder, const QString& sql)
{
    return run({QStringLiteral("psql"), folder, QStringLiteral("-qAt"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql});
}
// Asks sql of the cluster in folder every 100 ms until it answers answer, for at most 30 s (the
// server may be starting or recovering meanwhile). False when it never did.
bool awaitAnswer(const QString& folder, const QString& sql, const QByteArray& answer)
{
    const QStringList ask{QStringLiteral("psql"), folder, QStringLiteral("-qAt"), QStringLiteral("-c"), sql};
    for (int i = 0; i < 300; ++i) {
        const RefDbAgent::Result r = runScript(ask, {}, 10000);
        if (r.status == 0 && r.out.trimmed() == answer)
            return true;
        QThread::msleep(100);
    }
    return false;
}
} // namespace

QString ConnectionString()
{
    return connectionOf(dir());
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
    return psqlOn(dir(), sql);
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
    awaitAnswer(dir(), QStringLiteral("SELECT 1"), "1");
}

namespace Standby {

QString ConnectionString()
{
    return connectionOf(standbyDir());
}

QString Psql(const QString& sql)
{
    return psqlOn(standbyDir(), sql);
}

void Stop()
{
    run({QStringLiteral("stop"), standbyDir()});
}

void Pause()
{
    run({QStringLiteral("pause"), standbyDir()});
}

void Start()
{
    run({QStringLiteral("resume"), standbyDir()});
}

bool AwaitCaughtUp()
{
    const QString written = RefDb::Psql(QStringLiteral("SELECT pg_current_wal_insert_lsn()"));
    return awaitAnswer(standbyDir(),
                       QStringLiteral("SELECT pg_last_wal_replay_lsn() >= '%1'::pg_lsn").arg(written), "t");
}

} // namespace Standby

ServerGuard::~ServerGuard()
{
    Start();
    AwaitServer();
}

} // namespace RefDb

} // namespace keld::test
