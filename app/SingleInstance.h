#pragma once
// One copy of the client per machine. Windows: the named mutex "Global\KELD" and the window titled
// "CKELDApp". Elsewhere: a machine-wide lock file, and a local socket through which a second copy
// asks the first to restore and raise its main window (or learns that there is none yet).
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace keld {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // dir: where the lock and the socket live; empty means KELD_INSTANCE_DIR or the temp folder.
    explicit SingleInstance(QString dir = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the marker. False when another copy already holds it.
    bool Acquire();

    // The first copy: answers raise requests with `raise`, which returns whether a window titled
    // "CKELDApp" was found and brought to the front. Listening again only replaces `raise`.
    void Listen(std::function<bool()> raise);

    // The second copy: asks the first copy to raise its window. True when it did.
    bool AskFirstToRaise(int timeoutMs = 2000);

    QString LockPath() const;
    QString SocketPath() const;

private:
    QString m_dir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<bool()> m_raise;
#ifdef Q_OS_WIN
    void* m_mutex = nullptr;
#endif
};

} // namespace keld
