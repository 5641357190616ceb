// The geocoding answer's readers against hostile answers: each answer is an HTTP answer with a
// 1 MiB body (the most the client reads), fed to the HTTP reader in the 16 KiB pieces the client
// reads from its socket and the body then read as a geocoding answer. A well-formed answer of
// the same size sets the pace. Each line gives the best of several rounds and the peak of heap
// memory in use while the answer was read (counted by this program's own malloc); the last line
// is the median over the rounds of the slowest hostile answer's time over the well-formed one's.
#include "search/GeoAnswer.h"
#include "search/HttpAnswer.h"

#include "RoundRatio.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <vector>

// Heap in use, counted around glibc's allocator: every allocation of this process goes through
// these, Qt's included.
extern "C" {
// Replaces the process's allocator with counting wrappers, builds a table of named wire answers,
// and times reading each one. The wrappers keep two shared counters, which measureOnce samples
// around a read to get that read's peak. shapes() makes the answers with fill, item, withLength
// and chunked. read() then takes one through HttpAnswerReader and, unless that failed,
// ReadGeoAnswer. main depends on the order of the table: entry 0 is the reference for the ratio
// and entry 1 is measured but kept out of it.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Both counters are constant-initialized, so they hold zero before any allocation made during
// start-up reaches the wrappers. They are atomic because allocations may come from more than one
// thread.
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

// Adds the block's usable size, not the size asked for, because uncounted can get that same figure
// back from the pointer alone. A null result from the allocator passes through uncounted.
void* counted(void* p)
{
    if (p) {
        const long long now = g_inUse += static_cast<long long>(malloc_usable_size(p));
        long long peak = g_peak.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends once this value is stored or another
        // thread has stored one at least as high. The peak never moves down here.
        while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void uncounted(void* p)
{
    if (p)
        g_inUse -= static_cast<long long>(malloc_usable_size(p));
}

} // namespace

extern "C" {
void* malloc(size_t n)
{
    return counted(__libc_malloc(n));
}
void* calloc(size_t n, size_t size)
{
    return counted(__libc_calloc(n, size));
}
void* realloc(void* p, size_t n)
{
    // The old block has to be counted out before the call, as its size cannot be read once realloc
    // has released or moved it.
    uncounted(p);
    return counted(__libc_realloc(p, n));
}
void free(void* p)
{
    // Same order as in realloc: the size is read while the block is still allocated.
    uncounted(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n)
{
    return counted(__libc_memalign(alignment, n));
}
void* aligned_alloc(size_t alignment, size_t n)
{
    return counted(__libc_memalign(alignment, n));
}
int posix_memalign(void** out, size_t alignment, size_t n)
{
    void* p = counted(__libc_memalign(alignment, n));
    // posix_memalign reports failure through its return value, and *out is left untouched in that
    // case.
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

using namespace keld;

namespace {

constexpr qsizetype kBody = kGeoMaxAnswerBytes;
constexpr qsizetype kPiece = 16 * 1024;
constexpr int kRounds = 15;

// unit repeated up to exactly kBody bytes, between head and tail.
QByteArray fill(const QByteArray& head, const QByteArray& unit, const QByteArray& tail)
{
    QByteArray out = head;
    out.reserve(kBody);
    // Stops when one more unit would no longer fit; spaces before the tail make up the rest. With
    // "<r>", "<?p x?>" and "</r>" and a 1,048,576-byte body, that is 149,795 units and 4 spaces.
    // The unit must not be empty, or the loop would never end, and head and tail together must fit
    // in kBody for the size to come out exact.
    while (out.size() + unit.size() + tail.size() <= kBody)
        out += unit;
    out += QByteArray(kBody - out.size() - tail.size(), ' ');
    return out + tail;
}

QByteArray item(const QByteArray& title, const QByteArray& dong, const QByteArray& lng, const QByteArray& lat)
{
    return "<item><title>" + title + "</title><localName_3>" + dong + "</localName_3><lng>" + lng +
           "</lng><lat>" + lat + "</lat></item>\n";
}

QByteArray withLength(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml;charset=UTF-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray chunked(const QByteArray& body, qsizetype chunk)
{
    QByteArray out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += chunk) {
        const QByteArray piece = body.mid(at, chunk);
        // Chunk sizes are written in hexadecimal, so a 4096-byte piece is announced as "1000".
        // mid() shortens the last piece, and the loop never writes an empty chunk, which would end
        // the body early.
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

struct Shape
{
    // Not owned: it points at a string literal. main also finds one shape by the start of this
    // name.
    const char* name;
    QByteArray answer; // the bytes on the wire
};

std::vector<Shape> shapes()
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel><result>1</result>\n";
    const QByteArray good =
        fill(decl,
             item("부산광역시 해운대구 우동 1411-1 센텀시티", "우동", "129.1306124", "35.1689766") +
                 item("경상남도 김해시 내동 1070 김해시청", "내동", "128.8893829", "35.2285451"),
             "</channel>");
    std::vector<Shape> out;
    // The two well-formed answers must stay first and second, since main picks them out by index.
    // New hostile shapes go after them.
    out.push_back({"well-formed, Content-Length", withLength(good)});
    out.push_back({"well-formed, 4 KiB chunks", chunked(good, 4096)});

    // The repeated unit is 14 bytes and no element is ever closed. 3 + 74,898 × 14 gives 1,048,575
    // bytes, and the next line fills the last one with an x.
    QByteArray itemsInTitles = "<r>" + QByteArray("<item><title>x").repeated(kBody / 14);
    itemsInTitles += QByteArray(kBody - itemsInTitles.size(), 'x');
    out.push_back({"items in titles", withLength(itemsInTitles)});
    out.push_back({"<a>x chain", withLength(QByteArray("<a>x").repeated(kBody / 4))});
    // One level less than the limit, because the enclosing <r> takes the first. The shape after
    // this one subtracts 3 for <r>, <item> and <title>.
    const QByteArray deep =
        QByteArray("<a>").repeated(kGeoMaxDepth - 1) + QByteArray("</a>").repeated(kGeoMaxDepth - 1);
    out.push_back({"nested to the limit, over and over", withLength(fill("<r>", deep, "</r>"))});
    out.push_back({"nested to the limit in fields",
                   withLength(fill("<r>",
                                   "<item><title>" + QByteArray("<a>x").repeated(kGeoMaxDepth - 3) +
                                       QByteArray("</a>").repeated(kGeoMaxDepth - 3) + "</title></item>",
                                   "</r>"))});
    out.push_back({"empty items", withLength(fill("<r>", item("", "", "", ""), "</r>"))});
    out.push_back(
        {"tiny items",
         withLength(fill("<r>",
                         "<item><title>a</title><localName_3>b</localName_3><lng>1</lng><lat>2</lat></item>",
                         "</r>"))});
    out.push_back({"one long title", withLength(fill("<r><item><title>", "가",
                                                     "</title><localName_3/><lng/><lat/></item></r>"))});
    out.push_back({"one long number",
                   withLength(fill("<r><item><title/><localName_3/><lng>", "9", "</lng><lat/></item></r>"))});
    out.push_back({"entity references", withLength(fill("<r><item><title>", "&amp;&#xAC00;",
                                                        "</title><localName_3/><lng/><lat/></item></r>"))});
    out.push_back(
        {"text split by comments",
         withLength(fill("<r><item><title>", "a<!---->", "</title><localName_3/><lng/><lat/></item></r>"))});
    out.push_back({"CDATA pieces", withLength(fill("<r><item><title>", "<![CDATA[a]]>",
                                                   "</title><localName_3/><lng/><lat/></item></r>"))});
    out.push_back({"processing instructions", withLength(fill("<r>", "<?p x?>", "</r>"))});
    {
        QByteArray attributes = "<r a0=\"\"";
        // Each attribute gets its own number because XML forbids repeating a name within an
        // element. The 64 bytes held back leave room for the last attribute added and for the
        // closing "/>".
        for (int i = 1; attributes.size() < kBody - 64; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        out.push_back({"attributes on one element", withLength(fill(attributes, " ", "/>"))});
    }
    {
        QByteArray attributes = "<a";
        for (int i = 0; i < kGeoMaxAttributes; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        out.push_back(
            {"the most attributes on every element", withLength(fill("<r>", attributes + "/>", "</r>"))});
    }
    {
        // Each character becomes two bytes, so half of kBody less 16 characters leaves 32 bytes
        // for the byte order mark and the new closing tag. The cut may fall inside an item.
        const QString tiny = QString::fromLatin1(
            fill("<r>", "<item><title>a</title><localName_3>b</localName_3><lng>1</lng><lat>2</lat></item>",
                 "</r>")
                .first(kBody / 2 - 16));
        QByteArray utf16(reinterpret_cast<const char*>(tiny.utf16()), tiny.size() * 2);
        // Cuts back to the end of the last complete item, then closes the root. The explicit
        // lengths are needed because the UTF-16 text contains zero bytes: "</item>" is 7
        // characters, 14 bytes, and "</r>" is 8. The mark FF FE declares little-endian, which is
        // the order the bytes have in memory on such a machine.
        utf16 = "\xff\xfe" + utf16.first(utf16.lastIndexOf(QByteArray("<\0/\0i\0t\0e\0m\0>\0", 14)) + 14) +
                QByteArray(reinterpret_cast<const char*>(u"</r>"), 8);
        out.push_back({"tiny items in UTF-16", withLength(utf16)});
    }
    out.push_back({"one long element name", withLength(fill("<r><", "a", "/></r>"))});
    out.push_back({"one long attribute value", withLength(fill("<r a=\"", "a", "\"/>"))});
    out.push_back({"namespace declarations", withLength(fill("<r>", "<x:a xmlns:x=\"u\"/>", "</r>"))});
    // Each body byte costs six on the wire ("1", CRLF, the byte, CRLF), so an eighth of the body
    // already makes 786,432 bytes. The XML stops before its closing tag.
    out.push_back({"one-byte chunks", chunked(good.first(kBody / 8), 1)});
    {
        QByteArray extensions = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // A chunk of 1,007 wire bytes carries a single body byte. Here the limit applies to the
        // wire size, so the body is only 1,041 bytes long.
        const QByteArray chunk = "1;" + QByteArray(1000, 'e') + "\r\nx\r\n";
        while (extensions.size() + chunk.size() < kBody)
            extensions += chunk;
        out.push_back({"chunk extensions", extensions + "0\r\n\r\n"});
    }
    {
        QByteArray head = "HTTP/1.1 200 OK\r\n";
        // Each line is 112 bytes, so the loop ends at 17 + 549 × 112 = 61,505 bytes, and the
        // Content-Length line still keeps the header below 64 KiB.
        while (head.size() < 60 * 1024)
            head += "X-Filler: " + QByteArray(100, 'h') + "\r\n";
        out.push_back({"64 KiB of header lines",
                       head + "Content-Length: " + QByteArray::number(good.size()) + "\r\n\r\n" + good});
    }
    return out;
}

// The answer read as the client reads it.
GeoStatus read(const QByteArray& answer, qsizetype piece, GeoList& list)
{
    HttpAnswerReader reader(kGeoMaxAnswerBytes);
    // Feeding ends as soon as the reader leaves the More state, so an answer refused early costs
    // only the pieces read until then. The min keeps the last, shorter piece within the answer.
    for (qsizetype at = 0; at < answer.size() && reader.state() == HttpAnswerReader::State::More; at += piece)
        reader.Feed(answer.constData() + at, std::min(piece, answer.size() - at));
    // Still wanting more after the last byte means the connection ended there, and Close tells the
    // reader so before its state is judged.
    if (reader.state() == HttpAnswerReader::State::More)
        reader.Close();
    if (reader.state() == HttpAnswerReader::State::Failed)
        return reader.failure();
    return ReadGeoAnswer(reader.body(), list);
}

struct Figures
{
    // measureOnce takes a negative value as "no time yet". Callers must set -1 first, as the
    // default 0 would stay the best time for good.
    qint64 ns = 0;
    long long peakBytes = 0;
    GeoStatus status = GeoStatus::Ok;
    size_t results = 0;
};

// One read of the answer, folded into f: the best time and the highest peak so far.
qint64 measureOnce(const QByteArray& answer, qsizetype piece, Figures& f)
{
    const long long before = g_inUse.load();
    // Starting the peak at the current use leaves out what is already allocated, such as the
    // answers themselves, so the difference is what this read added.
    g_peak.store(before);
    QElapsedTimer t;
    t.start();
    GeoList list;
    const GeoStatus status = read(answer, piece, list);
    // Part of the timed work, while freeing the list happens after the clock has been read.
    EncodeCoordinates(list);
    const qint64 ns = t.nsecsElapsed();
    f.peakBytes = std::max(f.peakBytes, g_peak.load() - before);
    f.status = status;
    f.results = list.size();
    if (f.ns < 0 || ns < f.ns)
        f.ns = ns;
    return ns;
}

Figures measure(const QByteArray& answer, qsizetype piece)
{
    Figures f;
    f.ns = -1;
    for (int round = 0; round < kRounds; ++round)
        measureOnce(answer, piece, f);
    return f;
}

void print(const char* name, const Figures& f)
{
    std::printf("%-38s %8.2f ms %7.2f MiB  %-12s %zu results\n", name, double(f.ns) / 1e6,
                double(f.peakBytes) / (1024.0 * 1024.0), GeoStatusName(f.status), f.results);
}

} // namespace

int main()
{
    const std::vector<Shape> all = shapes();
    std::printf("answers of a 1 MiB body, read in %lld-byte pieces, best of %d rounds\n",
                static_cast<long long>(kPiece), kRounds);
    // Each round reads every answer once, the well-formed one first and again last, and gives the
    // ratio of its slowest hostile answer to the better of its two well-formed reads.
    std::vector<Figures> figures(all.size());
    for (Figures& f : figures)
        f.ns = -1;
    Figures again;
    again.ns = -1;
    std::vector<double> ratios;
    std::vector<int> slowest(all.size(), 0);
    for (int round = 0; round < kRounds; ++round) {
        qint64 good = measureOnce(all.front().answer, kPiece, figures.front());
        qint64 worst = 0;
        size_t worstAt = 0;
        for (size_t i = 1; i < all.size(); ++i) {
            const qint64 ns = measureOnce(all[i].answer, kPiece, figures[i]);
            // Entry 1 is the well-formed chunked answer: it gets its figures but cannot become the
            // slowest hostile one.
            if (i > 1 && ns > worst) {
                worst = ns;
                worstAt = i;
            }
        }
        // Reading the reference at both ends of the round softens a passing slowdown. With reads
        // of 5 and 4 ms and a slowest hostile answer of 12 ms, the round's ratio is 12 / 4 = 3.
        good = std::min(good, measureOnce(all.front().answer, kPiece, again));
        ++slowest[worstAt];
        ratios.push_back(double(worst) / double(good));
    }
    long long worstMemory = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        print(all[i].name, figures[i]);
        if (i > 0)
            worstMemory = std::max(worstMemory, figures[i].peakBytes);
    }
    print("well-formed, Content-Length, again", again);
    // A byte at a time, as no network splits an answer finer (not in the ratio).
    print("well-formed, a byte at a time", measure(all.front().answer, 1));
    // The shape is found by its name, so renaming it in shapes() would silently drop this line of
    // output.
    for (const Shape& shape : all)
        if (QByteArrayView(shape.name).startsWith("64 KiB"))
            print("64 KiB of header lines, a byte at a time", measure(shape.answer, 1));
    // max_element returns the first maximum, so a tie goes to the shape listed earlier.
    const size_t mostOften = size_t(std::max_element(slowest.begin(), slowest.end()) - slowest.begin());
    std::printf("slowest hostile answer: %s (in %d of %d rounds); most memory: %.2f MiB\n",
                all[mostOften].name, slowest[mostOften], kRounds, double(worstMemory) / (1024.0 * 1024.0));
    PrintRoundRatio(ratios);
    return 0;
}
