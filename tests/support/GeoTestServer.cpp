#include "support/GeoTestServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace keld::test {

GeoTestServer::GeoTestServer()
{
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("test server: %s", qPrintable(m_server.errorString()));
    connect(&m_server, &QTcpServer::newConnection, this, &GeoTestServer::onConnection);
}

GeoTestServer::~GeoTestServer() = default;

QString GeoTestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QString GeoTestServer::deadBaseUrl()
{
    // Listening makes the system pick a free port. It is read before close(), after which
    // serverPort() returns 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void GeoTestServer::setAnswer(Mode mode, const QByteArray& bytes)
{
    m_mode = mode;
    m_bytes = bytes;
}

QByteArray GeoTestServer::queryOf(const QString& text)
{
    QByteArray q = "q=";
    for (const char byte : text.toUtf8())
        q += '%' + QByteArray::number(quint8(byte), 16).rightJustified(2, '0');
    return q + ' ';
}

QByteArray GeoTestServer::okHead(qint64 contentLength)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n";
    // A negative length leaves the header out, and the body then ends where the connection closes;
    // 0 is still written as a length.
    if (contentLength >= 0)
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    return head + "\r\n";
}

void GeoTestServer::setXml(const QByteArray& xml)
{
    setAnswer(Mode::Raw, okHead(xml.size()) + xml);
}

void GeoTestServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The head may arrive in several pieces, so the buffer must outlive this function. The
        // lambda's copy keeps it until the socket is gone.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            const QByteArray bytes = socket->readAll();
            if (request->contains("\r\n\r\n"))
                return; // one request per connection
            *request += bytes;
            if (request->contains("\r\n\r\n")) {
                // The line is recorded before the callback, which can therefore see it in
                // requestLines() and still change the answer with setAnswer().
                m_requestLines.append(request->left(request->indexOf("\r\n")));
                if (m_onRequest)
                    m_onRequest();
                answer(socket);
            }
        });
    }
}

void GeoTestServer::answer(QTcpSocket* socket)
{
    switch (m_mode) {
    case Mode::Raw:
        socket->write(m_bytes);
        // disconnectFromHost() lets queued bytes go out before it closes.
        socket->disconnectFromHost();
        break;
    case Mode::Silent:
        break;
    case Mode::Trickle: {
        socket->write(m_bytes);
        // As a child of the socket, the timer dies with it, which ends the trickle after the
        // client disconnects.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(50);
        break;
    }
    case Mode::Flood:
        m_floodWritten = 0;
        m_hungUp = false;
        socket->write(m_bytes);
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feedFlood(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { m_hungUp = true; });
        connect(socket, &QTcpSocket::errorOccurred, this, [this] { m_hungUp = true; });
        // This call fills the buffer the first time; bytesWritten calls for more as it drains.
        feedFlood(socket);
        break;
    }
}

void GeoTestServer::feedFlood(QTcpSocket* socket)
{
    static const QByteArray filler(64 * 1024, ' ');
    // Keeps about 256 KiB queued: from an empty buffer, four blocks of 64 KiB are added and the
    // loop stops. m_floodWritten counts filler handed to the socket, not the leading m_bytes, and
    // reaches the cap after 1024 blocks.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * filler.size() &&
           m_floodWritten < kFloodCap) {
        socket->write(filler);
        m_floodWritten += filler.size();
    }
}

} // namespace keld::test
