#pragma once
// A small HTTP server on loopback standing in for the geocoding service in tests. It reads one
// request per connection and then answers the way it was told: a canned answer, nothing at all, a
// trickle that never ends, or a flood of bytes until the client hangs up.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

namespace keld::test {

class GeoTestServer : public QObject
{
    Q_OBJECT
public:
    enum class Mode
    {
        Raw,     // write the bytes as given, then close
        Silent,  // accept and never answer
        Trickle, // write the bytes as given, then one blank every 50 ms, forever
        Flood,   // write the bytes as given, then filler as fast as the client takes it, up to kFloodCap
    };
    static constexpr qint64 kFloodCap = 64 * 1024 * 1024;

    GeoTestServer();
    ~GeoTestServer() override;

    // "http://127.0.0.1:PORT"
    QString baseUrl() const;
    // A loopback base URL on which nothing listens.
    static QString deadBaseUrl();

    void setAnswer(Mode mode, const QByteArray& bytes);
    // A 200 answer with Content-Length and the XML as body.
    void setXml(const QByteArray& xml);
    static QByteArray okHead(qint64 contentLength = -1);
    // The query of a search for text as a request line carries it: "q=%eb%b6%80 " (every byte
    // escaped, lower case, up to the blank before the protocol).
    static QByteArray queryOf(const QString& text);

    // Runs whenever a whole request has arrived, before it is answered: the client is waiting then.
    void setOnRequest(std::function<void()> onRequest) { m_onRequest = std::move(onRequest); }

    // The request lines ("GET ... HTTP/1.1") in the order they arrived.
    QList<QByteArray> requestLines() const { return m_requestLines; }
    qint64 floodWritten() const { return m_floodWritten; }
    bool clientHungUp() const { return m_hungUp; }

private:
    void onConnection();
    void answer(QTcpSocket* socket);
    void feedFlood(QTcpSocket* socket);

    QTcpServer m_server;
    Mode m_mode = Mode::Raw;
    QByteArray m_bytes;
    QList<QByteArray> m_requestLines;
    std::function<void()> m_onRequest;
    qint64 m_floodWritten = 0;
    bool m_hungUp = false;
};

} // namespace keld::test
