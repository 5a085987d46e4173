/*
 * Runs the demo's server script as a child process and waits for it to report its ports. start
 * writes the FTP password into a file in the fixture's temporary folder and passes that file, the
 * web space and the user to bash. readPorts then reads the child's standard output line by line
 * until READY or a deadline. The destructor kills the child only if it is still running ten
 * seconds after its input was closed.
 */
#include "DemoServers.h"

#include <QDeadlineTimer>
#include <QFile>

DemoServers::~DemoServers() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool DemoServers::start(const QString& user, const QString& password, QString* error) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString passwordFile = m_dir.filePath(QStringLiteral("ftp-password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(password.toUtf8() + '\n') < 0) {
        *error = QStringLiteral("cannot write ") + passwordFile;
        return false;
    }
    file.close();
    const QString script =
        qEnvironmentVariable("KURZ_SOURCE_DIR") + QStringLiteral("/scripts/demo.sh");
    // Only standard error goes to the test's own error output, so standard output stays readable
    // for readPorts.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("bash"),
                    {script, QStringLiteral("--servers-only"), webSpace(), user, passwordFile});
    return readPorts(error);
}

bool DemoServers::readPorts(QString* error) {
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("FTP_PORT=")) {
                // mid(9) skips the nine characters of "FTP_PORT=". toUShort gives 0 for a
                // malformed number, which READY then rejects.
                m_ftpPort = line.mid(9).toUShort();
            } else if (line.startsWith("HTTP_PORT=")) {
                m_httpPort = line.mid(10).toUShort();
            } else if (line == "READY") {
                return m_ftpPort != 0 && m_httpPort != 0;
            }
        }
        if (m_process.state() == QProcess::NotRunning) {
            *error =
                QStringLiteral("scripts/demo.sh --servers-only ended: ") + m_process.errorString();
            return false;
        }
        m_process.waitForReadyRead(200);
    }
    *error = QStringLiteral("the demo servers did not become ready");
    return false;
}
