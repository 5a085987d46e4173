#include "FtpRemote.h"

#include "FtpListing.h"
#include "KurzError.h"
#include "RemoteErrors.h"
#include "TlsTrust.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace kurz {

namespace {

// The facts of an MLST reply ("250- type=file;size=12;modify=20240101120000; name"), UTC.
std::optional<RemoteStamp> parseFacts(const QString& reply) {
    static const QRegularExpression modify(QStringLiteral("modify=(\\d{14})"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression size(QStringLiteral("(?:^|;| )size=(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    RemoteStamp stamp;
    const QRegularExpressionMatch time = modify.match(reply);
    if (time.hasMatch()) {
        stamp.modified = QDateTime::fromString(time.captured(1), QStringLiteral("yyyyMMddHHmmss"));
        stamp.modified.setTimeSpec(Qt::UTC);
    }
    const QRegularExpressionMatch bytes = size.match(reply);
    if (bytes.hasMatch())
        stamp.size = bytes.captured(1).toLongLong();
    return stamp;
}

// Whether the server refused the temporary upload itself: 550 or 553 to the STOR of the
// temporary name (an account that may overwrite the table but not create files), or the rename
// over the table (RNFR/RNTO). The bytes then go straight under the table's name. Not after 552
// (storage exceeded): storing over the table could then leave it cut off.
bool temporaryUploadRefused(CURLcode code, const FtpReplyLog& replies) {
    const QString command = replies.lastCommand();
    if (code == CURLE_UPLOAD_FAILED && command == QLatin1String("STOR")) {
        const int reply = replies.lastExchange(command).code;
        return reply == 550 || reply == 553;
    }
    return code == CURLE_QUOTE_ERROR &&
           (command == QLatin1String("RNFR") || command == QLatin1String("RNTO"));
}

} // namespace

FtpRemote::FtpRemote(Login login, RemoteOptions options, RemoteHooks hooks)
    : m_login(std::move(login)), m_options(std::move(options)), m_hooks(std::move(hooks)) {
    if (m_login.host.kind == ConnectionKind::Ftpes)
        m_trust = std::make_unique<TlsTrust>(m_login.host, m_options, m_hooks);
}

FtpRemote::~FtpRemote() {
    disconnect();
}

QByteArray FtpRemote::url(const QString& name) const {
    return RemoteUrl("ftp", m_login.host, "", name);
}

void FtpRemote::setOptions(CurlTransfer& transfer) const {
    CURL* h = transfer.handle();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    SetLogin(transfer, m_login);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    // No SIZE before RETR: under type A the server's size is not the size it sends.
    curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // Binary on libcurl's side: no line end is converted in either direction.
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(h, CURLOPT_CRLF, 0L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 0L);
    if (m_login.host.kind == ConnectionKind::ClassicFtp) {
        curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
        // Active mode with PORT on the control connection's own address, a port the system
        // chooses; CurlTransfer takes the data connection from the server's address only.
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
        curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, long(m_options.listenMs));
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, WholeSeconds(m_options.replyMs));
        // No connect time-out of the client's own: the system's applies.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(INT_MAX));
        return;
    }
    curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
    // The data connection goes to the control connection's address, never to the one in the
    // PASV reply (which a server could point anywhere).
    curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, WholeSeconds(m_options.stallMs));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, WholeSeconds(m_options.stallMs));
    if (m_login.host.kind == ConnectionKind::Ftpes) {
        // Explicit TLS: AUTH TLS first, TLS required for control and data, never clear text.
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 1L);
    }
}

CurlTransfer& FtpRemote::transfer() {
    if (!m_transfer)
        throw FtpError(QStringLiteral("Keine Verbindung zum Server."));
    return *m_transfer;
}

CURLcode FtpRemote::login(CurlTransfer& transfer) {
    const CommandList type{QStringLiteral("TYPE A")};
    CURLcode code = transfer.perform(url(QString()), type.get());
    // Only 200 is taken for TYPE A (a 202 "superfluous" would leave the server's type unknown).
    if (code == CURLE_OK && transfer.replies().lastExchange(QStringLiteral("TYPE")).code != 200)
        code = CURLE_QUOTE_ERROR;
    return code;
}

void FtpRemote::connect() {
    disconnect();
    if (LoginUnsendable(m_login))
        throw FtpError(QStringLiteral("Anmeldename oder Passwort enthält unzulässige Zeichen."));
    m_transfer = std::make_unique<CurlTransfer>(m_hooks, m_options);
    setOptions(*m_transfer);
    CURLcode code = CURLE_OK;
    try {
        code = m_trust ? m_trust->connect(*m_transfer, [this] { return login(*m_transfer); })
                       : login(*m_transfer);
    } catch (...) {
        disconnect();
        throw;
    }
    if (code != CURLE_OK)
        fail(code, FtpStep::Connect, QString());
}

void FtpRemote::fail(CURLcode code, FtpStep step, const QString& name) {
    CurlTransfer& t = transfer();
    if (code == CURLE_ABORTED_BY_CALLBACK && t.cancelled()) {
        if (step == FtpStep::Connect)
            disconnect();
        throw PublishCancelled{};
    }
    const QString text = FtpFailureText(code, step, t, m_login.host, name);
    if (step == FtpStep::Connect)
        disconnect(); // closes the connection before the failure reaches the caller
    else if (DataHandshakeDropped(code, t))
        connect(); // a fresh control connection for the next operation
    throw FtpError(text);
}

qint64 FtpRemote::stampedSize(const QString& name) const {
    return name == m_stampedName && commandCount() == m_stampedAt ? m_stampedSize : -1;
}

// A table the server says is larger than the limit is refused before RETR (under type A the
// transfer is never smaller than the file); otherwise its size is the buffer's.
QByteArray FtpRemote::download(const QString& name) {
    CurlTransfer& t = transfer();
    CheckRemoteName(name);
    const QString tooLarge = QStringLiteral("Die Datei „%1“ ist zu groß.").arg(name);
    const qint64 expectedSize = stampedSize(name);
    if (expectedSize > m_options.maxDownloadBytes)
        throw FtpError(tooLarge);
    QByteArray bytes;
    const CommandList type{QStringLiteral("TYPE A")};
    const CURLcode code =
        t.download(url(name), bytes, m_options.maxDownloadBytes, type.get(), expectedSize);
    if (code == CURLE_WRITE_ERROR && t.downloadTooLarge())
        throw FtpError(tooLarge);
    if (code != CURLE_OK)
        fail(code, FtpStep::Get, name);
    // Pure-FTPd puts a CR before every LF under TYPE A, also after the CR of a file stored with
    // CR LF: one line end, not a line end and an empty line.
    bytes.replace("\r\r\n", "\r\n");
    return bytes;
}

void FtpRemote::replace(const QByteArray& bytes, const QString& name) {
    CurlTransfer& t = transfer();
    CheckRemoteName(name);
    const QString temp = TemporaryName(name);
    const CommandList type{QStringLiteral("TYPE A")};
    const CommandList renameIn{QStringLiteral("RNFR ") + path(temp),
                               QStringLiteral("RNTO ") + path(name)};
    CURLcode code = t.upload(url(temp), bytes, type.get(), renameIn.get());
    if (code == CURLE_OK)
        return;
    const CommandList removeTemp{QStringLiteral("*DELE ") + path(temp)};
    if (temporaryUploadRefused(code, t.replies())) {
        code = t.upload(url(name), bytes, type.get(), removeTemp.get());
        if (code == CURLE_OK)
            return;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && t.cancelled()) {
        // What arrived of the table goes again, even though the user stopped.
        t.performEvenIfCancelled(url(QString()), removeTemp.get());
        throw PublishCancelled{};
    }
    const QString text = FtpFailureText(code, FtpStep::Put, t, m_login.host, name);
    // The temporary file goes again where the server still listens.
    t.perform(url(QString()), removeTemp.get());
    throw FtpError(text);
}

CURLcode FtpRemote::commands(const CommandList& list, bool evenIfCancelled) {
    CurlTransfer& t = transfer();
    const CURLcode code = evenIfCancelled ? t.performEvenIfCancelled(url(QString()), list.get())
                                          : t.perform(url(QString()), list.get());
    if (code != CURLE_OK && code != CURLE_QUOTE_ERROR)
        fail(code, FtpStep::Other, QString());
    return code;
}

bool FtpRemote::makeFolder(const QString& name) {
    CheckRemoteName(name);
    commands(CommandList{QStringLiteral("*MKD ") + path(name)});
    return transfer().replies().lastExchange(QStringLiteral("MKD")).code == 257;
}

bool FtpRemote::removeFolder(const QString& name) {
    CheckRemoteName(name);
    commands(CommandList{QStringLiteral("*RMD ") + path(name)}, true);
    return transfer().replies().lastExchange(QStringLiteral("RMD")).code / 100 == 2;
}

bool FtpRemote::rename(const QString& from, const QString& to) {
    CheckRemoteName(from);
    CheckRemoteName(to);
    commands(CommandList{QStringLiteral("RNFR ") + path(from), QStringLiteral("RNTO ") + path(to)});
    return transfer().replies().lastExchange(QStringLiteral("RNTO")).code / 100 == 2;
}

// MLST answers for files and folders alike (MDTM often refuses folders); its facts come as the
// middle line of the reply. A server without MLST (500, 502) leaves unsupported set.
std::optional<RemoteStamp> FtpRemote::stampByMlst(const QString& name, bool& unsupported) {
    commands(CommandList{QStringLiteral("*MLST ") + path(name)});
    const FtpReplyLog::Exchange reply = transfer().replies().lastExchange(QStringLiteral("MLST"));
    unsupported = reply.code == 500 || reply.code == 502 || reply.code == 0;
    if (reply.code / 100 != 2)
        return std::nullopt;
    return parseFacts(reply.reply);
}

// MDTM and SIZE, for servers without MLST: files only.
std::optional<RemoteStamp> FtpRemote::stampByMdtm(const QString& name) {
    CurlTransfer& t = transfer();
    CURL* h = t.handle();
    curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
    const CURLcode code = t.perform(url(name));
    curl_easy_setopt(h, CURLOPT_FILETIME, 0L);
    curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    if (code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_FTP_COULDNT_RETR_FILE)
        return std::nullopt;
    if (code != CURLE_OK)
        fail(code, FtpStep::Other, name);
    return t.fileStamp();
}

// LIST of the folder, for folders on servers without MLST (vsftpd): the time to the minute in
// the server's wall clock (FtpListing.h).
std::optional<RemoteStamp> FtpRemote::stampByList(const QString& name) {
    QByteArray listing;
    const CommandList type{QStringLiteral("TYPE A")};
    const CURLcode code =
        transfer().download(url(QString()), listing, m_options.maxDownloadBytes, type.get());
    if (code != CURLE_OK)
        fail(code, FtpStep::Other, name);
    return ListedStamp(listing, name, QDateTime::currentDateTimeUtc());
}

std::optional<RemoteStamp> FtpRemote::stamp(const QString& name) {
    CheckRemoteName(name);
    bool unsupported = false;
    std::optional<RemoteStamp> stamp = stampByMlst(name, unsupported);
    if (unsupported) {
        stamp = stampByMdtm(name);
        if (!stamp)
            stamp = stampByList(name);
    }
    m_stampedName = name;
    m_stampedSize = stamp ? stamp->size : -1;
    m_stampedAt = commandCount();
    return stamp;
}

void FtpRemote::disconnect() noexcept {
    if (!m_transfer)
        return;
    m_commandsBefore += m_transfer->replies().commandCount();
    m_transfer.reset();
}

} // namespace kurz
