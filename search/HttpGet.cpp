/*
 * Sends one GET over a plain or TLS socket and waits in a local event loop until finish is called.
 * The socket's signals pass the received bytes to an HttpAnswerReader, and settle turns its final
 * state into the status. Errors, the close and the deadline lead to finish as well, where the
 * first outcome wins.
 */
#include "search/HttpGet.h"

#include "search/HttpAnswer.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace keld {

GeoStatus HttpGet(const QString& baseUrl, const QByteArray& target, int timeoutMs, qint64 maxBody,
                  QByteArray& body)
{
    const QUrl url(baseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == u"https";
    if (!url.isValid() || url.host().isEmpty() || (!tls && scheme != u"http"))
        return GeoStatus::Unreachable;
    if (tls && !QSslSocket::supportsSsl())
        return GeoStatus::Unreachable;
    const quint16 port = static_cast<quint16>(url.port(tls ? 443 : 80));

    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // QUrl returns an IPv6 address without brackets, but the Host header needs them: ::1 becomes
    // [::1].
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(port);
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                               "\r\nAccept: */*\r\nUser-Agent: KELD\r\nConnection: close\r\n\r\n";

    std::unique_ptr<QTcpSocket> socket =
        tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(64 * 1024);
    HttpAnswerReader reader(maxBody);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may fire 5 % early or late: 10 s could end at 9.5 s or at 10.5 s.
    deadline.setTimerType(Qt::PreciseTimer);
    bool finished = false;
    GeoStatus status = GeoStatus::Unreachable;

    // finished is set before abort, because abort can emit disconnected at once and so call closed
    // again from inside this function.
    auto finish = [&](GeoStatus s) {
        if (finished)
            return;
        finished = true;
        status = s;
        deadline.stop();
        socket->abort(); // stop reading here, whatever is still on its way
        loop.quit();
    };
    auto settle = [&](HttpAnswerReader::State state) {
        if (state == HttpAnswerReader::State::Done)
            finish(GeoStatus::Ok);
        else if (state == HttpAnswerReader::State::Failed)
            finish(reader.failure());
    };
    auto readSome = [&] {
        char buffer[16 * 1024];
        while (!finished && socket->bytesAvailable() > 0) {
            const qint64 n = socket->read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            settle(reader.Feed(buffer, static_cast<qsizetype>(n)));
        }
    };
    // Bytes still in the socket are read first; otherwise a complete answer could count as cut
    // short. A second call, from disconnected after the error signal, finds finished set and does
    // nothing.
    auto closed = [&] {
        readSome();
        if (!finished)
            settle(reader.Close());
    };

    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { finish(GeoStatus::TimedOut); });
    auto* s = socket.get();
    // With TLS the request waits for the end of the handshake, not just for the connection.
    if (tls)
        QObject::connect(static_cast<QSslSocket*>(s), &QSslSocket::encrypted, &loop,
                         [&] { socket->write(request); });
    else
        QObject::connect(s, &QTcpSocket::connected, &loop, [&] { socket->write(request); });
    QObject::connect(s, &QTcpSocket::readyRead, &loop, readSome);
    QObject::connect(s, &QTcpSocket::disconnected, &loop, closed);
    QObject::connect(s, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            closed();
        else
            finish(GeoStatus::Unreachable);
    });

    deadline.start(timeoutMs);
    if (tls)
        static_cast<QSslSocket*>(s)->connectToHostEncrypted(url.host(), port);
    else
        s->connectToHost(url.host(), port);
    // If finish ran during the connect call, its quit came before the loop started; exec would
    // then wait with the deadline already stopped.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // The slots use locals that are destroyed before the socket, so its signals must not reach
    // them any more.
    s->disconnect(&loop);
    if (status == GeoStatus::Ok)
        body = reader.body();
    return status;
}

} // namespace keld
