/*
 * Each Run() reads the agent's port and token, opens a new connection, sends one request and waits
 * for one answer. Both directions carry a four-byte big-endian length followed by that many bytes
 * of JSON. The socket calls block, so no event loop is needed. Failures on the way come back as
 * status -1 with the reason in err, so callers handle them like a failed script.
 */
#include "support/RefDbAgentClient.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtEndian>

namespace keld::test::RefDbAgent {

namespace {
constexpr qint64 kMaxAgentFile = 4096;
// 8 MiB grows to about 10.7 MiB in base64, which leaves room for the JSON around it.
constexpr qint64 kMaxAnswer = 16 << 20; // the agent sends at most 8 MiB of output, in base64
constexpr int kConnectMs = 5000;
constexpr int kAnswerMarginMs = 10000;

QString agentFile()
{
    return qEnvironmentVariable("KELD_REFDB_AGENT");
}

Result failure(const QString& why)
{
    return {-1, {}, QStringLiteral("refdb-agent: %1\n").arg(why).toUtf8()};
}

struct Endpoint
{
    quint16 port = 0;
    QByteArray token;
};

// The agent's file: lines "key=value" with the port and the token.
bool readEndpoint(Endpoint* endpoint, QString* why)
{
    QFile f(agentFile());
    if (!f.open(QIODevice::ReadOnly)) {
        *why =
            QStringLiteral("cannot read %1 (is the agent running?): %2").arg(f.fileName(), f.errorString());
        return false;
    }
    // Lines may come in any order, others are ignored, and a repeated key takes its last value.
    // toUShort() gives 0 for text that is no number or exceeds 65535, which the check below
    // rejects.
    for (const QByteArray& line : f.read(kMaxAgentFile).split('\n')) {
        if (line.startsWith("port="))
            endpoint->port = line.mid(5).toUShort();
        else if (line.startsWith("token="))
            endpoint->token = line.mid(6).trimmed();
    }
    if (endpoint->port == 0 || endpoint->token.isEmpty()) {
        *why = QStringLiteral("%1 names no port and token").arg(f.fileName());
        return false;
    }
    return true;
}

bool readExactly(QTcpSocket& socket, qint64 size, const QDeadlineTimer& deadline, QByteArray* out)
{
    // Bytes already buffered are counted first, since waiting for more when enough are there could
    // run into the deadline. On failure, out is left untouched.
    while (socket.bytesAvailable() < size) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    *out = socket.read(size);
    return true;
}
} // namespace

bool Enabled()
{
    return !agentFile().isEmpty();
}

Result Run(const QStringList& args, const QByteArray& input, int timeoutMs)
{
    Endpoint endpoint;
    QString why;
    if (!readEndpoint(&endpoint, &why))
        return failure(why);

    // stdin goes as base64 because a JSON string cannot hold arbitrary bytes. The timeout is sent
    // in seconds: 1500 ms becomes 1.5.
    const QJsonObject request{{QStringLiteral("token"), QString::fromLatin1(endpoint.token)},
                              {QStringLiteral("args"), QJsonArray::fromStringList(args)},
                              {QStringLiteral("stdin"), QString::fromLatin1(input.toBase64())},
                              {QStringLiteral("timeout"), timeoutMs / 1000.0}};
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    QByteArray frame(4, '\0');
    // A body of 300 bytes gets the prefix 00 00 01 2C.
    qToBigEndian(quint32(body.size()), frame.data());
    frame += body;

    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), endpoint.port);
    if (!socket.waitForConnected(kConnectMs))
        return failure(
            QStringLiteral("no connection to port %1: %2").arg(endpoint.port).arg(socket.errorString()));
    // One deadline covers sending and both reads, not connecting. With a timeout of 60000 it is
    // 70000 ms, so the agent can still report a script it ended.
    const QDeadlineTimer deadline(timeoutMs + kAnswerMarginMs);
    socket.write(frame);
    // write() only queues the frame; without an event loop, these waits are what send it.
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return failure(QStringLiteral("sending the request failed: %1").arg(socket.errorString()));
    }

    QByteArray header;
    QByteArray answer;
    if (!readExactly(socket, 4, deadline, &header))
        return failure(QStringLiteral("no answer: %1").arg(socket.errorString()));
    const quint32 size = qFromBigEndian<quint32>(header.constData());
    // The length is checked before the body is awaited or read.
    if (size > kMaxAnswer)
        return failure(QStringLiteral("an answer of %1 bytes is too long").arg(size));
    if (!readExactly(socket, size, deadline, &answer))
        return failure(QStringLiteral("the answer broke off: %1").arg(socket.errorString()));

    const QJsonObject fields = QJsonDocument::fromJson(answer).object();
    // Unparsable JSON and an empty answer both yield an empty object, so this one check catches
    // them too.
    if (!fields.value(u"status").isDouble())
        return failure(QStringLiteral("the answer is not one of the agent's"));
    return {fields.value(u"status").toInt(-1),
            QByteArray::fromBase64(fields.value(u"stdout").toString().toLatin1()),
            QByteArray::fromBase64(fields.value(u"stderr").toString().toLatin1())};
}

} // namespace keld::test::RefDbAgent
