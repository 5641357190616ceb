// The product version of program files: PE version resources and the ELF note, read on any system.
#include "update/ProductVersion.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace keld::update;
using namespace Qt::StringLiterals;

namespace {

// Grows the buffer with zeros up to the end of the field, so the builders can write fields at
// their format offsets in any order and leave out those that are zero. The bytes are little-endian
// on any host.
void put16(QByteArray& b, qsizetype at, quint16 v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, '\0');
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, qsizetype at, quint32 v)
{
    if (b.size() < at + 4)
        b.resize(at + 4, '\0');
    qToLittleEndian(v, b.data() + at);
}
void put64(QByteArray& b, qsizetype at, quint64 v)
{
    if (b.size() < at + 8)
        b.resize(at + 8, '\0');
    qToLittleEndian(v, b.data() + at);
}

// A small PE file, built the way a linker lays one out: DOS header, NT headers, one ".rsrc" section
// holding the resource tree type → name → language → data entry → VS_VERSIONINFO.
struct PeLayout
{
    // Selects the 64-bit optional header, in which the data directories start at 112 instead of
    // 96. The defaults here describe a readable file; the rows of pe_data() change what they test.
    bool pe32plus = false;
    bool withResources = true;
    quint32 resourceType = 16; // RT_VERSION
    quint32 resourceName = 1;  // VS_VERSION_INFO
    bool namedEntryFirst = false;
    quint32 fixedSignature = 0xFEEF04BD;
    // Differs from the product version in all four parts, so reading the wrong pair of fields
    // shows.
    ProductVersion fileVersion{9, 8, 7, 6};
    ProductVersion productVersion{1, 0, 0, 3};
};

QByteArray versionInfo(const PeLayout& s)
{
    QByteArray vi;
    put16(vi, 2, 52); // wValueLength
    put16(vi, 4, 0);  // binary
    const QString key = u"VS_VERSION_INFO"_s;
    for (qsizetype i = 0; i < key.size(); ++i)
        put16(vi, 6 + 2 * i, key[i].unicode());
    put16(vi, 6 + 2 * key.size(), 0);
    // The three leading fields take 6 bytes, the 15 letters of the key 30 and its terminator 2.
    // That makes 38, and the fixed part starts at the next multiple of four.
    const qsizetype fixed = 40;
    put32(vi, fixed, s.fixedSignature);
    put32(vi, fixed + 4, 0x10000);
    // A version fills two 32-bit words, the earlier part in the high half: {1, 0, 0, 3} becomes
    // 0x00010000 and 0x00000003. The product version follows 8 bytes after the file version.
    put32(vi, fixed + 8, quint32(s.fileVersion[0]) << 16 | s.fileVersion[1]);
    put32(vi, fixed + 12, quint32(s.fileVersion[2]) << 16 | s.fileVersion[3]);
    put32(vi, fixed + 16, quint32(s.productVersion[0]) << 16 | s.productVersion[1]);
    put32(vi, fixed + 20, quint32(s.productVersion[2]) << 16 | s.productVersion[3]);
    // The last field is zero; writing it brings the fixed part to the 52 bytes announced in
    // wValueLength.
    put32(vi, fixed + 48, 0);
    // Written last because the length is known only now: 40 + 52 = 92.
    put16(vi, 0, quint16(vi.size()));
    return vi;
}

// Offsets inside the tree count from the start of the section, and a set high bit marks a
// subdirectory. Without the named entry the root lies at 0, the name directory at 24, the language
// directory at 48, the data entry at 72 and the data at 88; the named entry moves all but the root
// by 8.
QByteArray resourceSection(const PeLayout& s, quint32 sectionRva)
{
    QByteArray r;
    // level 0: optionally a named entry (ignored by the reader), then the type
    const quint16 named = s.namedEntryFirst ? 1 : 0;
    // A directory header takes 16 bytes, with the count of named entries at 12 and of numbered
    // ones at 14. Named entries come first in the list, so a reader has to step over them to reach
    // the type.
    put16(r, 12, named);
    put16(r, 14, 1);
    qsizetype entry = 16;
    const qsizetype nameDir = 16 + 8 * (named + 1);
    if (named) {
        put32(r, entry, 0x80000000u | 0x200); // a name string somewhere; its subtree is never followed
        put32(r, entry + 4, 0x80000000u | quint32(nameDir));
        entry += 8;
    }
    put32(r, entry, s.resourceType);
    put32(r, entry + 4, 0x80000000u | quint32(nameDir));
    // level 1: the name
    const qsizetype langDir = nameDir + 24;
    put16(r, nameDir + 14, 1);
    put32(r, nameDir + 16, s.resourceName);
    put32(r, nameDir + 20, 0x80000000u | quint32(langDir));
    // level 2: the language (Korean)
    const qsizetype dataEntry = langDir + 24;
    put16(r, langDir + 14, 1);
    put32(r, langDir + 16, 0x412);
    // The high bit is clear here: the offset leads to a data entry, where the tree ends.
    put32(r, langDir + 20, quint32(dataEntry));
    // the data entry and the data
    const QByteArray vi = versionInfo(s);
    const qsizetype data = dataEntry + 16;
    // Unlike the offsets above, this is an address in the loaded image: 0x1000 + 88 = 0x1058. A
    // reader has to map it back through the section header, to 0x258 in the file.
    put32(r, dataEntry, sectionRva + quint32(data));
    put32(r, dataEntry + 4, quint32(vi.size()));
    r.resize(data);
    r += vi;
    return r;
}

QByteArray makePe(const PeLayout& s)
{
    constexpr quint32 kSectionRva = 0x1000;
    constexpr qsizetype kSectionFile = 0x200;
    QByteArray pe(0x40, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    put32(pe, 0x3C, 0x40);
    // The explicit length keeps the two zero bytes, at which a plain string literal would end.
    pe += QByteArray("PE\0\0", 4);
    const qsizetype coff = 0x44;
    const quint16 optSize = s.pe32plus ? 240 : 224;
    put16(pe, coff, s.pe32plus ? 0x8664 : 0x14c);
    put16(pe, coff + 2, s.withResources ? 1 : 0);
    put16(pe, coff + 16, optSize);
    put16(pe, coff + 18, 0x0102);
    const qsizetype opt = coff + 20;
    put16(pe, opt, s.pe32plus ? 0x20b : 0x10b);
    // The optional header starts at 0x58, so the directories start at 0xB8, or at 0xC8 in PE32+.
    // The field just before them holds their number, 16.
    const qsizetype dirs = opt + (s.pe32plus ? 112 : 96);
    put32(pe, dirs - 4, 16);
    pe.resize(opt + optSize, '\0');
    // The section count and directory entry 2 stay zero, as in a program without resources.
    if (!s.withResources)
        return pe;
    const QByteArray rsrc = resourceSection(s, kSectionRva);
    // Directory entry 2 is the resource table; an entry is an address and a size, 8 bytes
    // together.
    put32(pe, dirs + 2 * 8, kSectionRva);
    put32(pe, dirs + 2 * 8 + 4, quint32(rsrc.size()));
    const qsizetype sec = opt + optSize;
    pe.replace(sec, 8, QByteArray(".rsrc\0\0\0", 8));
    put32(pe, sec + 8, quint32(rsrc.size()));
    put32(pe, sec + 12, kSectionRva);
    // The size in the file, to which the section is padded below. The unpadded size stands at
    // offset 8.
    put32(pe, sec + 16, 0x200);
    put32(pe, sec + 20, kSectionFile);
    pe.resize(kSectionFile, '\0');
    pe += rsrc;
    pe.resize(kSectionFile + 0x200, '\0');
    return pe;
}

// A small ELF64 file with the version note, found through a section header or, without section
// headers, through a PT_NOTE program header.
QByteArray makeElf(ProductVersion v, bool sectionHeaders, const QByteArray& noteName = "KELD",
                   quint32 type = 1)
{
    QByteArray elf(64, '\0');
    // The literal is split because E is a hex digit: in one piece, the escape would run on into
    // it.
    elf.replace(0, 4,
                "\x7F"
                "ELF");
    elf[4] = 2; // 64-bit
    elf[5] = 1; // little-endian
    elf[6] = 1;
    put16(elf, 16, 2);    // executable
    put16(elf, 18, 0x3E); // x86-64
    // An unrelated note first (as a build ID would be), then ours.
    QByteArray notes;
    // The 3-byte content is padded to 4, so this note takes 12 + 4 + 4 = 20 bytes. A reader that
    // does not round up would look for the next note at 19 and miss it.
    put32(notes, 0, 4);
    put32(notes, 4, 3);
    put32(notes, 8, 3);
    notes += QByteArray("GNU\0", 4) + QByteArray("abc\0", 4);
    const qsizetype ours = notes.size();
    // The name size counts the terminator but not the padding: "KELD" gives 5, while the name
    // takes up 8 bytes. With the 8 bytes of version parts, all notes together come to 48.
    put32(notes, ours, quint32(noteName.size() + 1));
    put32(notes, ours + 4, 8);
    put32(notes, ours + 8, type);
    QByteArray name = noteName + '\0';
    name.resize((name.size() + 3) & ~3, '\0');
    notes += name;
    const qsizetype desc = notes.size();
    for (int i = 0; i < 4; ++i)
        put16(notes, desc + 2 * i, v[i]);
    // The notes follow the 64-byte file header and the single 56-byte program header, at 120.
    const qsizetype notesAt = 64 + 56;
    // one program header
    put64(elf, 0x20, 64);
    put16(elf, 0x36, 56);
    put16(elf, 0x38, 1);
    // The program header is written in both variants; sectionHeaders decides only whether a
    // section table is added.
    put32(elf, 64, 4); // PT_NOTE
    put64(elf, 64 + 8, notesAt);
    put64(elf, 64 + 0x20, quint64(notes.size()));
    elf.resize(notesAt, '\0');
    elf += notes;
    if (sectionHeaders) {
        // For "KELD" the table starts at 120 + 48 = 168. Entry 0 stays zero, as ELF reserves it,
        // so the note section is entry 1.
        const qsizetype sh = elf.size();
        put64(elf, 0x28, quint64(sh));
        put16(elf, 0x3A, 64);
        put16(elf, 0x3C, 2);
        elf.resize(sh + 128, '\0');
        put32(elf, sh + 64 + 4, 7); // SHT_NOTE
        put64(elf, sh + 64 + 0x18, notesAt);
        put64(elf, sh + 64 + 0x20, quint64(notes.size()));
    }
    return elf;
}

} // namespace

class TestProductVersion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pe_data();
    void pe();
    void elf_data();
    void elf();
    void fromFile();
    void programNumber_data();
    void programNumber();
#ifdef Q_OS_WIN
    void clientAsWindowsReadsIt();
#endif
};

void TestProductVersion::pe_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("version");
    PeLayout s;
    QTest::newRow("product version, not file version") << makePe(s) << u"1.0.0.3"_s;
    s.pe32plus = true;
    // 65535 and 300 do not fit in a signed 16-bit part and in one byte respectively, so a reader
    // that narrows the parts shows here.
    s.productVersion = {65535, 1, 2, 300};
    QTest::newRow("PE32+, full 16-bit parts") << makePe(s) << u"65535.1.2.300"_s;
    s = {};
    s.namedEntryFirst = true;
    QTest::newRow("named type entry skipped") << makePe(s) << u"1.0.0.3"_s;
    s = {};
    s.withResources = false;
    QTest::newRow("no resources") << makePe(s) << QString();
    s = {};
    s.resourceType = 3; // icons only
    QTest::newRow("resources without a version") << makePe(s) << QString();
    s = {};
    s.resourceName = 2;
    QTest::newRow("version resource not named 1") << makePe(s) << QString();
    s = {};
    s.fixedSignature = 0;
    QTest::newRow("fixed information without its signature") << makePe(s) << QString();
    // The version data starts at 0x258, so the cut at 0x260 leaves 8 of its 92 bytes, while the
    // headers still announce all of it.
    QTest::newRow("cut inside the version data") << makePe({}).left(0x200 + 0x60) << QString();
    // 0x70 lies inside the optional header, which starts at 0x58, and before the data directories
    // at 0xB8.
    QTest::newRow("cut inside the headers") << makePe({}).left(0x70) << QString();
    QByteArray wild = makePe({});
    // So close to the 32-bit signed limit that adding a header's length can overflow: 0x7FFFFFF0 +
    // 0x18 is already 0x80000008.
    put32(wild, 0x3C, 0x7FFFFFF0);
    QTest::newRow("header offset beyond the file") << wild << QString();
    QTest::newRow("MZ only") << QByteArray("MZ") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestProductVersion::pe()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, version);
    // No version becomes an empty string, so one column serves both outcomes.
    const auto v = PeProductVersion(file);
    QCOMPARE(v ? FormatProductVersion(*v) : QString(), version);
    // The other format's reader has to refuse every row, including the cut and empty ones.
    QVERIFY(!ElfProductVersion(file));
}

void TestProductVersion::elf_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("version");
    QTest::newRow("note section") << makeElf({1, 0, 0, 3}, true) << u"1.0.0.3"_s;
    QTest::newRow("stripped of section headers") << makeElf({2, 5, 0, 17}, false) << u"2.5.0.17"_s;
    // As long as the right name, so the sizes match and only comparing the letters can tell the
    // notes apart.
    QTest::newRow("another owner's note") << makeElf({1, 0, 0, 3}, true, "KELX") << QString();
    QTest::newRow("another note type") << makeElf({1, 0, 0, 3}, true, "KELD", 2) << QString();
    // Keeps 140 bytes, the headers and the 20-byte unrelated note, while the program header still
    // announces 48 bytes of notes.
    QTest::newRow("cut inside the note") << makeElf({1, 0, 0, 3}, false).left(64 + 56 + 20) << QString();
    QByteArray bigEndian = makeElf({1, 0, 0, 3}, true);
    // Byte 5 declares the byte order. The fields stay little-endian, so the declaration alone has
    // to make the reader refuse the file.
    bigEndian[5] = 2;
    QTest::newRow("big-endian") << bigEndian << QString();
}

void TestProductVersion::elf()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, version);
    const auto v = ElfProductVersion(file);
    QCOMPARE(v ? FormatProductVersion(*v) : QString(), version);
    QVERIFY(!PeProductVersion(file));
}

void TestProductVersion::fromFile()
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(u"Zrrn.exe"_s, makePe({}));
    write(u"updater"_s, makeElf({1, 0, 0, 4}, true));
    write(u"empty"_s, {});
    QCOMPARE(ReadProductVersion(dir.filePath(u"Zrrn.exe"_s)), std::optional<QString>(u"1.0.0.3"_s));
    QCOMPARE(ReadProductVersion(dir.filePath(u"updater"_s)), std::optional<QString>(u"1.0.0.4"_s));
    QCOMPARE(ReadProductVersion(dir.filePath(u"empty"_s)), std::nullopt);
    QCOMPARE(ReadProductVersion(dir.filePath(u"missing"_s)), std::nullopt);
    // This test program carries no version (an ELF file without the note, a PE file without the
    // resource).
    QCOMPARE(ReadProductVersion(QCoreApplication::applicationFilePath()), std::nullopt);
#ifdef KELD_UPDATER_PATH
    // The project's own updater and client carry the versions they were built with.
    QCOMPARE(ReadProductVersion(QStringLiteral(KELD_UPDATER_PATH)),
             std::optional<QString>(QStringLiteral(KELD_UPDATER_VERSION)));
    QCOMPARE(ReadProductVersion(QStringLiteral(KELD_CLIENT_PATH)),
             std::optional<QString>(QStringLiteral(KELD_CLIENT_VERSION)));
#endif
}

void TestProductVersion::programNumber_data()
{
    // Whether a program file may be installed as version 107, by what it carries of its own.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("agrees");
    QTest::newRow("ELF 1.0.7.0") << makeElf({1, 0, 7, 0}, true) << true;
    QTest::newRow("PE 1.0.7.12: the build number is the build's")
        << makePe({.productVersion = {1, 0, 7, 12}}) << true;
    QTest::newRow("ELF 1.0.6.0") << makeElf({1, 0, 6, 0}, true) << false;
    QTest::newRow("PE 1.7.0.0") << makePe({.productVersion = {1, 7, 0, 0}}) << false;
    QTest::newRow("two-digit part: no number") << makeElf({1, 0, 17, 0}, true) << false;
    QTest::newRow("ELF without a note") << makeElf({1, 0, 6, 0}, true, "ABCD") << true;
    QTest::newRow("not a program") << QByteArray("#!/bin/sh\n") << true;
}

void TestProductVersion::programNumber()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, agrees);
    QCOMPARE(OwnVersionAgrees(file, 107), agrees);
}

#ifdef Q_OS_WIN
// The client's own version resource, read by the project's reader and by Windows.
void TestProductVersion::clientAsWindowsReadsIt()
{
    const QString client = QStringLiteral(KELD_CLIENT_PATH);
    QCOMPARE(ReadProductVersion(client), std::optional<QString>(QStringLiteral(KELD_CLIENT_VERSION)));
    const std::wstring path = client.toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    QVERIFY(size > 0);
    QByteArray info(qsizetype(size), '\0');
    QVERIFY(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    QVERIFY(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    QVERIFY(fixed && length >= sizeof(VS_FIXEDFILEINFO));
    const QString windows = u"%1.%2.%3.%4"_s.arg(HIWORD(fixed->dwProductVersionMS))
                                .arg(LOWORD(fixed->dwProductVersionMS))
                                .arg(HIWORD(fixed->dwProductVersionLS))
                                .arg(LOWORD(fixed->dwProductVersionLS));
    QCOMPARE(windows, QStringLiteral(KELD_CLIENT_VERSION));
}
#endif

QTEST_GUILESS_MAIN(TestProductVersion)
#include "tst_productversion.moc"
