#pragma once
// What the tests share: a recorder for the boxes the user would see, a recorder for the clock,
// a fresh settings store per test and the reference database of this build tree.
#include "base/Clock.h"
#include "base/Message.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace keld::test {

// True in a Windows test program that runs under Wine (the Windows build's tests on Linux), where a
// few Windows services behave otherwise than on Windows itself.
bool UnderWine();

// Records every box instead of showing it. Questions take the queued answers in turn; a question
// with no answer left is answered No.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const QList<Message>& messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); }
    void queueAnswer(MessageAnswer answer) { m_answers.append(answer); }

private:
    QList<Message> m_messages;
    QList<MessageAnswer> m_answers;
    MessageHandler m_previous;
};

class ClockRecorder final : public IClock
{
public:
    bool SetLocalTime(const QDateTime& local) override
    {
        times.append(local);
        return true;
    }
    QList<QDateTime> times;
};

// A settings store of its own for the lifetime of the object: a temporary folder, and on Windows
// the registry key of this test program, emptied when the object is made and when it goes.
class FreshSettings
{
public:
    FreshSettings();
    ~FreshSettings();
    QString path() const { return m_dir.path(); }
    // Everything stored so far, concatenated (for checks that nothing secret is stored).
    QByteArray allFileContents() const;

private:
    QTemporaryDir m_dir;
};

// The reference database started by the test fixture of this build tree.
namespace RefDb {
// The connection string of the running reference database.
QString ConnectionString();
// Points the current settings store at the reference database.
void UseInSettings();
// Recreates the database from its template (a fresh database for every test); the next call
// replaces a pooled connection the reset ended.
void Reset();
// Runs SQL as the superuser; returns psql's unaligned, tuples-only output.
QString Psql(const QString& sql);
// Stops the server, freezes it (it takes connections and data but answers nothing, like a hung
// host), or brings it back from either (for tests of an unreachable or hanging database).
void Stop();
void Pause();
void Start();
// Waits (at most 30 s) until the server takes queries again (after a start it may be recovering).
void AwaitServer();

// The streaming hot standby of the reference database that the standby fixture started
// (KELD_REFDB_STANDBY_DIR), for the tests of a read server.
namespace Standby {
QString ConnectionString();
// Runs SQL as the superuser on the standby (pg_wal_replay_pause(), _resume()).
QString Psql(const QString& sql);
void Stop();
void Pause(); // the server frozen, as RefDb::Pause
void Start(); // from either
// Waits (at most 30 s) until the standby has replayed everything the primary wrote so far.
bool AwaitCaughtUp();
} // namespace Standby

// Brings the server back, taking queries, when it goes out of scope, whichever way the case that
// stopped or froze it ends: a failed check leaves the case early, and the next case needs the
// server for its fresh database. Make one before the fault.
class ServerGuard
{
public:
    ServerGuard() = default;
    ~ServerGuard();
    ServerGuard(const ServerGuard&) = delete;
    ServerGuard& operator=(const ServerGuard&) = delete;
};
} // namespace RefDb

} // namespace keld::test
