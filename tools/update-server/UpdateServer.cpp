#include "UpdateServer.h"

#include "update/UpdateProtocol.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRunnable>
#include <QTcpSocket>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {

constexpr int kRequestTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 30000;
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kMaxQueued = 1024 * 1024;

void logLine(const QString& line)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    std::fprintf(stdout, "%s %s\n", qUtf8Printable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)),
                 qUtf8Printable(line));
    std::fflush(stdout);
}

class Session : public QRunnable
{
public:
    Session(qintptr descriptor, QDir root) : m_descriptor(descriptor), m_root(std::move(root)) {}

    void run() override
    {
        QTcpSocket socket;
        if (!socket.setSocketDescriptor(m_descriptor))
            return;
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QElapsedTimer clock;
        clock.start();
        const QString peer = u"%1:%2"_s.arg(socket.peerAddress().toString()).arg(socket.peerPort());

        QByteArray request;
        while (request.size() < kHeaderSize && socket.waitForReadyRead(kRequestTimeoutMs))
            request += socket.read(kHeaderSize - request.size());
        const auto parsed = ParseRequest(request);
        if (!parsed) {
            logLine(u"%1 request=%2 bad-request"_s.arg(peer, QString::fromLatin1(request.toHex())));
            return;
        }

        const auto relative = ServedFile(parsed->kind, parsed->version);
        QFile file;
        quint32 size = 0;
        if (relative && QFileInfo(m_root.filePath(*relative)).isFile()) {
            file.setFileName(m_root.filePath(*relative));
            if (file.open(QIODevice::ReadOnly) && file.size() <= qint64(0xFFFFFFFFu))
                size = quint32(file.size());
        }

        socket.write(MakeAnswerHeader(size));
        qint64 sent = 0;
        bool ok = true;
        while (ok && sent < size) {
            const QByteArray chunk = file.read(std::min<qint64>(kChunk, size - sent));
            if (chunk.isEmpty()) {
                ok = false; // the file shrank under us: the client sees the connection close early
                break;
            }
            socket.write(chunk);
            sent += chunk.size();
            while (ok && socket.bytesToWrite() > kMaxQueued)
                ok = socket.waitForBytesWritten(kSendTimeoutMs);
        }
        while (ok && socket.bytesToWrite() > 0)
            ok = socket.waitForBytesWritten(kSendTimeoutMs);
        // The client closes the connection once it has the file.
        if (ok && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForDisconnected(kRequestTimeoutMs);
        socket.abort();

        const QString outcome = !ok ? u"failed"_s : size == 0 ? u"not-found"_s : u"ok"_s;
        logLine(u"%1 kind=%2 version=%3 file=%4 size=%5 sent=%6 ms=%7 %8"_s.arg(peer)
                    .arg(parsed->kind)
                    .arg(parsed->version)
                    .arg(relative ? *relative : u"-"_s)
                    .arg(size)
                    .arg(ok ? sent : sent - socket.bytesToWrite())
                    .arg(clock.elapsed())
                    .arg(outcome));
    }

private:
    qintptr m_descriptor;
    QDir m_root;
};

} // namespace

std::optional<QString> ServedFile(quint16 kind, quint16 version)
{
    switch (kind) {
    case kKindUpdater:
        return u"updater/Zrrn.exe"_s;
    case kKindUpdaterSignature:
        return u"updater/Zrrn.exe.minisig"_s;
    case kKindProgram:
        return u"program/%1"_s.arg(version);
    case kKindProgramSignature:
        return u"program/%1.minisig"_s.arg(version);
    default:
        return std::nullopt;
    }
}

UpdateServer::UpdateServer(QDir root, QObject* parent) : QTcpServer(parent), m_root(std::move(root))
{
    m_pool.setMaxThreadCount(32);
}

UpdateServer::~UpdateServer()
{
    close();
    m_pool.waitForDone();
}

void UpdateServer::incomingConnection(qintptr descriptor)
{
    m_pool.start(new Session(descriptor, m_root));
}

} // namespace keld::update
