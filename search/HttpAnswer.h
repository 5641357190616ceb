#pragma once
// Reads an HTTP/1.1 answer as it arrives: the status line and headers, then a body delimited by
// Content-Length, by chunks or by the end of the connection. It keeps at most maxBody body bytes
// and fails as soon as more are announced or arrive.
#include "search/GeoData.h"

#include <QByteArray>

namespace keld {

class HttpAnswerReader
{
public:
    enum class State
    {
        More,
        Done,
        Failed
    };

    explicit HttpAnswerReader(qint64 maxBody) : m_maxBody(maxBody) {}

    State Feed(const char* data, qsizetype size);
    // The peer closed the connection.
    State Close();

    State state() const { return m_state; }
    GeoStatus failure() const { return m_failure; } // when Failed
    int statusCode() const { return m_statusCode; }
    const QByteArray& body() const { return m_body; }

private:
    enum class Phase
    {
        Head,
        Fixed,
        ToClose,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        Finished
    };

    State fail(GeoStatus why);
    State done();
    QByteArrayView rest() const { return QByteArrayView(m_pending).sliced(m_pos); }
    bool takeLine(QByteArrayView& line, qsizetype limit, bool& tooLong);
    State readHead();
    bool addBody(const char* data, qsizetype size);

    qint64 m_maxBody;
    State m_state = State::More;
    GeoStatus m_failure = GeoStatus::Unreachable;
    Phase m_phase = Phase::Head;
    int m_statusCode = 0;
    QByteArray m_pending; // bytes received and not used yet, from m_pos on
    qsizetype m_pos = 0;
    qsizetype m_headScanned = 0; // bytes of the head already searched for its end
    QByteArray m_body;
    qint64 m_left = 0; // bytes still due in a Content-Length body or in the current chunk
};

} // namespace keld
