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

// "%u.%u.%u.%u"
QString FormatProductVersion(const ProductVersion& v);

// The formatted product version of the file at path (PE or ELF); nothing when the file is missing,
// is neither kind or carries no version.
std::optional<QString> ReadProductVersion(const QString& path);

} // namespace keld::update
