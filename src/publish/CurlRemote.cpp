#include "CurlRemote.h"

namespace kurz {

namespace {

// Whether the server answered, with a refusal: not a cancel, a broken or silent connection.
bool refusal(CURLcode code) {
    switch (CurlFailureOf(code)) {
    case CurlFailure::Aborted:
    case CurlFailure::TimedOut:
    case CurlFailure::AcceptTimedOut:
    case CurlFailure::Interrupted:
    case CurlFailure::HostUnknown:
    case CurlFailure::ConnectFailed:
        return false;
    default:
        return true;
    }
}

} // namespace

CurlRemote::CurlRemote(Login login, RemoteOptions options, RemoteHooks hooks, const char* scheme,
                       const char* root)
    : m_login(std::move(login)), m_options(std::move(options)), m_hooks(std::move(hooks)),
      m_scheme(scheme), m_root(root) {}

CurlRemote::~CurlRemote() {
    disconnect();
}

QByteArray CurlRemote::url(const QString& name) const {
    return RemoteUrl(m_scheme, m_login.host, m_root, name);
}

CurlTransfer& CurlRemote::transfer() {
    if (!m_transfer)
        raise(RemoteStep::Other, QStringLiteral("Keine Verbindung zum Server."));
    return *m_transfer;
}

void CurlRemote::connect() {
    disconnect();
    if (LoginUnsendable(m_login))
        raise(RemoteStep::Other,
              QStringLiteral("Anmeldename oder Passwort enthält unzulässige Zeichen."));
    m_transfer = std::make_unique<CurlTransfer>(m_hooks, m_options);
    setOptions(*m_transfer);
    SetLogin(*m_transfer, m_login);
    CURLcode code = CURLE_OK;
    try {
        code = logIn(*m_transfer);
    } catch (...) {
        disconnect();
        throw;
    }
    if (code != CURLE_OK)
        fail(code, RemoteStep::Connect, QString());
}

void CurlRemote::disconnect() noexcept {
    m_transfer.reset();
    m_stampedName.clear();
}

void CurlRemote::fail(CURLcode code, RemoteStep step, const QString& name) {
    CurlTransfer& t = transfer();
    const bool cancelled = code == CURLE_ABORTED_BY_CALLBACK && t.cancelled();
    const QString text = cancelled ? QString() : failureText(code, step, name);
    if (step == RemoteStep::Connect)
        disconnect(); // closes the connection before the failure reaches the caller
    else if (!cancelled)
        recover(code);
    if (cancelled)
        throw PublishCancelled{};
    raise(step, text);
}

void CurlRemote::stamped(const QString& name, const std::optional<RemoteStamp>& stamp) {
    m_stampedName = name;
    m_stampedSize = stamp ? stamp->size : -1;
    m_stampedAt = transfer().operations();
}

qint64 CurlRemote::stampedSize(const QString& name) const {
    const bool fresh =
        m_transfer && name == m_stampedName && m_transfer->operations() == m_stampedAt;
    return fresh ? m_stampedSize : -1;
}

QByteArray CurlRemote::download(const QString& name) {
    return *fetch(name, Mode::Text, 0);
}

std::optional<QByteArray> CurlRemote::downloadFrom(const QString& name, qint64 offset) {
    return fetch(name, Mode::Bytes, std::max<qint64>(0, offset));
}

CURLcode CurlRemote::get(CurlTransfer& t, const QByteArray& url, QByteArray& out, Mode,
                         qint64 expectedSize, qint64 offset) {
    return t.download(url, out, m_options.maxDownloadBytes, nullptr, expectedSize, offset);
}

// The bytes from offset on, as a fresh stamp of name told the size, are refused before the
// transfer when they are above the limit (a transfer as text is never smaller than the file), and
// otherwise reserved as the buffer's.
std::optional<QByteArray> CurlRemote::fetch(const QString& name, Mode mode, qint64 offset) {
    CurlTransfer& t = transfer();
    if (mode == Mode::Text)
        CheckRemoteName(name);
    else
        CheckRemotePath(name);
    const QString tooLarge = QStringLiteral("Die Datei „%1“ ist zu groß.").arg(name);
    const qint64 stampedNow = stampedSize(name);
    const qint64 expectedSize = stampedNow >= offset ? stampedNow - offset : -1;
    if (expectedSize > m_options.maxDownloadBytes)
        raise(RemoteStep::Get, tooLarge);
    QByteArray bytes;
    const CURLcode code = get(t, url(name), bytes, mode, expectedSize, offset);
    if (code == CURLE_BAD_DOWNLOAD_RESUME && offset > 0)
        return std::nullopt; // the file ends before offset
    if (code == CURLE_WRITE_ERROR && t.downloadTooLarge())
        raise(RemoteStep::Get, tooLarge);
    if (code != CURLE_OK)
        fail(code, RemoteStep::Get, name);
    return bytes;
}

// A refused listing may mean a missing folder. Servers say so in many ways (550, 450 where
// libcurl expects the data connection, ProFTPD over FTPES by dropping it); the folder's stamp
// decides.
QStringList CurlRemote::namesIn(const QString& folder) {
    CurlTransfer& t = transfer();
    CheckRemoteName(folder);
    QByteArray listing;
    curl_easy_setopt(t.handle(), CURLOPT_DIRLISTONLY, 1L);
    const CURLcode code =
        t.download(url(folder) + '/', listing, m_options.maxDownloadBytes, nullptr);
    curl_easy_setopt(t.handle(), CURLOPT_DIRLISTONLY, 0L);
    if (code == CURLE_OK)
        return ListedNames(listing);
    if (code == CURLE_WRITE_ERROR && t.downloadTooLarge())
        raise(RemoteStep::List, QStringLiteral("Der Ordner „%1“ ist zu groß.").arg(folder));
    if (!refusal(code))
        fail(code, RemoteStep::List, folder);
    const QString text = failureText(code, RemoteStep::List, folder);
    // Some servers leave a reply of the refused listing unread (ProFTPD, and pyftpdlib over
    // FTPES now and then), which would answer the stamp below: it goes over a fresh connection.
    try {
        connect();
    } catch (const KurzError&) {
        // The stamp then fails with the connection's own message.
    }
    if (!stamp(folder))
        return {};
    raise(RemoteStep::List, text);
}

bool CurlRemote::makeFolder(const QString& name) {
    CheckRemoteName(name);
    return send(Command::MakeFolder, name, QString(), false);
}

bool CurlRemote::removeFolder(const QString& name) {
    CheckRemoteName(name);
    return send(Command::RemoveFolder, name, QString(), true);
}

bool CurlRemote::rename(const QString& from, const QString& to) {
    CheckRemoteName(from);
    CheckRemoteName(to);
    return send(Command::Rename, from, to, false);
}

QStringList ListedNames(const QByteArray& listing) {
    QStringList names;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString name = QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1));
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
            HasControlChar(name))
            continue;
        names.append(name);
    }
    return names;
}

} // namespace kurz
