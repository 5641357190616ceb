#pragma once
// The product version a program file carries, read without loading it, on any operating system.
//
// Windows programs (PE files): the product version of the fixed information in the version
// resource (type 16, name 1, the first language), as Windows' own version query reports it.
//
// Linux programs (ELF files) carry it in a note section ".note.keld.version": note name "KELD",
// note type 1, description four little-endian 16-bit numbers (major, minor, patch, build). The note
// is found through the section headers, or through the PT_NOTE segments of a file without them.
#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>

namespace keld::update {

using ProductVersion = std::array<quint16, 4>;

inline constexpr char kElfNoteName[] = "KELD";
inline constexpr quint32 kElfNoteType = 1;

std::optional<ProductVersion> PeProductVersion(QByteArrayView file);
std::optional<ProductVersion> ElfProductVersion(QByteArrayView file);

// The product version of a PE or an ELF file image; nothing when it is neither or carries none.
std::optional<ProductVersion> FileProductVersion(QByteArrayView file);

// The same of the file at path; nothing when the file is missing, too.
std::optional<ProductVersion> FileProductVersionAt(const QString& path);

// "%u.%u.%u.%u"
QString FormatProductVersion(const ProductVersion& v);

// The formatted product version of the file at path (PE or ELF); nothing when the file is missing,
// is neither kind or carries no version.
std::optional<QString> ReadProductVersion(const QString& path);

// The program version number that a product version a.b.c.d stands for, as the database names
// versions: a * 100 + b * 10 + c (1.0.7.0 is 107); the fourth number is the build's own. Nothing when
// b or c has more than one digit or the number does not fit the database's 16-bit column.
std::optional<int> ProgramNumber(const ProductVersion& v);

// Whether a program file's own version agrees with the version number it is installed as: true
// when the file carries no version (a file without a version resource or note), else when its
// product version stands for exactly that number. own: the version the file carries, as read.
bool OwnVersionAgrees(const std::optional<ProductVersion>& own, int number);
bool OwnVersionAgrees(QByteArrayView file, int number);

} // namespace keld::update
