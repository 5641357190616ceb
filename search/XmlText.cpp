/*
 * Turns the bytes of an XML answer into text and counts the attributes in its tags. The decoder is
 * chosen from the bytes' own pattern before any declared name is looked at; under Windows a name
 * Qt cannot decode is tried as Korean. The attribute check is one forward pass over the decoded
 * characters, without parsing the document.
 */
#include "search/XmlText.h"

#include <QStringConverter>
#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace keld {

namespace {

// The encoding named in a leading <?xml ... encoding="..."?>; empty when there is none.
QByteArray declaredEncoding(QByteArrayView bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    // Only the first 512 bytes are searched; a declaration that ends later counts as naming no
    // encoding.
    QByteArrayView decl = bytes.first(std::min<qsizetype>(bytes.size(), 512));
    const qsizetype end = decl.indexOf("?>");
    const qsizetype at = decl.indexOf("encoding");
    if (end < 0 || at < 0 || at > end)
        return {};
    // The 8 skips the word "encoding": from encoding="EUC-KR" the part ="EUC-KR" remains, and the
    // steps below strip the equals sign and the quotes.
    decl = decl.sliced(at + 8, end - at - 8).trimmed();
    if (!decl.startsWith('='))
        return {};
    decl = decl.sliced(1).trimmed();
    if (decl.size() < 2 || (decl[0] != '"' && decl[0] != '\''))
        return {};
    const qsizetype close = decl.indexOf(decl[0], 1);
    return close < 0 ? QByteArray() : decl.sliced(1, close - 1).toByteArray();
}

#ifdef Q_OS_WIN
// Qt without ICU (the Windows build) knows the Unicode encodings and Latin-1 only; the Korean ones a
// server may declare are decoded by Windows (code page 949, a superset of EUC-KR).
std::optional<QString> decodeKorean(const QByteArray& name, QByteArrayView bytes)
{
    static const char* const names[] = {"euc-kr",      "cp949", "ks_c_5601-1987",
                                        "windows-949", "uhc",   "x-windows-949"};
    const QByteArray lower = name.toLower();
    if (std::none_of(std::begin(names), std::end(names), [&](const char* n) { return lower == n; }))
        return std::nullopt;
    // MultiByteToWideChar reports a size of 0 as an error, so empty input is answered before it.
    if (bytes.isEmpty())
        return QString();
    const int size = static_cast<int>(bytes.size()); // bounded by the reader's answer limit
    // The first call only measures. MB_ERR_INVALID_CHARS makes invalid bytes fail with 0 instead
    // of being replaced. The size is passed explicitly, so length counts no terminator.
    const int length = MultiByteToWideChar(949, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(949, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return QString::fromStdWString(wide);
}
#endif

} // namespace

std::optional<QString> DecodeXml(QByteArrayView bytes)
{
    QStringDecoder decoder;
    if (const auto detected = QStringConverter::encodingForData(bytes, u'<')) {
        decoder = QStringDecoder(*detected);
    } else {
        const QByteArray declared = declaredEncoding(bytes);
        decoder = declared.isEmpty() ? QStringDecoder(QStringConverter::Utf8)
                                     : QStringDecoder(declared.constData());
    }
    if (!decoder.isValid()) {
#ifdef Q_OS_WIN
        return decodeKorean(declaredEncoding(bytes), bytes);
#else
        return std::nullopt;
#endif
    }
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool AttributesWithin(QStringView text, int limit)
{
    const qsizetype n = text.size();
    // A section that is never closed moves the scan to the end of the text, which ends the loop.
    const auto skipPast = [&](qsizetype from, QStringView end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    qsizetype i = 0;
    while (i < n) {
        i = text.indexOf(u'<', i);
        if (i < 0)
            return true;
        const QStringView rest = text.sliced(i);
        if (rest.startsWith(u"<!--")) {
            // Searching starts behind the opening mark, so its own dashes cannot serve as the end:
            // "<!-->" is still open.
            i = skipPast(i + 4, u"-->");
        } else if (rest.startsWith(u"<![CDATA[")) {
            i = skipPast(i + 9, u"]]>");
        } else if (rest.startsWith(u"<?")) {
            i = skipPast(i + 2, u"?>");
        } else if (rest.startsWith(u"<!")) {
            return true; // a reader goes no further than a declaration here
        } else {
            // A tag: every '=' outside quotes starts an attribute's value.
            int attributes = 0;
            QChar quote;
            // Quoted '=' and '>' are skipped: <a b="x=1>2" c='3'> counts 2 attributes. A quote is
            // closed only by its own kind.
            for (++i; i < n; ++i) {
                const QChar c = text[i];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'=') {
                    // With a limit of 2 the third '=' ends the scan.
                    if (++attributes > limit)
                        return false;
                } else if (c == u'>') {
                    ++i;
                    break;
                }
            }
        }
    }
    return true;
}

} // namespace keld
