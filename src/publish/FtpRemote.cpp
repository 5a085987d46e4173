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
    : CurlRemote(std::move(login), std::move(options), std::move(hooks), "ftp", "") {
    if (m_login.host.kind == ConnectionKind::Ftpes)
        m_trust = std::make_unique<TlsTrust>(m_login.host, m_options, m_hooks);
}

// The connection closes while the TLS trust it was made with still exists.
FtpRemote::~FtpRemote() {
    disconnect();
}

void FtpRemote::setOptions(CurlTransfer& transfer) {
    transfer.logReplies();
    CURL* h = transfer.handle();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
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

// The classic kind sets type A right after the login; the others with their first transfer.
CURLcode FtpRemote::logIn(CurlTransfer& transfer) {
    m_typeTaken = false;
    const auto logInOnce = [&] {
        if (m_login.host.kind == ConnectionKind::ClassicFtp)
            return sendTypeA(transfer);
        return transfer.perform(url(QString()));
    };
    return m_trust ? m_trust->connect(transfer, logInOnce) : logInOnce();
}

// TYPE A on its own; only 200 is taken (a 202 "superfluous" would leave the server's type
// unknown).
CURLcode FtpRemote::sendTypeA(CurlTransfer& transfer) {
    const CommandList type{QStringLiteral("TYPE A")};
    CURLcode code = transfer.perform(url(QString()), type.get());
    if (code == CURLE_OK && transfer.replies().lastExchange(QStringLiteral("TYPE")).code != 200)
        code = CURLE_QUOTE_ERROR;
    m_typeTaken = code == CURLE_OK;
    return code;
}

void FtpRemote::checkTypeA(const CurlTransfer& transfer) {
    const FtpReplyLog::Exchange type = transfer.replies().lastExchange(QStringLiteral("TYPE"));
    m_typeTaken = type.code == 200;
    if (!m_typeTaken)
        raise(
            RemoteStep::Other,
            WithReply(QStringLiteral("Der Server lehnt die Übertragungsart ASCII ab"), type.reply));
}

QString FtpRemote::failureText(CURLcode code, RemoteStep step, const QString& name) const {
    return FtpFailureText(code, step, *openTransfer(), m_login.host, name);
}

std::exception_ptr FtpRemote::errorOf(RemoteStep, const QString& text) const {
    return std::make_exception_ptr(FtpError(text));
}

// A refusal that libcurl took for a broken reply (a 450 to NLST where ProFTPD over FTPES is in the
// middle of the data connection) or a dropped data connection leaves replies unread on the
// control connection, which would answer the next command: a fresh one for the next operation.
// Should that fail, the next operation says so; the failure at hand keeps its own message.
void FtpRemote::recover(CURLcode code) {
    const CurlFailure failure = CurlFailureOf(code);
    if (!DataHandshakeDropped(code, transfer()) && failure != CurlFailure::PassiveRefused &&
        failure != CurlFailure::WeirdReply)
        return;
    try {
        connect();
    } catch (const KurzError&) {
    }
}

// As text: TYPE A right before RETR, and the bytes dropped unless the server took it. Pure-FTPd
// puts a CR before every LF under TYPE A, also after the CR of a file stored with CR LF: one line
// end, not a line end and an empty line. As bytes: TYPE I, and SIZE so that libcurl can tell an
// offset beyond the end (REST alone would not).
CURLcode FtpRemote::get(CurlTransfer& t, const QByteArray& url, QByteArray& out, Mode mode,
                        qint64 expectedSize, qint64 offset) {
    if (mode == Mode::Bytes) {
        const CommandList binary{QStringLiteral("TYPE I")};
        curl_easy_setopt(t.handle(), CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
        const CURLcode code =
            t.download(url, out, m_options.maxDownloadBytes, binary.get(), expectedSize, offset);
        curl_easy_setopt(t.handle(), CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        return code;
    }
    const CommandList type{QStringLiteral("TYPE A")};
    const CURLcode code =
        t.download(url, out, m_options.maxDownloadBytes, type.get(), expectedSize);
    if (code != CURLE_OK)
        return code;
    checkTypeA(t);
    out.replace("\r\r\n", "\r\n");
    return code;
}

void FtpRemote::replace(const QByteArray& bytes, const QString& name) {
    CurlTransfer& t = transfer();
    CheckRemoteName(name);
    if (!m_typeTaken) {
        const CURLcode code = sendTypeA(t);
        if (code != CURLE_OK)
            fail(code, RemoteStep::Put, name);
    }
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
    const QString text = FtpFailureText(code, RemoteStep::Put, t, m_login.host, name);
    // The temporary file goes again where the server still listens.
    t.perform(url(QString()), removeTemp.get());
    throw FtpError(text);
}

CURLcode FtpRemote::commands(const CommandList& list, bool evenIfCancelled) {
    CurlTransfer& t = transfer();
    const CURLcode code = evenIfCancelled ? t.performEvenIfCancelled(url(QString()), list.get())
                                          : t.perform(url(QString()), list.get());
    if (code != CURLE_OK && code != CURLE_QUOTE_ERROR)
        fail(code, RemoteStep::Other, QString());
    return code;
}

bool FtpRemote::send(Command command, const QString& name, const QString& to,
                     bool evenIfCancelled) {
    const FtpReplyLog& replies = transfer().replies();
    switch (command) {
    case Command::MakeFolder:
        commands(CommandList{QStringLiteral("*MKD ") + path(name)}, evenIfCancelled);
        return replies.lastExchange(QStringLiteral("MKD")).code == 257;
    case Command::RemoveFolder:
        commands(CommandList{QStringLiteral("*RMD ") + path(name)}, evenIfCancelled);
        return replies.lastExchange(QStringLiteral("RMD")).code / 100 == 2;
    case Command::Rename:
        commands(
            CommandList{QStringLiteral("RNFR ") + path(name), QStringLiteral("RNTO ") + path(to)},
            evenIfCancelled);
        return replies.lastExchange(QStringLiteral("RNTO")).code / 100 == 2;
    }
    return false;
}

// MLST answers for files and folders alike (MDTM often refuses folders); its facts come as the
// middle line of the reply. A server without MLST (500, 502) is not asked again.
std::optional<RemoteStamp> FtpRemote::stampByMlst(const QString& name) {
    commands(CommandList{QStringLiteral("*MLST ") + path(name)});
    const FtpReplyLog::Exchange reply = transfer().replies().lastExchange(QStringLiteral("MLST"));
    m_noMlst = reply.code == 500 || reply.code == 502 || reply.code == 0;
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
        fail(code, RemoteStep::Other, name);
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
        fail(code, RemoteStep::Other, name);
    return ListedStamp(listing, name, QDateTime::currentDateTimeUtc());
}

std::optional<RemoteStamp> FtpRemote::stamp(const QString& name) {
    CheckRemotePath(name);
    std::optional<RemoteStamp> stamp;
    if (!m_noMlst)
        stamp = stampByMlst(name);
    if (m_noMlst) {
        stamp = stampByMdtm(name);
        if (!stamp)
            stamp = stampByList(name);
    }
    stamped(name, stamp);
    return stamp;
}

} // namespace kurz
