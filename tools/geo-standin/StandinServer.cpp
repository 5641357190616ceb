/*
 * Answers geocoding requests over a small hand-written HTTP layer. Each accepted socket collects
 * bytes until the blank line that ends the request head, then the request line alone decides the
 * reply. Answer does the routing and checks without touching a socket, and httpAnswer wraps its
 * status and XML body for the wire. One reply is sent per connection, after which the socket is
 * closed and deletes itself.
 */
#include "StandinServer.h"

#include "AddressTable.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QXmlStreamWriter>
#include <memory>

using namespace Qt::StringLiterals;

namespace standin {

namespace {

constexpr qsizetype kMaxRequestHead = 8 * 1024;
// The cut happens in FindAddresses: "동" occurs in 25 of the 28 titles, so such a query returns the
// first 20.
constexpr int kMaxItems = 20;
constexpr int kRequestTimeoutMs = 5000;

QByteArray errorXml(int code, const QString& message)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(u"error"_s);
    w.writeTextElement(u"code"_s, QString::number(code));
    w.writeTextElement(u"message"_s, message);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Both result and pageCount give the number of items listed here, so matches cut off by the limit
// are not counted.
QByteArray itemsXml(const std::vector<const Address*>& found)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(u"channel"_s);
    w.writeTextElement(u"result"_s, QString::number(found.size()));
    w.writeTextElement(u"pageCount"_s, QString::number(found.size()));
    w.writeTextElement(u"title"_s, u"Search Geocoding"_s);
    for (const Address* a : found) {
        w.writeStartElement(u"item"_s);
        w.writeTextElement(u"title"_s, a->title);
        w.writeTextElement(u"localName_1"_s, a->localName1);
        w.writeTextElement(u"localName_2"_s, a->localName2);
        w.writeTextElement(u"localName_3"_s, a->localName3);
        // Fixed notation with seven decimals, whatever the locale: 129.1586 becomes "129.1586000".
        w.writeTextElement(u"lng"_s, QString::number(a->lng, 'f', 7));
        w.writeTextElement(u"lat"_s, QString::number(a->lat, 'f', 7));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Error";
    }
}

// Content-Length has to count bytes, not characters; the body is already UTF-8 here, where a
// Korean syllable takes three bytes.
QByteArray httpAnswer(const Reply& r)
{
    return "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + statusText(r.status) +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
}

// The raw value of a query key, percent-escapes decoded as UTF-8.
QString queryValue(const QByteArray& query, const QByteArray& key)
{
    // The first pair with the key wins, and pairs without a name or an equals sign are passed
    // over. Plus signs become blanks before the percent-escapes are decoded, so an escaped plus
    // survives: "a%2Bb+c" gives "a+b c".
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0 && pair.left(eq) == key)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1).replace('+', ' ')));
    }
    return {};
}

} // namespace

// The checks run in a fixed order, path, key, then output, and the first that fails decides the
// status. A wrong path therefore gives 404 whatever the key. A request without q passes them all
// and gets status 200 with no items.
Reply Answer(const QByteArray& target, const QString& key)
{
    const qsizetype mark = target.indexOf('?');
    const QByteArray path = target.left(mark < 0 ? target.size() : mark);
    const QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);
    if (path != "/local/geo/addr2coord")
        return {404, errorXml(404, u"not found"_s)};
    if (queryValue(query, "apikey") != key)
        return {401, errorXml(401, u"invalid apikey"_s)};
    if (queryValue(query, "output") != u"xml")
        return {400, errorXml(400, u"output must be xml"_s)};
    return {200, itemsXml(FindAddresses(queryValue(query, "q"), kMaxItems))};
}

StandinServer::StandinServer(QString key) : m_key(std::move(key))
{
    connect(&m_server, &QTcpServer::newConnection, this, &StandinServer::onConnection);
}

bool StandinServer::Listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void StandinServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Counted from the accept and covering the whole exchange. With the socket as context, the
        // timer's call is dropped if the socket is deleted first.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        // Shared with the lambda below, so the buffer outlives this pass of the loop and is freed
        // with the connection.
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            // A complete head means the reply has been sent; later bytes are read and dropped, so
            // no second reply goes out.
            if (head->contains("\r\n\r\n")) {
                socket->readAll();
                return;
            }
            *head += socket->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0) {
                if (head->size() > kMaxRequestHead)
                    socket->abort();
                return;
            }
            const QList<QByteArray> requestLine = head->left(head->indexOf("\r\n")).split(' ');
            // Stands for any malformed request line: "GET /x" has two parts and keeps 400, "POST
            // /x HTTP/1.1" becomes 405, and "GET /x HTTP/2" keeps 400.
            Reply reply{400, errorXml(400, u"bad request"_s)};
            if (requestLine.size() == 3 && requestLine[0] != "GET")
                reply = {405, errorXml(405, u"only GET"_s)};
            else if (requestLine.size() == 3 && requestLine[2].startsWith("HTTP/1."))
                reply = Answer(requestLine[1], m_key);
            socket->write(httpAnswer(reply));
            // Closes only after the queued reply has been written; abort() would throw it away.
            socket->disconnectFromHost();
        });
    }
}

} // namespace standin
