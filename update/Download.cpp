#include "update/Download.h"

#include "base/Message.h"
#include "update/BlockingSocket.h"
#include "update/Signature.h"
#include "update/UpdateMessages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {

constexpr qint64 kPumpEveryMs = 20;

// Connects, asks for one file and reads the answer header. Nothing when that failed; the only
// message is for a server that cannot be reached.
std::optional<quint32> ask(BlockingSocket& socket, const DownloadJob& job, quint16 kind)
{
    if (!socket.Connect(job.host, job.port)) {
        AppMessage(msg::ServerUnreachable());
        return std::nullopt;
    }
    socket.Send(MakeRequest(kind, job.version));
    // The whole header, however the network splits it.
    char header[kHeaderSize];
    if (!socket.ReceiveAll(header, kHeaderSize))
        return std::nullopt;
    return ParseAnswerHeader(QByteArrayView(header, kHeaderSize));
}

// The file's bytes into out in blocks of 1,024, moving the progress as the blocks arrive. Written
// blocks collect in a larger piece that goes to the file (and to the hash) in one call.
bool receiveContent(BlockingSocket& socket, quint32 size, QFileDevice& out, const DownloadHooks& hooks,
                    StreamingHash* hash)
{
    constexpr qsizetype kPiece = 64 * kBlockSize;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qsizetype filled = 0;
    auto flushPiece = [&] {
        if (filled == 0)
            return true;
        piece.truncate(filled);
        if (out.write(piece) != filled)
            return false;
        if (hash)
            hash->Feed(std::move(piece));
        piece = QByteArray(kPiece, Qt::Uninitialized);
        filled = 0;
        return true;
    };

    qint64 received = 0;
    qint64 remaining = size;
    QElapsedTimer sincePump;
    sincePump.start();
    while (remaining > 0) {
        const qint64 block = std::min<qint64>(remaining, kBlockSize);
        char* buffer = piece.data() + filled; // the block's 1,024 bytes
        qint64 got = 0;
        while (got < block) {
            const qint64 r = socket.Receive(buffer + got, block - got);
            if (r <= 0)
                return false; // closed early, failed or stalled: the block is not written
            got += r;
            received += r;
            if (got < block) {
                if (hooks.progress)
                    hooks.progress(ProgressPercent(received, size));
                QThread::yieldCurrentThread();
            }
        }
        filled += block; // the block is written
        if (filled + kBlockSize > kPiece && !flushPiece())
            return false;
        remaining -= block;
        if (hooks.blockWritten)
            hooks.blockWritten(block);
        if (hooks.pump && sincePump.elapsed() >= kPumpEveryMs) {
            hooks.pump();
            sincePump.restart();
        }
    }
    return flushPiece() && out.flush();
}

// Fetches the signature (the next kind) and checks the downloaded file against it. Returns the
// signature's text when it is good; shows why not otherwise.
std::optional<QByteArray> fetchAndCheckSignature(const DownloadJob& job, const QString& downloaded,
                                                 const std::optional<Blake2b512>& hash)
{
    BlockingSocket socket(job.stallMs, job.minRate, job.rateWindowMs);
    const auto size = ask(socket, job, SignatureKind(job.kind));
    if (!size)
        return std::nullopt;
    if (*size == 0) {
        AppMessage(msg::SignatureMissing());
        return std::nullopt;
    }
    if (*size > kMaxSignatureSize) {
        AppMessage(msg::SignatureInvalid());
        return std::nullopt;
    }
    QByteArray text(qsizetype(*size), Qt::Uninitialized);
    if (!socket.ReceiveAll(text.data(), text.size()))
        return std::nullopt;
    socket.Close();

    const auto key = ParsePublicKey(job.publicKey.toLatin1());
    const auto sig = ParseSignature(text);
    bool good = key && sig && sig->trustedComment == ExpectedComment(job.kind, job.version);
    if (good) {
        // A prehashed signature is checked against the hash taken while the file arrived.
        const Verdict verdict =
            hash && sig->prehashed ? VerifyHashed(*key, *sig, *hash) : VerifyFile(*key, *sig, downloaded);
        good = verdict == Verdict::Good;
    }
    if (!good) {
        AppMessage(msg::SignatureInvalid());
        return std::nullopt;
    }
    return text;
}

bool replace(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return !error;
}

} // namespace

QString SignaturePath(const QString& path)
{
    return path + u".minisig"_s;
}

QByteArray ExpectedComment(quint16 kind, int version)
{
    return TrustedComment(kind, version & 0xFFFF);
}

void RemoveWithSignature(const QString& path)
{
    QFile::remove(path);
    QFile::remove(SignaturePath(path));
}

bool DownloadFile(const DownloadJob& job, const DownloadHooks& hooks)
{
    QString downloaded;
    std::optional<Blake2b512> hash;
    {
        BlockingSocket socket(job.stallMs, job.minRate, job.rateWindowMs);
        const auto size = ask(socket, job, job.kind);
        if (!size)
            return false;
        if (*size == 0) {
            AppMessage(msg::FileNotFound());
            return false;
        }
        if (*size > kMaxFileSize)
            return false;

        QTemporaryFile temp(job.path + u".part-XXXXXX"_s);
        if (!temp.open()) {
            AppMessage(msg::CloseRunningPrograms());
            return false;
        }
        std::optional<StreamingHash> hasher;
        if (job.verify)
            hasher.emplace();
        if (!receiveContent(socket, *size, temp, hooks, hasher ? &*hasher : nullptr))
            return false; // the temporary file goes with `temp`
        if (hasher)
            hash = hasher->Finish();
        socket.Close();
        temp.close();
        temp.setAutoRemove(false);
        downloaded = temp.fileName();
    }
    // From here the temporary file is ours to remove.
    struct Cleanup
    {
        QString path;
        ~Cleanup()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{downloaded};

    std::optional<QByteArray> signature;
    if (job.verify) {
        signature = fetchAndCheckSignature(job, downloaded, hash);
        if (!signature)
            return false;
    }
    if (job.accept && !job.accept(downloaded))
        return false;
    if (signature) {
        QSaveFile kept(SignaturePath(job.path));
        if (!kept.open(QIODevice::WriteOnly) || kept.write(*signature) != signature->size() ||
            !kept.commit()) {
            AppMessage(msg::CloseRunningPrograms());
            return false;
        }
    }
    if (job.permissions)
        QFile::setPermissions(downloaded, job.permissions);
    if (!replace(downloaded, job.path)) {
        AppMessage(msg::CloseRunningPrograms());
        return false;
    }
    cleanup.path.clear();
    return true;
}

bool HasGoodSignature(const QString& path, const QString& publicKey, quint16 kind, int version)
{
    QFile file(SignaturePath(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSignatureSize)
        return false;
    const auto key = ParsePublicKey(publicKey.toLatin1());
    const auto sig = ParseSignature(file.readAll());
    return key && sig && sig->trustedComment == ExpectedComment(kind, version) &&
           VerifyFile(*key, *sig, path) == Verdict::Good;
}

} // namespace keld::update
