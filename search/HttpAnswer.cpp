/*
 * Works as a state machine: Feed appends each piece to m_pending and loops over m_phase until the
 * bytes run out or the answer ends. The head chooses how the body is read: chunks win over
 * Content-Length, and with neither the body runs until Close. m_pos marks how much of m_pending is
 * used; views from rest and takeLine point into that buffer and hold only until it changes. Done
 * and Failed are final, and later calls just return them.
 */
#include "search/HttpAnswer.h"

#include <QList>
#include <algorithm>

namespace keld {

namespace {
// Both limits leave out the terminator: the searches add 4 bytes for the blank line after the head
// and 2 for a line's CRLF.
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxChunkLine = 1024;
} // namespace

// m_pos goes back to 0 together with the cleared buffer, because rest slices m_pending at m_pos.
HttpAnswerReader::State HttpAnswerReader::fail(GeoStatus why)
{
    m_failure = why;
    m_phase = Phase::Finished;
    m_pending.clear();
    m_pos = 0;
    return m_state = State::Failed;
}

HttpAnswerReader::State HttpAnswerReader::done()
{
    m_phase = Phase::Finished;
    m_pending.clear();
    m_pos = 0;
    return m_state = State::Done;
}

// Refuses the whole piece when it would pass the limit, so m_body never grows beyond m_maxBody.
bool HttpAnswerReader::addBody(const char* data, qsizetype size)
{
    if (m_body.size() + size > m_maxBody)
        return false;
    m_body.append(data, size);
    return true;
}

// On false nothing is consumed, so the same line is tried again once more bytes have come, unless
// tooLong is set. With limit 1024 the window is 1026 bytes, and a line of 1024 still fits with its
// CRLF.
bool HttpAnswerReader::takeLine(QByteArrayView& line, qsizetype limit, bool& tooLong)
{
    // Only as far as a line may reach: a flood without line ends is not searched over and over.
    const QByteArrayView window = rest().first(std::min(rest().size(), limit + 2));
    const qsizetype end = window.indexOf("\r\n");
    // A line of the longest length is known to be too long only once its CRLF is due and absent.
    tooLong = end < 0 && window.size() >= limit + 2;
    if (end < 0)
        return false;
    line = window.first(end);
    m_pos += end + 2;
    return true;
}

HttpAnswerReader::State HttpAnswerReader::readHead()
{
    // The head arrives in pieces: search only what is new, and never past the longest head.
    const qsizetype from = std::max<qsizetype>(0, m_headScanned - 3);
    // Stepping back 3 bytes finds an end split between two pieces: if 100 scanned bytes end in CR
    // LF CR, the search resumes at 97.
    const qsizetype end =
        QByteArrayView(m_pending).first(std::min(m_pending.size(), kMaxHead + 4)).indexOf("\r\n\r\n", from);
    m_headScanned = m_pending.size();
    if (end < 0)
        return m_pending.size() >= kMaxHead + 4 ? fail(GeoStatus::HttpError) : State::More;
    // Splitting at LF leaves a CR on the lines before the last; the trimming below removes it.
    const QList<QByteArray> lines = m_pending.left(end).split('\n');
    m_pos = end + 4;

    // "HTTP/1.1 200 OK"
    const QByteArray statusLine = lines.front().trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1."))
        return fail(GeoStatus::HttpError);
    bool ok = false;
    m_statusCode = parts[1].toInt(&ok);
    // A redirect fails here like every other code but 200; m_statusCode keeps the number for the
    // caller.
    if (!ok || m_statusCode != 200)
        return fail(GeoStatus::HttpError);

    bool chunked = false;
    qint64 length = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return fail(GeoStatus::HttpError);
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "transfer-encoding") {
            chunked = value.endsWith("chunked");
        } else if (name == "content-length") {
            bool numeric = !value.isEmpty();
            for (const char c : value)
                numeric = numeric && c >= '0' && c <= '9';
            // Up to 18 digits fit a qint64. The digit loop also rejects signs, which toLongLong
            // would accept. A repeated header must agree: 5 and 5 pass, 5 and 6 fail.
            const qint64 n = value.size() <= 18 ? value.toLongLong(&ok) : -1;
            if (!numeric || !ok || n < 0 || (length >= 0 && n != length))
                return fail(GeoStatus::HttpError);
            length = n;
        }
    }
    if (chunked) {
        m_phase = Phase::ChunkSize;
    } else if (length >= 0) {
        // Checked before reserve, so an announced length cannot allocate more than the limit.
        if (length > m_maxBody)
            return fail(GeoStatus::TooLarge);
        m_left = length;
        m_phase = Phase::Fixed;
        m_body.reserve(length);
    } else {
        m_phase = Phase::ToClose;
    }
    return State::More;
}

HttpAnswerReader::State HttpAnswerReader::Feed(const char* data, qsizetype size)
{
    if (m_state != State::More)
        return m_state;
    // What earlier pieces used goes now, once per piece rather than once per line or chunk.
    m_pending.remove(0, m_pos);
    m_pos = 0;
    m_pending.append(data, size);

    for (;;) {
        switch (m_phase) {
        case Phase::Head:
            // readHead answers More for a complete head too; only the changed phase tells that the
            // body can start with the bytes at hand.
            if (readHead() != State::More || m_phase == Phase::Head)
                return m_state;
            break;
        case Phase::Fixed:
        case Phase::ChunkData: {
            // With 100 bytes due and 60 at hand, 60 are taken and 40 stay in m_left. For
            // Content-Length 0 both are 0 and the answer is done at once.
            const auto take = static_cast<qsizetype>(qMin<qint64>(m_left, rest().size()));
            if (!addBody(rest().data(), take))
                return fail(GeoStatus::TooLarge);
            m_pos += take;
            m_left -= take;
            if (m_left > 0)
                return State::More;
            if (m_phase == Phase::Fixed)
                return done(); // anything after the body is not ours
            m_phase = Phase::ChunkEnd;
            break;
        }
        case Phase::ToClose:
            if (!addBody(rest().data(), rest().size()))
                return fail(GeoStatus::TooLarge);
            m_pos = m_pending.size();
            return State::More;
        case Phase::ChunkSize: {
            QByteArrayView line;
            bool tooLong = false;
            if (!takeLine(line, kMaxChunkLine, tooLong))
                return tooLong ? fail(GeoStatus::HttpError) : State::More;
            const qsizetype semi = line.indexOf(';');
            const QByteArrayView hex = (semi >= 0 ? line.first(semi) : line).trimmed();
            // Fifteen hex digits stay below 2^60, so the size fits a qint64. "1A;x=1" gives 26.
            bool ok = !hex.isEmpty() && hex.size() <= 15;
            const qint64 n = ok ? hex.toLongLong(&ok, 16) : 0;
            if (!ok || n < 0)
                return fail(GeoStatus::HttpError);
            // Fails on the announced size, before the data comes: with a limit of 100 and 80 bytes
            // held, a chunk of 1E (30) is refused.
            if (m_body.size() + n > m_maxBody)
                return fail(GeoStatus::TooLarge);
            m_left = n;
            m_phase = n == 0 ? Phase::Trailers : Phase::ChunkData;
            break;
        }
        case Phase::ChunkEnd: // the CRLF after a chunk's data
            if (rest().size() < 2)
                return State::More;
            if (!rest().startsWith("\r\n"))
                return fail(GeoStatus::HttpError);
            m_pos += 2;
            m_phase = Phase::ChunkSize;
            break;
        case Phase::Trailers: {
            QByteArrayView line;
            bool tooLong = false;
            // Trailer lines are dropped. Those already taken stay consumed when the loop stops for
            // more bytes.
            while (takeLine(line, kMaxChunkLine, tooLong))
                if (line.isEmpty())
                    return done();
            return tooLong ? fail(GeoStatus::HttpError) : State::More;
        }
        case Phase::Finished:
            return m_state;
        }
    }
}

HttpAnswerReader::State HttpAnswerReader::Close()
{
    if (m_state != State::More)
        return m_state;
    // Without a length or chunks the close is the only end of the body, so here it means success.
    if (m_phase == Phase::ToClose)
        return done();
    // The head, a Content-Length body or the chunks were cut short.
    return fail(GeoStatus::Unreachable);
}

} // namespace keld
