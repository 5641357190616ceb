#pragma once
// The update protocol's fixed byte layouts and the hand-off file, as pure functions.
//
// One TCP connection per file. The client sends an 8-byte request and reads an 8-byte answer header
// followed by exactly the announced number of bytes. All numbers are little-endian.
//   request: FE FA | 35 08 | kind (2) | version (2)
//   answer:  FE FA | 35 08 | size (4, unsigned; 0 = no such file)
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace keld::update {

inline constexpr quint16 kMagic = 0xFAFE;
inline constexpr quint16 kMagic2 = 0x0835; // 2101
inline constexpr int kHeaderSize = 8;
inline constexpr quint16 kDefaultPort = 8805;
inline constexpr int kBlockSize = 1024;
// Announced sizes above this are refused before anything is written.
inline constexpr quint32 kMaxFileSize = 256u * 1024u * 1024u;

// File kinds. A file's detached signature travels as the file's kind + 1.
inline constexpr quint16 kKindUpdater = 2200;
inline constexpr quint16 kKindUpdaterSignature = 2201;
inline constexpr quint16 kKindProgram = 2223;
inline constexpr quint16 kKindProgramSignature = 2224;
constexpr quint16 SignatureKind(quint16 kind)
{
    return static_cast<quint16>(kind + 1);
}

struct Request
{
    quint16 kind = 0;
    quint16 version = 0;
    friend bool operator==(const Request&, const Request&) = default;
};

// The version field carries the low 16 bits of the requested version.
QByteArray MakeRequest(quint16 kind, int version);
// Empty unless the bytes are exactly one request with both signature words.
std::optional<Request> ParseRequest(QByteArrayView bytes);

QByteArray MakeAnswerHeader(quint32 size);
// Empty unless the bytes are exactly one header with both signature words.
std::optional<quint32> ParseAnswerHeader(QByteArrayView bytes);

// The progress bar position after `received` of `size` bytes: received × 100 ÷ size, rounded down.
int ProgressPercent(qint64 received, qint64 size);

// Where the new program file goes: the running program's path without its last character
// (C:\Shop\Client.exe → C:\Shop\Client.ex).
QString DownloadTargetPath(const QString& programPath);

// "zrup.ini": the path's characters as UTF-16LE; no byte-order mark, terminator or line end.
QByteArray HandOffContent(const QString& path);
// The path from "zrup.ini"; nothing for an odd number of bytes.
std::optional<QString> ParseHandOff(QByteArrayView bytes);

} // namespace keld::update
