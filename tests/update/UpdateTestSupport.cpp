/*
 * Gives the update tests their key pairs, signatures, files and servers. Signing runs the minisign
 * program, and the served folder is filled with the same file helpers. One server is a child
 * process whose port is read from its first output line; the other is a thread that hands each
 * parsed request to a callback. Failures of the set-up mostly end the test program through qFatal,
 * so tests need not check for them.
 */
#include "UpdateTestSupport.h"

#include "update/UpdateProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <future>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

using namespace Qt::StringLiterals;

namespace keld::test {

QString DemoSecretKeyPath()
{
    return QStringLiteral(KELD_DEMO_KEY_DIR "/minisign.key");
}

QString DemoPublicKey()
{
    // A minisign public key file has a comment on its first line and the key on its second, hence
    // index 1. A missing file gives an empty key, not an error.
    const QList<QByteArray> lines = ReadFile(QStringLiteral(KELD_DEMO_KEY_DIR "/minisign.pub")).split('\n');
    return QString::fromLatin1(lines.value(1).trimmed());
}

namespace {
void runMinisign(const QStringList& args)
{
    QProcess p;
    p.start(u"minisign"_s, args);
    // With standard input closed, a prompt from minisign meets end of file and does not wait for
    // an answer.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("minisign %s failed: %s", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
}
} // namespace

KeyPair MakeKeyPair(const QString& dir)
{
    const QString pub = QDir(dir).filePath(u"other.pub"_s);
    const QString sec = QDir(dir).filePath(u"other.key"_s);
    // -W makes a key without a password, so signing with it later needs no prompt; -f replaces
    // files left from an earlier call.
    runMinisign({u"-G"_s, u"-f"_s, u"-W"_s, u"-p"_s, pub, u"-s"_s, sec});
    return {sec, QString::fromLatin1(ReadFile(pub).split('\n').value(1).trimmed())};
}

QByteArray Sign(const QString& path, const QByteArray& trustedComment, const QString& secretKey, bool legacy,
                const QString& output)
{
    const QString out = output.isEmpty() ? path + u".minisig"_s : output;
    QStringList args{u"-S"_s, u"-s"_s, secretKey, u"-t"_s, QString::fromUtf8(trustedComment),
                     u"-x"_s, out,     u"-m"_s,   path};
    if (legacy)
        args.prepend(u"-l"_s);
    runMinisign(args);
    return ReadFile(out);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened and an empty file both come back as empty bytes.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

UpdateServer::UpdateServer(const QStringList& options)
{
    m_process.setProgram(QStringLiteral(KELD_UPDATE_SERVER_PATH));
    m_process.setArguments(
        QStringList{u"--root"_s, m_root.path(), u"--listen"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s} +
        options);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that crashes must not leave the server behind.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process.start();
    if (!m_process.waitForStarted(10000))
        qFatal("the update server does not start");
    // The first line names the port it listens on.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(10000))
            qFatal("the update server does not say where it listens");
    // Takes what follows the last colon: a line ending in ":40123" gives 40123. Text that is no
    // number gives 0, which ends the program below.
    const QByteArray first = m_process.readLine().trimmed();
    m_port = quint16(first.mid(first.lastIndexOf(':') + 1).toUInt());
    if (!m_port)
        qFatal("unexpected first line from the update server: %s", first.constData());
}

UpdateServer::~UpdateServer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString UpdateServer::put(const QString& relative, const QByteArray& bytes, const QByteArray& trustedComment)
{
    const QString path = QDir(m_root.path()).filePath(relative);
    WriteFile(path, bytes);
    // Without a comment an existing signature file stays as it is, so replacing only the bytes
    // leaves a signature that no longer matches them.
    if (!trustedComment.isEmpty())
        Sign(path, trustedComment);
    return path;
}

QStringList UpdateServer::log()
{
    // A timeout of 0 collects what has already arrived without waiting. An unfinished line stays
    // in the process buffer for a later call, and m_log keeps all earlier lines.
    m_process.waitForReadyRead(0);
    while (m_process.canReadLine())
        m_log << QString::fromUtf8(m_process.readLine()).trimmed();
    return m_log;
}

ScriptedServer::ScriptedServer(Script script) : m_script(std::move(script))
{
    std::promise<quint16> listening;
    auto port = listening.get_future();
    // The server and its sockets are created on this thread because Qt sockets belong to the
    // thread that uses them. The constructor waits for the port, so port() is valid once it
    // returns.
    m_thread = std::thread([this, &listening] {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("the scripted server cannot listen");
        listening.set_value(server.serverPort());
        while (!m_stop) {
            // The short wait lets the loop notice m_stop. Connections are served one after
            // another, and one is counted even if its request never parses.
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            ++m_connections;
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QByteArray request;
            while (request.size() < keld::update::kHeaderSize && socket->waitForReadyRead(5000))
                request += socket->read(keld::update::kHeaderSize - request.size());
            const auto parsed = keld::update::ParseRequest(request);
            if (!parsed)
                continue;
            m_script(*socket, parsed->kind, parsed->version);
            socket->waitForBytesWritten(5000);
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(2000);
        }
    });
    m_port = port.get();
}

ScriptedServer::~ScriptedServer()
{
    // The join waits for a running script to return, so a script must not block forever.
    m_stop = true;
    m_thread.join();
}

quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace keld::test
