#pragma once
// One download over the update protocol: the file goes to a temporary file beside its destination
// and takes the destination's name only when it is complete and (unless checking is off) its
// signature, fetched as the next kind, is good. The signature is kept beside it as "<path>.minisig"
// so whoever runs the file later can check it again.
#include "update/UpdateProtocol.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>

namespace keld::update {

struct DownloadJob
{
    QString host;
    quint16 port = kDefaultPort;
    quint16 kind = 0;
    int version = 0;
    QString path;
    bool verify = true;
    QString publicKey; // base64 minisign public key
    int stallMs = 30000;
    // After the first window, the bytes of the last window must average this rate; a trickle
    // below it fails the download as a stall does.
    qint64 minRate = 4096; // bytes a second
    int rateWindowMs = 30000;
    // The file's permissions when it takes its name; none: as created (owner read and write).
    QFileDevice::Permissions permissions;
    // A last look at the complete (and, with checking on, verified) file before it takes its name;
    // false, after its own message, drops it.
    std::function<bool(const QString& downloaded)> accept;
};

struct DownloadHooks
{
    // The progress position, set when a block arrives in more than one piece.
    std::function<void(int percent)> progress;
    // Called between blocks, at most every 20 ms, so the window keeps painting. (Waiting for the
    // server runs an event loop of its own.)
    std::function<void()> pump;
    // Each block after it was written.
    std::function<void(qint64 bytes)> blockWritten;
};

// The signature of the file at path, as kept beside it, and the most it may hold.
QString SignaturePath(const QString& path);
inline constexpr qint64 kMaxSignatureSize = 16 * 1024;
// The trusted comment a file of kind fetched for version is signed with: the version as the
// request carries it.
QByteArray ExpectedComment(quint16 kind, int version);
// Removes the file at path and the signature kept beside it.
void RemoveWithSignature(const QString& path);

// Shows the download's own messages and returns whether the file took its name.
bool DownloadFile(const DownloadJob& job, const DownloadHooks& hooks = {});

// Whether the file at path carries a good signature, kept beside it, for this kind and version.
bool HasGoodSignature(const QString& path, const QString& publicKey, quint16 kind, int version);

} // namespace keld::update
