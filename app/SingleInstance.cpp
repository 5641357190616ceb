/*
 * Lets one copy of the program find out whether another runs and ask it to come forward. Acquire
 * decides who is first; the first copy then calls Listen, a later one AskFirstToRaise. Outside
 * Windows the lock file settles the first question and a socket in the same folder carries one
 * request line and one reply line. On Windows the mutex and the window title do this, so Listen
 * only stores the callback.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace keld {

namespace {
// The newline ends each message, so canReadLine can tell a whole one from a fragment.
const QByteArray kRaiseRequest = QByteArrayLiteral("RAISE\n");
const QByteArray kRaised = QByteArrayLiteral("RAISED\n");
const QByteArray kNoWindow = QByteArrayLiteral("NONE\n");
} // namespace

SingleInstance::SingleInstance(QString dir, QObject* parent) : QObject(parent), m_dir(std::move(dir))
{
    if (m_dir.isEmpty())
        m_dir = qEnvironmentVariable("KELD_INSTANCE_DIR", QDir::tempPath());
}

SingleInstance::~SingleInstance()
{
#ifdef Q_OS_WIN
    // Windows removes the mutex when its last handle closes, which frees the marker for the next
    // start.
    if (m_mutex)
        CloseHandle(static_cast<HANDLE>(m_mutex));
#endif
}

QString SingleInstance::LockPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("KELD.lock"));
}

QString SingleInstance::SocketPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("KELD.sock"));
}

bool SingleInstance::Acquire()
{
#ifdef Q_OS_WIN
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\KELD");
    // Read straight after CreateMutexW, before another call can overwrite it. An existing mutex
    // still yields a valid handle, so the handle alone does not tell the two cases apart.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (mutex) {
        ReleaseMutex(mutex);
        m_mutex = mutex; // kept open: its existence is the marker
    }
    return !existed;
#else
    QDir().mkpath(m_dir);
    m_lock = std::make_unique<QLockFile>(LockPath());
    m_lock->setStaleLockTime(0); // a lock whose process is gone is stale, however young
    // Zero means one try without waiting.
    if (m_lock->tryLock(0))
        return true;
    // Only a lock held by a live copy means another copy runs; a marker that cannot be written at
    // all (no folder, no right) must not keep the clerk out.
    const bool heldByAnother = m_lock->error() == QLockFile::LockFailedError;
    m_lock.reset();
    return !heldByAnother;
#endif
}

void SingleInstance::Listen(std::function<bool()> raise)
{
    m_raise = std::move(raise);
#ifndef Q_OS_WIN
    // The handler below reads m_raise when a request arrives, so a replaced callback takes effect
    // without a new server.
    if (m_server)
        return;
    // Listen belongs after a successful Acquire: called in a second copy, this would remove the
    // socket of the first.
    QLocalServer::removeServer(SocketPath()); // left by a copy that crashed; we hold the lock
    m_server = new QLocalServer(this);
    // Lets a copy started under another user account connect.
    m_server->setSocketOptions(QLocalServer::WorldAccessOption);
    m_server->listen(SocketPath());
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // The server would otherwise keep every finished socket until its own end.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // A request may arrive in pieces; the next readyRead tries again.
                if (!socket->canReadLine())
                    return;
                const QByteArray request = socket->readLine();
                const bool raised = request == kRaiseRequest && m_raise && m_raise();
                socket->write(raised ? kRaised : kNoWindow);
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
#endif
}

bool SingleInstance::AskFirstToRaise(int timeoutMs)
{
#ifdef Q_OS_WIN
    Q_UNUSED(timeoutMs);
    HWND window = FindWindowW(nullptr, L"CKELDApp");
    if (!window)
        return false;
    // With a modal dialog open this is the dialog, otherwise the window itself.
    HWND popup = GetLastActivePopup(window);
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(popup);
    return true;
#else
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    // The timeout counts for each wait separately, so the whole call can take several times
    // timeoutMs.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == kRaised;
#endif
}

} // namespace keld
