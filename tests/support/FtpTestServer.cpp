/*
 * Starts a Python server script as a child process in a new temporary folder and gives tests
 * access to what it serves and logs. The constructor makes a "web" subfolder, starts the script
 * with that folder, the user and a command-log path, then waits for a first stdout line "PORT
 * <port> [info]". A port of 0 marks any failure and leaves the reason in m_error. The destructor
 * closes the child's stdin, waits, and kills it only if it is still running. The file helpers and
 * commands() read the disk again on each call, so they always show the server's current state.
 */
#include "FtpTestServer.h"

#include "CurlFtpClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace kurz::test {

namespace {

// Bounds the wait for the script's first line. A slow interpreter start that exceeds it counts as
// a failed start.
constexpr int StartTimeoutMs = 15000;

// KURZ_SOURCE_DIR takes precedence over the build-time KURZ_SUPPORT_DIR, so scripts can be taken
// from a source tree other than the one built from.
QString scriptPath(const QString& script) {
    const QString sourceDir = qEnvironmentVariable("KURZ_SOURCE_DIR");
    if (!sourceDir.isEmpty())
        return sourceDir + QStringLiteral("/tests/support/") + script;
    return QStringLiteral(KURZ_SUPPORT_DIR "/") + script;
}

QString pythonPath() {
    const QString python = qEnvironmentVariable("KURZ_PYTHON");
    return python.isEmpty() ? QStringLiteral("/usr/bin/python3") : python;
}

// QTemporaryDir replaces the XXXXXX with random characters, so servers running side by side get
// separate folders.
QString temporaryTemplate(const QString& base) {
    return (base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/kurz-server-XXXXXX");
}

} // namespace

FtpTestServer::FtpTestServer(const QString& script, const QStringList& arguments,
                             const QString& user, const QString& password, const QString& tempBase)
    : m_dir(temporaryTemplate(tempBase)), m_user(user), m_password(password) {
    // Returning here leaves m_port at 0, so isRunning() is false and the process is never started.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("web"))) {
        m_error = QStringLiteral("cannot create the temporary web space");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the script through the environment rather than the argument list, so it
    // does not appear in the child's command line.
    env.insert(QStringLiteral("KURZ_FTP_PASSWORD"), password);
    m_process.setProcessEnvironment(env);
    // Only stderr is forwarded to the test's output. Stdout stays readable for the PORT line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(pythonPath(),
                    QStringList{scriptPath(script)} + arguments +
                        QStringList{QStringLiteral("--root"), webDir(), QStringLiteral("--user"),
                                    user, QStringLiteral("--log"), logPath()});
    QDeadlineTimer deadline(StartTimeoutMs);
    // The loop ends when a whole line is ready, the deadline passes, or the child has exited.
    // Clamping to at least 1 ms keeps the loop from spinning on a wait of 0 just before expiry.
    while (!m_process.canReadLine() && !deadline.hasExpired() &&
           m_process.state() != QProcess::NotRunning)
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("%1 did not start: %2 %3")
                      .arg(script, m_process.errorString(), QString::fromUtf8(line));
        return;
    }
    // mid(5) skips "PORT ". For "PORT 2121 a b", words[0] is "2121". A non-numeric word gives 0,
    // which counts as not running.
    const QList<QByteArray> words = line.mid(5).split(' ');
    m_port = quint16(words.value(0).toUInt());
    // Skips the port word and trims the separating space, so info becomes "a b". For "PORT 2121"
    // alone it is empty.
    m_info = QString::fromUtf8(line.mid(5 + words.value(0).size()).trimmed());
}

// The child's stdin is closed first and it gets 3 s to exit before it is killed.
FtpTestServer::~FtpTestServer() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void FtpTestServer::setLogin(const QString& user, const QString& password) {
    m_user = user;
    m_password = password;
}

// Waiting after the kill ensures the process state is NotRunning when this returns.
void FtpTestServer::kill() {
    m_process.kill();
    m_process.waitForFinished(3000);
}

QString FtpTestServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void FtpTestServer::configure(CurlFtpClient& client) const {
    client.setHost(host());
    client.setUsername(m_user);
    client.setPassword(m_password);
}

QString FtpTestServer::webDir() const {
    return m_dir.filePath(QStringLiteral("web"));
}

QString FtpTestServer::filePath(const QString& name) const {
    return m_dir.filePath(name);
}

QString FtpTestServer::logPath() const {
    return m_dir.filePath(QStringLiteral("commands.log"));
}

QByteArray FtpTestServer::fileContent(const QString& name) const {
    // A missing or unreadable file gives an empty array, the same result as an empty file.
    QFile file(webDir() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void FtpTestServer::setFileContent(const QString& name, const QByteArray& bytes) const {
    QFile file(webDir() + QLatin1Char('/') + name);
    // If the file cannot be opened, nothing is written and no error is reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void FtpTestServer::putResolver(const QByteArray& table) const {
    const QDir server(qEnvironmentVariable("KURZ_SOURCE_DIR") + QStringLiteral("/server"));
    for (const QString& name : {QStringLiteral("index.php"), QStringLiteral("kurz-cache.php")}) {
        QFile file(server.filePath(name));
        // A resolver file missing under the source tree still shows up in the web space, as an
        // empty file.
        setFileContent(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    setFileContent(QStringLiteral("config.php"), table);
}

bool FtpTestServer::hasFile(const QString& name) const {
    return QFile::exists(webDir() + QLatin1Char('/') + name);
}

QStringList FtpTestServer::files() const {
    // Hidden is included so that dot files are listed as well.
    return QDir(webDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList FtpTestServer::commands() const {
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The newline after the last command would leave an empty element. It is dropped, so an empty
    // log gives an empty list.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool FtpTestServer::waitForCommand(const QString& prefix, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (const QString& command : commands()) {
            if (command.startsWith(prefix))
                return true;
        }
        // The log is checked before the deadline, so a timeout of 0 still makes one check.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

// Until the log file exists again, commands() returns an empty list.
void FtpTestServer::clearCommands() const {
    QFile::remove(logPath());
}

} // namespace kurz::test
