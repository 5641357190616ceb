/*
 * Converts between the update protocol's values and their little-endian bytes, and does the same
 * for the hand-off file's path. The Make functions fill buffers that the Parse functions read
 * back, and a wrong length or magic word yields nothing instead of a partial result.
 */
#include "update/UpdateProtocol.h"

#include <QtEndian>

namespace keld::update {

namespace {
// Does no bounds check: callers test the length first, so that at + 2 stays within b.
quint16 word(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.data() + at);
}
void putWord(char* at, quint16 v)
{
    qToLittleEndian(v, at);
}
} // namespace

QByteArray MakeRequest(quint16 kind, int version)
{
    QByteArray out(kHeaderSize, Qt::Uninitialized);
    putWord(out.data(), kMagic);
    putWord(out.data() + 2, kMagic2);
    putWord(out.data() + 4, kind);
    // Higher bits are dropped: 65643 is sent as 107.
    putWord(out.data() + 6, static_cast<quint16>(version & 0xFFFF));
    return out;
}

std::optional<Request> ParseRequest(QByteArrayView bytes)
{
    if (bytes.size() != kHeaderSize || word(bytes, 0) != kMagic || word(bytes, 2) != kMagic2)
        return std::nullopt;
    return Request{word(bytes, 4), word(bytes, 6)};
}

QByteArray MakeAnswerHeader(quint32 size)
{
    QByteArray out(kHeaderSize, Qt::Uninitialized);
    putWord(out.data(), kMagic);
    putWord(out.data() + 2, kMagic2);
    qToLittleEndian(size, out.data() + 4);
    return out;
}

std::optional<quint32> ParseAnswerHeader(QByteArrayView bytes)
{
    if (bytes.size() != kHeaderSize || word(bytes, 0) != kMagic || word(bytes, 2) != kMagic2)
        return std::nullopt;
    // Any 32-bit size is returned, including 0 and sizes above kMaxFileSize; judging it is up to
    // the caller.
    return qFromLittleEndian<quint32>(bytes.data() + 4);
}

int ProgressPercent(qint64 received, qint64 size)
{
    if (size <= 0)
        return 0;
    // Multiplying first keeps the fraction: 1000 of 3000 gives 100000 / 3000 = 33, where dividing
    // first would give 0.
    return static_cast<int>(received * 100 / size);
}

QString DownloadTargetPath(const QString& programPath)
{
    return programPath.left(programPath.size() - 1);
}

QByteArray HandOffContent(const QString& path)
{
    QByteArray out(path.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < path.size(); ++i)
        qToLittleEndian(path[i].unicode(), out.data() + 2 * i);
    return out;
}

std::optional<QString> ParseHandOff(QByteArrayView bytes)
{
    // Each UTF-16 unit takes two bytes, so an odd count means a cut-off character.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString out(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(word(bytes, 2 * i));
    return out;
}

} // namespace keld::update
