/*
 * Uploads and downloads files over plain FTP with libcurl, turning every failure into an FtpError
 * with a German message. The host setting is first split into an Endpoint. A Session then owns one
 * libcurl easy handle, and each transfer reuses that handle's control connection from Connect
 * until Disconnect. libcurl's debug output feeds a ReplyLog, which keeps the last server reply and
 * the last command name; failureText builds the message from these and scrub removes the password.
 * Get and Put need a successful Connect first, and Put stores under a temporary name that is then
 * renamed over the target.
 */
#include "CurlFtpClient.h"

#include "KurzError.h"

#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <curl/curl.h>

#include <poll.h>
#include <sys/socket.h>

namespace kurz {

namespace {

// Used when the host setting carries no ":port".
constexpr int DefaultPort = 21;
// The time closeSocketGently waits for the reply to QUIT.
constexpr int QuitWaitMs = 100;
// The longest reply text shown. ReplyLog buffers up to four times this many raw bytes before
// cleaning.
constexpr int MaxReplyChars = 300;

// ---- texts the user sees ----------------------------------------------------------------------

QString withReply(const QString& text, const QString& reply) {
    // For example, "Anmeldung abgelehnt" with reply "530 Login incorrect." gives "Anmeldung
    // abgelehnt: 530 Login incorrect.", and an empty reply gives "Anmeldung abgelehnt.".
    return reply.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + reply;
}

// The host setting split into name and port; empty name when the setting is not usable.
struct Endpoint {
    QString name;
    int port = DefaultPort;
    // Shown in connection messages, e.g. "srv:21".
    QString display() const { return name + QLatin1Char(':') + QString::number(port); }
};

// QChar::isLetterOrNumber also accepts non-ASCII letters and digits.
bool isHostChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
           c == QLatin1Char('_');
}

// Accepts "name" or "name:port" with a port from 1 to 65535. The name may hold letters, digits,
// dots, hyphens and underscores only, so it cannot change anything else in the URL.
Endpoint parseHost(const QString& setting) {
    // The last colon splits off the port. "srv:2121" gives srv and 2121; "srv:" (empty port),
    // "srv:70000" and "::1" (the name ":" fails the character check) all give an empty name.
    Endpoint endpoint;
    QString name = setting.trimmed();
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString portText = name.mid(colon + 1);
        bool ok = false;
        const int port = portText.toInt(&ok);
        const bool digitsOnly =
            !portText.isEmpty() && portText.size() <= 5 &&
            std::all_of(portText.begin(), portText.end(), [](QChar c) { return c.isDigit(); });
        // The digit check also rejects forms that toInt would accept, such as a leading sign.
        if (!ok || !digitsOnly || port < 1 || port > 65535)
            return {};
        endpoint.port = port;
        name = name.left(colon);
    }
    // 253 characters is the longest name accepted.
    if (name.isEmpty() || name.size() > 253 || !std::all_of(name.begin(), name.end(), isHostChar))
        return {};
    endpoint.name = name;
    return endpoint;
}

// Used on the user name, password and remote names, which end up in FTP command lines, where a CR
// or LF would split the line.
bool hasControlChar(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// A reply line made safe to show: no control characters, not endlessly long.
QString cleanReplyText(const QByteArray& raw) {
    // Control characters become spaces. simplified() then trims the text and collapses runs of
    // blanks. Text longer than 300 characters is cut and ends in " …".
    QString text = QString::fromUtf8(raw);
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    text = text.simplified();
    if (text.size() > MaxReplyChars)
        text = text.left(MaxReplyChars) + QStringLiteral(" …");
    return text;
}

// ---- the server's replies, as libcurl's debug output shows them -------------------------------

// Collects the replies on the control connection and the name of the last command sent. A reply
// spans one line or, for "NNN-", every line up to the one that starts with "NNN ".
class ReplyLog {
  public:
    // Called from prepare, so each transfer reports only its own replies and commands.
    void reset() {
        m_lastReply.clear();
        m_lastCommand.clear();
        m_current.clear();
        m_multiCode.clear();
    }
    // Keeps the upper-cased command name only, e.g. "RNFR a.tmp" gives "RNFR".
    void commandSent(const char* data, size_t size) {
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
        // Only the command's name is kept: the argument of PASS is the password.
        m_lastCommand = QString::fromLatin1(line.left(line.indexOf(' '))).toUpper();
    }
    void replyLine(const char* data, size_t size) {
        QByteArray line(data, qsizetype(size));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // A coded line is three digits followed by the end of the line, a space or a hyphen.
        const bool coded = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) &&
                           isDigit(line[2]) &&
                           (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        // With no multi-line reply open, this line starts a new reply, kept up to 1200 bytes.
        if (m_multiCode.isEmpty()) {
            m_current = line.left(4 * MaxReplyChars);
            if (coded && line.size() > 3 && line[3] == '-') {
                m_multiCode = line.left(3);
                // For "230-Welcome" the code 230 is remembered and the hyphen becomes a space, so
                // the finished reply reads "230 Welcome …".
                m_current[3] = ' ';
            } else {
                // A single-line reply, coded or not, is complete at once.
                finish();
            }
            return;
        }
        // Only a line with the same code followed by a space or nothing closes the reply; lines
        // with other codes are taken as text.
        const bool last =
            coded && line.left(3) == m_multiCode && (line.size() == 3 || line[3] == ' ');
        // The code of a continuation line is dropped: "230-Welcome", "230-Have fun", "230 Done"
        // give "230 Welcome Have fun Done". Past 1200 bytes nothing more is added, but the closing
        // line is still awaited.
        if (m_current.size() < 4 * MaxReplyChars)
            m_current += ' ' + (coded ? line.mid(4) : line);
        if (last)
            finish();
    }
    // The last complete reply, code and text, e.g. "550 No such file.".
    const QString& lastReply() const { return m_lastReply; }
    // 0 when there is no reply yet or it does not start with digits.
    int lastCode() const { return m_lastReply.left(3).toInt(); }
    const QString& lastCommand() const { return m_lastCommand; }

  private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Publishes the cleaned reply and ends any multi-line state.
    void finish() {
        m_lastReply = cleanReplyText(m_current);
        m_current.clear();
        m_multiCode.clear();
    }

    QString m_lastReply;
    QString m_lastCommand;
    QByteArray m_current;
    QByteArray m_multiCode;
};

// A list of raw FTP commands for libcurl's quote options.
class CommandList {
  public:
    CommandList() = default;
    // curl_slist_append copies each string, so the temporary UTF-8 bytes may go away afterwards.
    CommandList(std::initializer_list<QString> commands) {
        for (const QString& command : commands)
            m_list = curl_slist_append(m_list, command.toUtf8().constData());
    }
    // The list is owned here and freed once; copying is deleted so no second free can happen.
    ~CommandList() { curl_slist_free_all(m_list); }
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;
    // Null for an empty list, which libcurl takes as no commands. libcurl does not copy the list,
    // so it must outlive the curl_easy_perform that uses it.
    curl_slist* get() const { return m_list; }

  private:
    curl_slist* m_list = nullptr;
};

void closeSocketGently(curl_socket_t socket) {
    // QUIT, a wait of up to 100 ms for the reply, then the connection is shut down; libcurl's
    // own QUIT afterwards fails at once instead of waiting for a reply.
    ::send(socket, "QUIT\r\n", 6, MSG_NOSIGNAL);
    // MSG_NOSIGNAL above keeps a closed peer from raising SIGPIPE. Any reply is read and
    // discarded. shutdown rather than close leaves the descriptor to libcurl, which still owns it.
    pollfd pfd{socket, POLLIN, 0};
    if (::poll(&pfd, 1, QuitWaitMs) > 0) {
        char buffer[512];
        ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    }
    ::shutdown(socket, SHUT_RDWR);
}

// What a failure message is made of.
struct FailureContext {
    // Holds references into the Session, so it must be used before that Session is destroyed.
    const Endpoint& endpoint;
    const ReplyLog& replies;
    long osErrno;
};

} // namespace

// ---- one control connection: a libcurl easy handle and what its transfers report --------------

class CurlFtpClient::Session {
  public:
    // Throws FtpError when libcurl cannot create a handle. The name and password are stored as
    // UTF-8 members before setCommonOptions hands their data to libcurl.
    Session(const Endpoint& endpoint, const QString& username, const QString& password,
            const Timeouts& timeouts, qint64 maxDownloadBytes)
        : m_endpoint(endpoint), m_maxDownloadBytes(maxDownloadBytes), m_handle(curl_easy_init()) {
        if (!m_handle)
            throw FtpError(QStringLiteral("Der FTP-Client kann nicht gestartet werden."));
        m_username = username.toUtf8();
        m_passwordUtf8 = password.toUtf8();
        setCommonOptions(timeouts);
    }
    // When libcurl still holds the control connection, QUIT is sent by hand first. The one-second
    // reply time-out then bounds libcurl's own wait during cleanup.
    ~Session() {
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(m_handle, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
            socket != CURL_SOCKET_BAD)
            closeSocketGently(socket);
        curl_easy_setopt(m_handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, 1L);
        curl_easy_cleanup(m_handle);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Endpoint& endpoint() const { return m_endpoint; }
    const ReplyLog& replies() const { return m_replies; }
    bool downloadTooLarge() const { return m_tooLarge; }
    // The OS error of the last connect attempt lets connectFailure tell refused, timed-out and
    // unreachable apart.
    FailureContext failure() const {
        long osErrno = 0;
        curl_easy_getinfo(m_handle, CURLINFO_OS_ERRNO, &osErrno);
        return FailureContext{m_endpoint, m_replies, osErrno};
    }
    // The active socket reads as bad once libcurl has dropped the connection, e.g. after a
    // failure.
    bool controlConnectionOpen() const {
        curl_socket_t socket = CURL_SOCKET_BAD;
        return curl_easy_getinfo(m_handle, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
               socket != CURL_SOCKET_BAD;
    }

    // Log-in and the given commands, without a transfer. An empty list does nothing remote.
    CURLcode commands(const CommandList& quote) {
        // Options persist on the easy handle between performs, so NOBODY is set here and reset by
        // download and upload. An empty remote name makes the URL the root path.
        prepare(QString(), quote, CommandList(), CommandList());
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
        return curl_easy_perform(m_handle);
    }

    CURLcode download(const QString& remoteName, const CommandList& prequote, QByteArray& out) {
        prepare(remoteName, CommandList(), prequote, CommandList());
        // The target buffer is set only while perform runs; writeCallback appends to it.
        m_download = &out;
        m_tooLarge = false;
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &Session::writeCallback);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
        const CURLcode code = curl_easy_perform(m_handle);
        m_download = nullptr;
        return code;
    }

    // Used only through uploadReplacing, which passes its own prequote and postquote lists; these
    // must stay alive while perform runs.
    CURLcode upload(const QString& remoteName, const QByteArray& bytes, const CommandList& prequote,
                    const CommandList& postquote) {
        prepare(remoteName, CommandList(), prequote, postquote);
        m_upload = &bytes;
        m_uploadPos = 0;
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(m_handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
        curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, &Session::readCallback);
        curl_easy_setopt(m_handle, CURLOPT_READDATA, this);
        const CURLcode code = curl_easy_perform(m_handle);
        m_upload = nullptr;
        // Reset so that a later download or command run on the same handle does not upload.
        curl_easy_setopt(m_handle, CURLOPT_UPLOAD, 0L);
        return code;
    }

  private:
    void setCommonOptions(const Timeouts& timeouts) {
        CURL* h = m_handle;
        // Restricts the handle to plain ftp URLs.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERNAME, m_username.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_passwordUtf8.constData());
        curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
        // Active mode with PORT on the control connection's own address, a port the system
        // chooses.
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
        // EPRT is switched off, so only PORT is used.
        curl_easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
        // The path is sent whole with each command, with no CWD in between.
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        // No SIZE before RETR: under type A the server's size is not the size it sends.
        curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        // Binary on libcurl's side: no line end is converted in either direction.
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(h, CURLOPT_CRLF, 0L);
        curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, long(timeouts.listenMs));
        // Rounds up to whole seconds with a minimum of one: 60000 ms gives 60, 1500 gives 2 and 0
        // gives 1.
        const long replySeconds = std::max(1L, (long(timeouts.replyMs) + 999) / 1000);
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, replySeconds);
        // No connect time-out of the client's own: the system's applies.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(INT_MAX));
        // 0 means no limit on the whole transfer.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 0L);
        // Verbose mode is needed for debugCallback to receive the command and reply lines that
        // ReplyLog depends on.
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Session::debugCallback);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    }

    void prepare(const QString& remoteName, const CommandList& quote, const CommandList& prequote,
                 const CommandList& postquote) {
        // The host name is limited by parseHost, and the remote name is percent-encoded, e.g. "a
        // b.php" becomes "a%20b.php".
        const QByteArray url = "ftp://" + m_endpoint.name.toUtf8() + ':' +
                               QByteArray::number(m_endpoint.port) + '/' +
                               QUrl::toPercentEncoding(remoteName);
        curl_easy_setopt(m_handle, CURLOPT_URL, url.constData());
        // All three lists are replaced on every call; a null list clears any left over from the
        // previous transfer.
        curl_easy_setopt(m_handle, CURLOPT_QUOTE, quote.get());
        curl_easy_setopt(m_handle, CURLOPT_PREQUOTE, prequote.get());
        curl_easy_setopt(m_handle, CURLOPT_POSTQUOTE, postquote.get());
        m_replies.reset();
    }

    // Outgoing header data holds the commands and incoming header data the replies; everything
    // else is ignored. libcurl expects 0 back.
    static int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* session = static_cast<Session*>(self);
        if (type == CURLINFO_HEADER_OUT)
            session->m_replies.commandSent(data, size);
        else if (type == CURLINFO_HEADER_IN)
            session->m_replies.replyLine(data, size);
        return 0;
    }
    static size_t writeCallback(char* data, size_t size, size_t count, void* self) {
        auto* session = static_cast<Session*>(self);
        const qint64 bytes = qint64(size * count);
        // Returning less than size*count makes libcurl abort with CURLE_WRITE_ERROR; Get tells
        // that case apart by m_tooLarge. With the default of 64 MiB, a chunk that would pass
        // 67108864 bytes stops the download.
        if (session->m_download->size() + bytes > session->m_maxDownloadBytes) {
            session->m_tooLarge = true;
            return 0;
        }
        session->m_download->append(data, qsizetype(bytes));
        return size * count;
    }
    static size_t readCallback(char* buffer, size_t size, size_t count, void* self) {
        auto* session = static_cast<Session*>(self);
        // Copies as much as fits into libcurl's buffer. A return of 0 once everything is sent ends
        // the upload.
        const qint64 left = session->m_upload->size() - session->m_uploadPos;
        const qint64 n = std::min<qint64>(left, qint64(size * count));
        std::memcpy(buffer, session->m_upload->constData() + session->m_uploadPos, size_t(n));
        session->m_uploadPos += n;
        return size_t(n);
    }

    Endpoint m_endpoint;
    QByteArray m_username;
    QByteArray m_passwordUtf8;
    qint64 m_maxDownloadBytes;
    CURL* m_handle;
    ReplyLog m_replies;
    QByteArray* m_download = nullptr;
    bool m_tooLarge = false;
    const QByteArray* m_upload = nullptr;
    qint64 m_uploadPos = 0;
};

// ---- failures ---------------------------------------------------------------------------------

namespace {

// The transfer step a failure happened in; it selects the wording of some messages.
enum class Step { Connect, Get, Put };

// Only CURLE_COULDNT_CONNECT is refined by errno; every other case gets the general text.
QString connectFailure(CURLcode code, long osErrno, const QString& where) {
    if (code == CURLE_COULDNT_CONNECT && osErrno == ECONNREFUSED)
        return QStringLiteral("Verbindung zu %1 abgelehnt.").arg(where);
    if (code == CURLE_COULDNT_CONNECT && osErrno == ETIMEDOUT)
        return QStringLiteral("Zeitüberschreitung beim Verbinden mit %1.").arg(where);
    if (code == CURLE_COULDNT_CONNECT && (osErrno == ENETUNREACH || osErrno == EHOSTUNREACH))
        return QStringLiteral("%1 ist nicht erreichbar.").arg(where);
    return QStringLiteral("Keine Verbindung zu %1 möglich.").arg(where);
}

// Put reports "cannot be saved", Get and Connect "cannot be read".
QString transferRefused(Step step, const QString& remoteName, const QString& reply) {
    if (step == Step::Put)
        return withReply(
            QStringLiteral("Die Datei „%1“ kann nicht gespeichert werden").arg(remoteName), reply);
    return withReply(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden").arg(remoteName),
                     reply);
}

// The German message for a failed libcurl transfer.
QString failureText(CURLcode code, Step step, const FailureContext& context,
                    const QString& remoteName) {
    // The reply is the last complete one from this transfer, because prepare reset the log.
    const Endpoint& endpoint = context.endpoint;
    const ReplyLog& r = context.replies;
    const long osErrno = context.osErrno;
    const QString reply = r.lastReply();
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Der Host „%1“ wurde nicht gefunden.").arg(endpoint.name);
    case CURLE_COULDNT_CONNECT:
        return connectFailure(code, osErrno, endpoint.display());
    case CURLE_OPERATION_TIMEDOUT:
        // libcurl reports a 421 ("closing control connection") as a time-out.
        if (r.lastCode() == 421)
            return withReply(QStringLiteral("Der Server hat die Verbindung beendet"), reply);
        return QStringLiteral("Der Server antwortet nicht.");
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return QStringLiteral("Zeitüberschreitung bei der Annahme.");
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_WEIRD_PASS_REPLY:
        return withReply(QStringLiteral("Anmeldung abgelehnt"), reply);
    case CURLE_FTP_PORT_FAILED:
        return withReply(QStringLiteral("Der Server lehnt die aktive Datenverbindung ab"), reply);
    case CURLE_FTP_ACCEPT_FAILED:
        return withReply(QStringLiteral("Die Datenverbindung ist gescheitert"), reply);
    case CURLE_FTP_COULDNT_SET_TYPE:
        return withReply(QStringLiteral("Der Server lehnt die Übertragungsart ab"), reply);
    case CURLE_QUOTE_ERROR:
        // The quote commands that can fail here are TYPE A from Connect and Get, or RNFR/RNTO and
        // DELE from Put.
        if (r.lastCommand() == QLatin1String("TYPE"))
            return withReply(QStringLiteral("Der Server lehnt die Übertragungsart ASCII ab"),
                             reply);
        return withReply(QStringLiteral("Der Server lehnt den Befehl %1 ab").arg(r.lastCommand()),
                         reply);
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
        return transferRefused(step, remoteName, reply);
    case CURLE_WEIRD_SERVER_REPLY:
        // A strange reply during Connect, or before any command was sent, means the server refused
        // the connection, e.g. in its greeting.
        if (step == Step::Connect || r.lastCommand().isEmpty())
            return withReply(QStringLiteral("Der Server hat die Verbindung abgewiesen"), reply);
        return withReply(QStringLiteral("Unerwartete Antwort des Servers"), reply);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("Die Verbindung zum Server wurde unterbrochen.");
    // Any other code shows libcurl's own English error text together with the reply.
    default:
        return withReply(QStringLiteral("Die FTP-Übertragung ist gescheitert (libcurl: %1)")
                             .arg(QString::fromUtf8(curl_easy_strerror(code))),
                         reply);
    }
}

// Every occurrence of the password becomes "***". An empty password is left alone, since there is
// nothing to replace.
QString scrub(QString text, const QString& password) {
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("***"));
    return text;
}

// Codes after which the server has refused a step but the control connection may still be usable;
// uploadReplacing then tries to delete the temporary file.
bool connectionStillUsable(CURLcode code) {
    switch (code) {
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_ACCEPT_FAILED:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- the adapter -------------------------------------------------------------------------------

CurlFtpClient::CurlFtpClient() : CurlFtpClient(Timeouts()) {}

// Only stores the settings; nothing connects until Connect.
CurlFtpClient::CurlFtpClient(Timeouts timeouts, qint64 maxDownloadBytes)
    : m_timeouts(timeouts), m_maxDownloadBytes(maxDownloadBytes) {}

CurlFtpClient::~CurlFtpClient() = default;

void CurlFtpClient::setHost(const QString& host) {
    m_host = host;
}
void CurlFtpClient::setUsername(const QString& username) {
    m_username = username;
}
void CurlFtpClient::setPassword(const QString& password) {
    m_password = password;
}
QString CurlFtpClient::host() const {
    return m_host;
}
QString CurlFtpClient::username() const {
    return m_username;
}
// True only after a successful Connect and before Disconnect; a failed Connect leaves it false.
bool CurlFtpClient::isConnected() const {
    return m_session != nullptr;
}

QString CurlFtpClient::temporaryName(const QString& remoteName) {
    // A 64-bit value from the system generator in hex, e.g. "index.php" gives
    // "index.php.kurz-3f9a….tmp".
    const quint64 unique = QRandomGenerator::system()->generate64();
    return remoteName + QStringLiteral(".kurz-") + QString::number(unique, 16) +
           QStringLiteral(".tmp");
}

void CurlFtpClient::Connect() {
    // Any earlier connection is closed first, so a failure below always leaves the client
    // disconnected.
    Disconnect();
    const Endpoint endpoint = parseHost(m_host);
    if (endpoint.name.isEmpty())
        throw FtpError(QStringLiteral("Der Host „%1“ ist ungültig.").arg(m_host));
    if (hasControlChar(m_username) || hasControlChar(m_password))
        throw FtpError(QStringLiteral("Anmeldename oder Passwort enthält unzulässige Zeichen."));
    auto session =
        std::make_unique<Session>(endpoint, m_username, m_password, m_timeouts, m_maxDownloadBytes);
    // Logging in and TYPE A run as one perform with no transfer. The session is kept only when
    // this succeeds.
    const CURLcode code = session->commands(CommandList{QStringLiteral("TYPE A")});
    if (code != CURLE_OK) {
        const QString text = failureText(code, Step::Connect, session->failure(), QString());
        session.reset(); // closes the connection before the failure reaches the caller
        throw FtpError(scrub(text, m_password));
    }
    m_session = std::move(session);
}

CurlFtpClient::Session& CurlFtpClient::session() {
    // Get and Put without a successful Connect end here.
    if (!m_session)
        throw FtpError(QStringLiteral("Keine Verbindung zum FTP-Server."));
    return *m_session;
}

QByteArray CurlFtpClient::Get(const QString& remoteName) {
    Session& s = session();
    if (remoteName.isEmpty() || hasControlChar(remoteName))
        throw FtpError(QStringLiteral("Der Dateiname „%1“ ist ungültig.").arg(remoteName));
    QByteArray bytes;
    // TYPE A is sent before RETR as a prequote on each download.
    const CURLcode code = s.download(remoteName, CommandList{QStringLiteral("TYPE A")}, bytes);
    // The size check comes first, because an oversized file also surfaces as a plain write error.
    if (code == CURLE_WRITE_ERROR && s.downloadTooLarge())
        throw FtpError(QStringLiteral("Die Datei „%1“ ist zu groß.").arg(remoteName));
    if (code != CURLE_OK)
        throw FtpError(scrub(failureText(code, Step::Get, s.failure(), remoteName), m_password));
    return bytes;
}

void CurlFtpClient::Put(const QByteArray& bytes, const QString& remoteName) {
    Session& s = session();
    if (remoteName.isEmpty() || hasControlChar(remoteName))
        throw FtpError(QStringLiteral("Der Dateiname „%1“ ist ungültig.").arg(remoteName));
    uploadReplacing(s, bytes, remoteName);
}

// Stores the bytes under a temporary name and renames that over the target. Where the server
// refuses the rename, the bytes go to the target directly and the temporary file is deleted.
void CurlFtpClient::uploadReplacing(Session& s, const QByteArray& bytes,
                                    const QString& remoteName) {
    const QString temp = temporaryName(remoteName);
    const CommandList type{QStringLiteral("TYPE A")};
    // RNFR and RNTO run as postquote commands after STOR, so the rename follows a complete upload.
    const CommandList rename{QStringLiteral("RNFR ") + temp, QStringLiteral("RNTO ") + remoteName};
    CURLcode code = s.upload(temp, bytes, type, rename);
    if (code == CURLE_OK)
        return;
    const QString command = s.replies().lastCommand();
    // Only a refusal of RNFR or RNTO leads to the direct upload; any other failure, including of
    // STOR itself, goes to the error path.
    const bool renameRefused = code == CURLE_QUOTE_ERROR && (command == QLatin1String("RNFR") ||
                                                             command == QLatin1String("RNTO"));
    if (renameRefused) {
        // The '*' prefix makes libcurl ignore a failure of DELE, so a kept temporary file does not
        // fail an upload that worked.
        const CommandList removeTemp{QStringLiteral("*DELE ") + temp};
        code = s.upload(remoteName, bytes, type, removeTemp);
        if (code == CURLE_OK)
            return;
    }
    // The message is built before the clean-up DELE, because commands() resets the reply log that
    // the message is drawn from.
    const QString text = scrub(failureText(code, Step::Put, s.failure(), remoteName), m_password);
    if (connectionStillUsable(code) && s.controlConnectionOpen())
        s.commands(CommandList{QStringLiteral("*DELE ") + temp});
    throw FtpError(text);
}

void CurlFtpClient::Disconnect() {
    // Destroying the Session sends QUIT and closes the connection; this does nothing when no
    // connection is open.
    m_session.reset();
}

} // namespace kurz
