/*
 * Performs one HTTP/1.0 GET over a plain TCP socket to the local host and splits the raw answer
 * into status, Location header and body. HttpGet gathers bytes until the server closes the
 * connection or 20 seconds pass, then hands them to parseAnswer.
 */
#include "HttpGet.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

namespace {

HttpAnswer parseAnswer(const QByteArray& raw) {
    HttpAnswer answer;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    const QList<QByteArray> head = raw.left(headEnd < 0 ? raw.size() : headEnd).split('\n');
    // For "HTTP/1.1 302 Found" the second token gives 302. A missing or empty answer gives status
    // 0.
    const QList<QByteArray> statusLine = head.value(0).trimmed().split(' ');
    answer.status = statusLine.value(1).toInt();
    for (const QByteArray& field : head.mid(1)) {
        const qsizetype colon = field.indexOf(':');
        if (colon > 0 && field.left(colon).trimmed().toLower() == "location") {
            answer.location = field.mid(colon + 1).trimmed();
        }
    }
    answer.body = headEnd < 0 ? QByteArray() : raw.mid(headEnd + 4);
    return answer;
}

} // namespace

HttpAnswer HttpGet(quint16 port, const QByteArray& target) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000)) {
        return {};
    }
    socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray raw;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(200);
        raw += socket.readAll();
    }
    raw += socket.readAll();
    return parseAnswer(raw);
}
