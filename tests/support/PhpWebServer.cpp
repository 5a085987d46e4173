/*
 * Runs PHP's built-in web server over a folder with the demo router. start() picks a free port,
 * launches php and waits until a TCP connect succeeds, up to five tries. stop() sends SIGTERM and
 * kills the process if it has not exited after 10 s.
 */
#include "PhpWebServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// A port nobody listens on right now. Another process may take it before php does; start()
// then tries again with a new one.
quint16 freePort() {
    // The probe closes when it goes out of scope, freeing the port for php. If listen fails, 0 is
    // returned.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString routerPath() {
    return qEnvironmentVariable("KURZ_SOURCE_DIR") + QStringLiteral("/scripts/demo/router.php");
}

} // namespace

PhpWebServer::~PhpWebServer() {
    stop();
}

bool PhpWebServer::start(const QString& webSpace) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("php"),
                        {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                         QStringLiteral("-t"), webSpace, routerPath()});
        // A port of 0 means no free port was found, and it counts as a failed attempt.
        if (m_port != 0 && waitUntilUp()) {
            return true;
        }
        // With merged channels, readAll() returns php's error output as well.
        m_error = QStringLiteral("php -S did not start (php-cli installed?): ") +
                  QString::fromLocal8Bit(m_process.readAll());
        stop();
    }
    return false;
}

bool PhpWebServer::waitUntilUp() {
    const QDeadlineTimer deadline(20000);
    // Polls by connecting until one succeeds, php exits, or 20 s pass.
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(1000)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

void PhpWebServer::stop() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}
