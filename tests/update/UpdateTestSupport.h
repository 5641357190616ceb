#pragma once
// What the update tests share: signing with minisign, the update server tool on loopback and a
// scripted server that misbehaves on purpose.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QTcpSocket;

namespace keld::test {

// The demo key pair of the repository (demo only).
QString DemoSecretKeyPath();
QString DemoPublicKey();

// A key pair of its own, made with minisign in a temporary folder.
struct KeyPair
{
    QString secretKeyPath;
    QString publicKey;
};
KeyPair MakeKeyPair(const QString& dir);

// Signs the file at path with minisign and returns the signature text (also left at path.minisig
// unless another output is given).
QByteArray Sign(const QString& path, const QByteArray& trustedComment,
                const QString& secretKey = DemoSecretKeyPath(), bool legacy = false,
                const QString& output = {});

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// The update server tool, serving a folder of its own, on a free loopback port; options are added
// to its command line.
class UpdateServer
{
public:
    explicit UpdateServer(const QStringList& options = {});
    ~UpdateServer();
    QString root() const { return m_root.path(); }
    quint16 port() const { return m_port; }
    // Places a file into the served folder (relative path) and, when comment is given, its signature.
    QString put(const QString& relative, const QByteArray& bytes, const QByteArray& trustedComment = {});
    // The log lines written so far.
    QStringList log();

private:
    QTemporaryDir m_root;
    QProcess m_process;
    quint16 m_port = 0;
    QStringList m_log;
};

// A loopback server on its own thread that answers each connection with a script: the script gets
// the connected socket with the 8-byte request already read (blocking calls are fine there).
class ScriptedServer
{
public:
    using Script = std::function<void(QTcpSocket& socket, quint16 kind, quint16 version)>;
    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    quint16 port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    Script m_script;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    quint16 m_port = 0;
    std::thread m_thread;
};

// A port on loopback where nothing listens.
quint16 ClosedPort();

} // namespace keld::test
