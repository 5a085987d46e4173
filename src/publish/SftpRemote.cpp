#include "SftpRemote.h"

#include "CurlFailure.h"
#include "FtpFailure.h"
#include "RemoteErrors.h"

#include <QUrl>

#include <algorithm>

namespace kurz {

namespace {

// The German message for a failed libcurl operation over SFTP. what: "Die Datei „config.php“
// kann nicht gelesen werden" and the like, for refusals of the server.
QString sftpFailureText(CURLcode code, const CurlTransfer& transfer, const HostSetting& host,
                        const QString& what) {
    switch (CurlFailureOf(code)) {
    case CurlFailure::LoginDenied:
        return QStringLiteral("Anmeldung abgelehnt: Anmeldename oder Passwort stimmt nicht.");
    case CurlFailure::NotFound:
        return what + QStringLiteral(": Die Datei gibt es auf dem Server nicht.");
    case CurlFailure::AccessDenied:
        return what + QStringLiteral(": Der Zugriff wurde verweigert.");
    case CurlFailure::UploadFailed:
    case CurlFailure::CommandRefused:
    case CurlFailure::DiskFull:
        return WithReply(what, transfer.errorText());
    case CurlFailure::HostUnknown:
    case CurlFailure::ConnectFailed:
    case CurlFailure::TimedOut:
    case CurlFailure::Interrupted:
        return FtpFailureText(code, RemoteStep::Other, transfer, host, QString());
    default:
        return WithReply(QStringLiteral("Die SFTP-Verbindung ist gescheitert"),
                         transfer.errorText().isEmpty()
                             ? QString::fromUtf8(curl_easy_strerror(code))
                             : transfer.errorText());
    }
}

QString quoted(const QString& path) {
    QString text = path;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

SftpRemote::SftpRemote(Login login, RemoteOptions options, RemoteHooks hooks)
    : CurlRemote(std::move(login), std::move(options), std::move(hooks), "sftp", "~/"),
      m_trust(m_login.host, m_options, m_hooks) {}

// Quote commands take paths literally when quoted (no "/~/"): the login folder comes from the
// server.
QString SftpRemote::quotedPath(const QString& name) const {
    QString home = m_home;
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return quoted(home + m_login.host.folder + name);
}

void SftpRemote::setOptions(CurlTransfer& transfer) {
    CURL* h = transfer.handle();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "sftp");
    // Many hosters offer password login only as keyboard-interactive.
    curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                     long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectMs));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, WholeSeconds(m_options.stallMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, WholeSeconds(m_options.stallMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 0L);
    m_trust.install(h);
}

CURLcode SftpRemote::logIn(CurlTransfer& transfer) {
    const CURLcode code = transfer.perform(url(QString()));
    if (code != CURLE_OK)
        return code;
    const char* home = nullptr;
    curl_easy_getinfo(transfer.handle(), CURLINFO_FTP_ENTRY_PATH, &home);
    m_home = home ? QString::fromUtf8(home) : QStringLiteral("/");
    return code;
}

QString SftpRemote::failureText(CURLcode code, RemoteStep step, const QString& name) const {
    return sftpFailureText(code, *openTransfer(), m_login.host, RefusedWhat(step, name));
}

// A refused host key is the message of a failed login.
std::exception_ptr SftpRemote::errorOf(RemoteStep step, const QString& text) const {
    if (step == RemoteStep::Connect && m_trust.keyChanged())
        return std::make_exception_ptr(HostKeyChangedError(m_trust.refusal()));
    if (step == RemoteStep::Connect && !m_trust.refusal().isEmpty())
        return std::make_exception_ptr(SftpError(m_trust.refusal()));
    return std::make_exception_ptr(SftpError(text));
}

void SftpRemote::failWith(CURLcode code, const QString& what) {
    CurlTransfer& t = transfer();
    if (code == CURLE_ABORTED_BY_CALLBACK && t.cancelled())
        throw PublishCancelled{};
    throw SftpError(sftpFailureText(code, t, m_login.host, what));
}

// An offset beyond the end is found by a stat first: libcurl 7.88 would fail the resume with the
// remote file left open, its handle never freed. A fresh stamp of the file that reached offset
// (expectedSize >= 0, as the statistics ask before every read) spares that round trip; a file
// cut shorter in between still gives nullopt, its handle then open until the logout.
CURLcode SftpRemote::get(CurlTransfer& t, const QByteArray& url, QByteArray& out, Mode mode,
                         qint64 expectedSize, qint64 offset) {
    if (offset > 0 && expectedSize < 0) {
        const CURLcode code = statOf(url);
        if (code != CURLE_OK)
            return code;
        if (t.fileStamp().size >= 0 && t.fileStamp().size < offset)
            return CURLE_BAD_DOWNLOAD_RESUME;
    }
    return CurlRemote::get(t, url, out, mode, expectedSize, offset);
}

bool SftpRemote::command(const QString& name, const QStringList& paths, bool evenIfCancelled) {
    CurlTransfer& t = transfer();
    QString line = name;
    for (const QString& path : paths)
        line += QLatin1Char(' ') + quotedPath(path);
    const CommandList list{line};
    const CURLcode code = evenIfCancelled ? t.performEvenIfCancelled(url(QString()), list.get())
                                          : t.perform(url(QString()), list.get());
    if (code == CURLE_QUOTE_ERROR)
        return false;
    if (code != CURLE_OK)
        failWith(code, QStringLiteral("Der Befehl %1 ist gescheitert").arg(name));
    return true;
}

void SftpRemote::replace(const QByteArray& bytes, const QString& name) {
    CurlTransfer& t = transfer();
    CheckRemoteName(name);
    const QString what = RefusedWhat(RemoteStep::Put, name);
    const QString temp = TemporaryName(name);
    const CURLcode code = t.upload(url(temp), bytes, nullptr, nullptr);
    if (code != CURLE_OK) {
        const QString text = sftpFailureText(code, t, m_login.host, what);
        const bool cancelled = code == CURLE_ABORTED_BY_CALLBACK && t.cancelled();
        try {
            // What arrived of the table goes again, even though the user stopped.
            command(QStringLiteral("rm"), {temp}, cancelled);
        } catch (const KurzError&) {
            // The server is gone; nothing more can be cleaned up.
        }
        if (cancelled)
            throw PublishCancelled{};
        throw SftpError(text);
    }
    const QString aside = AsideName(name);
    const bool setAside = command(QStringLiteral("rename"), {name, aside});
    if (!setAside && stamp(name)) {
        command(QStringLiteral("rm"), {temp});
        throw SftpError(what + QStringLiteral(": Die alte Datei lässt sich nicht umbenennen."));
    }
    if (!command(QStringLiteral("rename"), {temp, name})) {
        if (setAside && !command(QStringLiteral("rename"), {aside, name}))
            throw SftpError(what + QStringLiteral(". Die bisherige Datei liegt als „%1“ auf dem "
                                                  "Server; bitte in „%2“ umbenennen.")
                                       .arg(m_login.host.folder + aside, name));
        command(QStringLiteral("rm"), {temp});
        throw SftpError(what + QLatin1Char('.'));
    }
    if (setAside)
        command(QStringLiteral("rm"), {aside});
}

std::optional<RemoteStamp> SftpRemote::stamp(const QString& name) {
    CurlTransfer& t = transfer();
    CheckRemotePath(name);
    CURLcode code = statOf(url(name));
    if (code == CURLE_REMOTE_ACCESS_DENIED) {
        // ProFTPD's mod_sftp refuses to open a folder as a file. With a trailing slash libcurl
        // reads the folder's attributes and lists it instead of opening it.
        // A folder removed in between (a lock released) is gone, as it would be for a file;
        // libcurl may then list nothing without a time.
        code = statOf(url(name) + '/');
        if (code == CURLE_OK) {
            const RemoteStamp folder{-1, t.fileStamp().modified};
            stamped(name, folder);
            return folder;
        }
        if (code != CURLE_REMOTE_FILE_NOT_FOUND)
            code = CURLE_REMOTE_ACCESS_DENIED;
    }
    if (code == CURLE_REMOTE_FILE_NOT_FOUND) {
        stamped(name, std::nullopt);
        return std::nullopt;
    }
    if (code != CURLE_OK)
        failWith(code, QStringLiteral("„%1“ kann nicht geprüft werden").arg(name));
    const RemoteStamp stamp = t.fileStamp();
    stamped(name, stamp);
    return stamp;
}

CURLcode SftpRemote::statOf(const QByteArray& url) {
    CurlTransfer& t = transfer();
    CURL* h = t.handle();
    curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    const CURLcode code = t.perform(url);
    curl_easy_setopt(h, CURLOPT_FILETIME, 0L);
    return code;
}

bool SftpRemote::send(Command command, const QString& name, const QString& to,
                      bool evenIfCancelled) {
    switch (command) {
    case Command::MakeFolder:
        return this->command(QStringLiteral("mkdir"), {name}, evenIfCancelled);
    case Command::RemoveFolder:
        return this->command(QStringLiteral("rmdir"), {name}, evenIfCancelled);
    case Command::Rename:
        return this->command(QStringLiteral("rename"), {name, to}, evenIfCancelled);
    }
    return false;
}

} // namespace kurz
