/*
 * Starts slowlink.py under python3, turning the setup into its command-line options, then waits up
 * to 15 seconds for a first stdout line "PORT n" that names the port it listens on; a port left at
 * zero means failure, with an error text. On destruction it closes the child's standard input,
 * waits three seconds and kills it if it still runs. Connections are counted from the script's
 * log, and clearing that log starts a fresh count.
 */
#include "SlowLink.h"

#include <QDeadlineTimer>
#include <QFile>

namespace bench {

SlowLink::SlowLink(const Setup& setup) : m_logPath(setup.logPath) {
    QStringList arguments{QStringLiteral(KURZ_BENCH_DIR "/slowlink.py"),
                          QStringLiteral("--delay-ms"),
                          QString::number(setup.delayMs),
                          QStringLiteral("--listen"),
                          QLatin1String(Host),
                          QStringLiteral("--target"),
                          QStringLiteral("127.0.0.1:%1").arg(setup.targetPort),
                          QStringLiteral("--log"),
                          setup.logPath};
    if (!setup.passivePorts.isEmpty())
        arguments << QStringLiteral("--passive-ports") << setup.passivePorts;
    if (setup.active)
        arguments << QStringLiteral("--active");
    if (!setup.handshake)
        arguments << QStringLiteral("--no-handshake");
    // The child's stderr goes straight to ours, so only stdout can carry the PORT line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    QDeadlineTimer deadline(15000);
    while (!m_process.canReadLine() && !deadline.hasExpired() &&
           m_process.state() != QProcess::NotRunning)
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("slowlink.py did not start: %1").arg(m_process.errorString());
        return;
    }
    // For "PORT 40123", mid(5) leaves "40123".
    m_port = quint16(line.mid(5).toUInt());
}

SlowLink::~SlowLink() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

int SlowLink::connections() const {
    QFile file(m_logPath);
    // A log that cannot be opened counts as no connections.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    while (!file.atEnd()) {
        if (file.readLine().contains(" open "))
            ++count;
    }
    return count;
}

void SlowLink::clearLog() const {
    QFile file(m_logPath);
    // Opening with Truncate already empties the file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

} // namespace bench
