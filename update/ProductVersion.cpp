/*
 * Reads the four-part product version out of an executable image, either a Windows PE or an ELF
 * file, and turns it into text or into the single number the updater works with. Both parsers take
 * plain bytes and go through one bounds-checked reader, so a truncated or inconsistent file ends
 * in an empty result instead of a read past its end. The path-based functions map the file, try PE
 * first and then ELF, and hand the result on to formatting or comparison. No state is kept between
 * calls.
 */
#include "update/ProductVersion.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {

// Bounds-checked little-endian reads from a file image.
class Image
{
public:
    explicit Image(QByteArrayView bytes) : m_b(bytes) {}
    bool has(quint64 at, quint64 size) const
    {
        // Subtracts instead of adding at and size, since a sum of two offsets taken from the file
        // could wrap around and pass.
        return at <= quint64(m_b.size()) && size <= quint64(m_b.size()) - at;
    }
    template <typename T> std::optional<T> get(quint64 at) const
    {
        if (!has(at, sizeof(T)))
            return std::nullopt;
        return qFromLittleEndian<T>(m_b.data() + at);
    }
    // Does no check of its own: the caller must have had has() confirm the same range first.
    QByteArrayView view(quint64 at, quint64 size) const { return m_b.sliced(qsizetype(at), qsizetype(size)); }
    qsizetype size() const { return m_b.size(); }

private:
    // Not owned, so the bytes must outlive this object.
    QByteArrayView m_b;
};

constexpr quint32 kRtVersion = 16;
constexpr quint32 kVsVersionInfo = 1;
constexpr quint32 kFixedSignature = 0xFEEF04BD;

struct Section
{
    quint32 va, vsize, raw, rawSize;
};

// Turns an address in the loaded image into a file offset. With va 0x1000, vsize 0x300, raw 0x400
// and rawSize 0x200, address 0x1100 gives 0x500, while 0x1250 is inside the section but has no
// bytes in the file and gives nothing.
std::optional<quint64> rvaToOffset(const std::vector<Section>& sections, quint32 rva)
{
    for (const Section& s : sections) {
        const quint64 extent = std::max(s.vsize, s.rawSize);
        if (rva >= s.va && rva - s.va < extent) {
            const quint64 delta = rva - s.va;
            if (delta >= s.rawSize)
                return std::nullopt; // lies in the zero-filled tail, not in the file
            return quint64(s.raw) + delta;
        }
    }
    return std::nullopt;
}

// One step down the resource tree: the entry with this ID (or the first entry when id is empty).
// Returns the raw OffsetToData of the entry.
std::optional<quint32> findEntry(const Image& img, quint64 dir, std::optional<quint32> id)
{
    const auto named = img.get<quint16>(dir + 12);
    const auto ids = img.get<quint16>(dir + 14);
    if (!named || !ids)
        return std::nullopt;
    // Entries with a string name come first, then those with an ID; both kinds are 8 bytes, so one
    // loop covers them.
    const quint32 count = quint32(*named) + *ids;
    for (quint32 i = 0; i < count; ++i) {
        const quint64 entry = dir + 16 + quint64(i) * 8;
        const auto name = img.get<quint32>(entry);
        const auto data = img.get<quint32>(entry + 4);
        if (!name || !data)
            return std::nullopt;
        // A set high bit marks a string name, which must not be taken for an ID. Without an id the
        // first entry wins, named or not.
        if (!id || (!(*name & 0x80000000u) && *name == *id))
            return *data;
    }
    return std::nullopt;
}

} // namespace

std::optional<ProductVersion> PeProductVersion(QByteArrayView file)
{
    const Image img(file);
    if (img.size() < 0x40 || file.first(2) != "MZ")
        return std::nullopt;
    const quint64 nt = *img.get<quint32>(0x3C);
    if (!img.has(nt, 24) || img.view(nt, 4) != QByteArrayView("PE\0\0", 4))
        return std::nullopt;
    // These reads need no check of their own, as the 24 bytes from nt were confirmed above.
    const quint16 sectionCount = *img.get<quint16>(nt + 6);
    const quint16 optionalSize = *img.get<quint16>(nt + 20);
    const quint64 opt = nt + 24;
    const auto magic = img.get<quint16>(opt);
    if (!magic)
        return std::nullopt;
    // The 64-bit optional header has wider fields, so its directory count lies 16 bytes further
    // on.
    quint64 dirCountAt = 0;
    if (*magic == 0x10b)
        dirCountAt = 92;
    else if (*magic == 0x20b)
        dirCountAt = 108;
    else
        return std::nullopt;
    const auto dirCount = img.get<quint32>(opt + dirCountAt);
    // The resource directory is the third entry, so at least three must be counted and must fit in
    // the optional header.
    if (!dirCount || *dirCount < 3 || dirCountAt + 4 + 3 * 8 > optionalSize)
        return std::nullopt;
    const auto rsrcRva = img.get<quint32>(opt + dirCountAt + 4 + 2 * 8);
    if (!rsrcRva || *rsrcRva == 0)
        return std::nullopt;

    std::vector<Section> sections;
    const quint64 table = opt + optionalSize;
    for (quint16 i = 0; i < sectionCount; ++i) {
        const quint64 s = table + quint64(i) * 40;
        if (!img.has(s, 40))
            return std::nullopt;
        // The header stores the virtual size before the address, hence the swapped offsets 12 and
        // 8 to match the order in Section.
        sections.push_back({*img.get<quint32>(s + 12), *img.get<quint32>(s + 8), *img.get<quint32>(s + 20),
                            *img.get<quint32>(s + 16)});
    }
    const auto root = rvaToOffset(sections, *rsrcRva);
    if (!root)
        return std::nullopt;

    // type RT_VERSION → name VS_VERSION_INFO → first language → data entry
    quint64 at = *root;
    const std::optional<quint32> path[] = {kRtVersion, kVsVersionInfo, std::nullopt};
    for (int level = 0; level < 3; ++level) {
        const auto data = findEntry(img, at, path[level]);
        const bool isDir = data && (*data & 0x80000000u);
        // The high bit marks a subdirectory: the first two levels must lead to one and the third
        // to a data entry. Any other shape is refused.
        if (!data || isDir != (level < 2))
            return std::nullopt;
        // Offsets in the tree count from the resource root, not from the directory that holds
        // them.
        at = *root + (*data & 0x7FFFFFFFu);
    }
    const auto dataRva = img.get<quint32>(at);
    const auto dataSize = img.get<quint32>(at + 4);
    if (!dataRva || !dataSize)
        return std::nullopt;
    // The data entry holds an image address, unlike the tree's offsets, so it goes through the
    // sections again.
    const auto block = rvaToOffset(sections, *dataRva);
    if (!block || !img.has(*block, *dataSize))
        return std::nullopt;

    // VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO", padding, VS_FIXEDFILEINFO
    const Image vi(img.view(*block, *dataSize));
    const auto length = vi.get<quint16>(0);
    const auto valueLength = vi.get<quint16>(2);
    if (!length || !valueLength || *length > vi.size() || *valueLength < 52)
        return std::nullopt;
    const QString key = u"VS_VERSION_INFO"_s;
    // Runs one step past the last character so that the terminating zero is compared too.
    for (qsizetype i = 0; i <= key.size(); ++i) {
        const auto c = vi.get<quint16>(6 + 2 * quint64(i));
        if (!c || *c != (i < key.size() ? key[i].unicode() : 0))
            return std::nullopt;
    }
    // Rounds up to a multiple of 4: 6 bytes of header and 16 characters of 2 bytes end at 38, so
    // the fixed part starts at 40.
    const quint64 fixed = (6 + 2 * quint64(key.size() + 1) + 3) & ~quint64(3);
    if (!vi.has(fixed, 52) || fixed + 52 > *length || *vi.get<quint32>(fixed) != kFixedSignature)
        return std::nullopt;
    // Offsets 16 and 20 hold the product version; the file version lies just before it. Each half
    // packs two parts, high word first, so 0x00020003 gives 2 and 3.
    const quint32 ms = *vi.get<quint32>(fixed + 16);
    const quint32 ls = *vi.get<quint32>(fixed + 20);
    return ProductVersion{quint16(ms >> 16), quint16(ms), quint16(ls >> 16), quint16(ls)};
}

namespace {

// Walks the notes in one range and returns the version from the first that matches in type, name
// and length. A note reaching past the range ends the walk with nothing.
std::optional<ProductVersion> scanNotes(const Image& img, quint64 at, quint64 size)
{
    if (!img.has(at, size))
        return std::nullopt;
    const quint64 end = at + size;
    while (at + 12 <= end) {
        const quint32 nameSize = *img.get<quint32>(at);
        const quint32 descSize = *img.get<quint32>(at + 4);
        const quint32 type = *img.get<quint32>(at + 8);
        const quint64 name = at + 12;
        // Name and description are each padded to 4 bytes: a name of 5 takes 8. The sums are
        // 64-bit, so sizes near the 32-bit limit cannot wrap.
        const quint64 desc = name + ((quint64(nameSize) + 3) & ~quint64(3));
        const quint64 next = desc + ((quint64(descSize) + 3) & ~quint64(3));
        if (next > end)
            return std::nullopt;
        if (type == kElfNoteType && nameSize == sizeof(kElfNoteName) &&
            img.view(name, nameSize) == QByteArrayView(kElfNoteName, sizeof(kElfNoteName)) && descSize >= 8) {
            return ProductVersion{*img.get<quint16>(desc), *img.get<quint16>(desc + 2),
                                  *img.get<quint16>(desc + 4), *img.get<quint16>(desc + 6)};
        }
        at = next;
    }
    return std::nullopt;
}

} // namespace

std::optional<ProductVersion> ElfProductVersion(QByteArrayView file)
{
    const Image img(file);
    // 52 and 64 bytes are the header sizes of the two ELF classes; once they are confirmed, the
    // header fields below can be read unchecked.
    if (img.size() < 52 ||
        file.first(4) != "\x7F"
                         "ELF" ||
        file[5] != 1) // little-endian only
        return std::nullopt;
    const bool is64 = file[4] == 2;
    if ((!is64 && file[4] != 1) || (is64 && img.size() < 64))
        return std::nullopt;
    constexpr quint32 kShtNote = 7;
    constexpr quint32 kPtNote = 4;

    const quint64 shoff = is64 ? *img.get<quint64>(0x28) : *img.get<quint32>(0x20);
    const quint16 shentsize = *img.get<quint16>(is64 ? 0x3A : 0x2E);
    const quint16 shnum = *img.get<quint16>(is64 ? 0x3C : 0x30);
    // With a section table present its answer is final; the program headers are consulted only
    // when there is none, as in a file stripped of its sections.
    if (shoff && shnum) {
        for (quint16 i = 0; i < shnum; ++i) {
            const quint64 sh = shoff + quint64(i) * shentsize;
            if (!img.has(sh, is64 ? 64 : 40))
                return std::nullopt;
            if (*img.get<quint32>(sh + 4) != kShtNote)
                continue;
            const quint64 off = is64 ? *img.get<quint64>(sh + 0x18) : *img.get<quint32>(sh + 0x10);
            const quint64 size = is64 ? *img.get<quint64>(sh + 0x20) : *img.get<quint32>(sh + 0x14);
            if (auto v = scanNotes(img, off, size))
                return v;
        }
        return std::nullopt;
    }
    const quint64 phoff = is64 ? *img.get<quint64>(0x20) : *img.get<quint32>(0x1C);
    const quint16 phentsize = *img.get<quint16>(is64 ? 0x36 : 0x2A);
    const quint16 phnum = *img.get<quint16>(is64 ? 0x38 : 0x2C);
    for (quint16 i = 0; i < phnum; ++i) {
        const quint64 ph = phoff + quint64(i) * phentsize;
        if (!img.has(ph, is64 ? 56 : 32))
            return std::nullopt;
        if (*img.get<quint32>(ph) != kPtNote)
            continue;
        const quint64 off = is64 ? *img.get<quint64>(ph + 8) : *img.get<quint32>(ph + 4);
        const quint64 size = is64 ? *img.get<quint64>(ph + 0x20) : *img.get<quint32>(ph + 0x10);
        if (auto v = scanNotes(img, off, size))
            return v;
    }
    return std::nullopt;
}

std::optional<ProductVersion> FileProductVersion(QByteArrayView file)
{
    // The two formats start with different magic bytes, so a PE file without a version simply
    // fails the ELF check as well.
    if (auto v = PeProductVersion(file))
        return v;
    return ElfProductVersion(file);
}

QString FormatProductVersion(const ProductVersion& v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

std::optional<ProductVersion> FileProductVersionAt(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return std::nullopt;
    // The mapping lasts only as long as f, which is enough because the version is returned by
    // value. Where mapping fails, the whole file is read instead.
    if (const uchar* mapped = f.map(0, f.size()))
        return FileProductVersion(QByteArrayView(reinterpret_cast<const char*>(mapped), f.size()));
    return FileProductVersion(f.readAll());
}

std::optional<QString> ReadProductVersion(const QString& path)
{
    const std::optional<ProductVersion> v = FileProductVersionAt(path);
    if (!v)
        return std::nullopt;
    return FormatProductVersion(*v);
}

std::optional<int> ProgramNumber(const ProductVersion& v)
{
    if (v[1] > 9 || v[2] > 9)
        return std::nullopt;
    const int number = v[0] * 100 + v[1] * 10 + v[2];
    if (number > 32767)
        return std::nullopt;
    return number;
}

// A file without a version agrees with any number, but one whose version has no program number
// agrees with none. A false result therefore means own is set, which the update dialog relies on
// when it formats it.
bool OwnVersionAgrees(const std::optional<ProductVersion>& own, int number)
{
    return !own || ProgramNumber(*own) == number;
}

bool OwnVersionAgrees(QByteArrayView file, int number)
{
    return OwnVersionAgrees(FileProductVersion(file), number);
}

} // namespace keld::update
