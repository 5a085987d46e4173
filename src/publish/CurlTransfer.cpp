#include "CurlTransfer.h"

#include "KurzError.h"
#include "RemoteErrors.h"

#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kurz {

namespace {

// Short, so that a cancel is seen at once, and because libcurl 7.88 does not always wake its
// poll when a passive data connection is up or libssh2 can go on: with its own longer waits
// (up to the 200 ms of its connect timer) a publish idled for that long now and then.
constexpr int PollMs = 20;
// While a TLS handshake runs: libcurl does not wake its poll for the server's answers on a data
// connection (FTPES), so each of them would wait for the next round (bench/publish: 10-25 ms a
// publish at 20 ms). A handshake lasts a few round trips, so the busier polling costs little.
constexpr int HandshakePollMs = 1;
// The longest a step that must run after a cancel (releasing the lock) may take.
constexpr int CancelledStepMs = 500;

// The address of a socket's peer as text ("192.0.2.1", "2001:db8::1"); empty when unknown.
QString peerAddress(curl_socket_t socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return QString();
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = nullptr;
    if (address.ss_family == AF_INET)
        raw = &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr;
    else if (address.ss_family == AF_INET6)
        raw = &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr;
    if (!raw || !::inet_ntop(address.ss_family, raw, text, sizeof text))
        return QString();
    return QString::fromLatin1(text);
}

// Whether two textual addresses are the same address (IPv6 may be written in several ways).
bool sameAddress(const QString& a, const QString& b) {
    unsigned char first[sizeof(in6_addr)] = {};
    unsigned char second[sizeof(in6_addr)] = {};
    for (const int family : {AF_INET, AF_INET6}) {
        if (::inet_pton(family, a.toLatin1().constData(), first) == 1)
            return ::inet_pton(family, b.toLatin1().constData(), second) == 1 &&
                   std::memcmp(first, second, sizeof first) == 0;
    }
    return false;
}

} // namespace

RemoteStamp CurlTransfer::fileStamp() const {
    RemoteStamp stamp;
    curl_off_t time = -1;
    curl_off_t size = -1;
    curl_easy_getinfo(m_easy, CURLINFO_FILETIME_T, &time);
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (time >= 0)
        stamp.modified = QDateTime::fromSecsSinceEpoch(qint64(time), Qt::UTC);
    stamp.size = size >= 0 ? qint64(size) : -1;
    return stamp;
}

long WholeSeconds(int ms) {
    return std::max(1L, (long(ms) + 999) / 1000);
}

bool HasControlChar(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

namespace {

QString uniqueSibling(const QString& name, const char* suffix) {
    const quint64 unique = QRandomGenerator::system()->generate64();
    return name + QStringLiteral(".kurz-") + QString::number(unique, 16) + QLatin1String(suffix);
}

} // namespace

QString TemporaryName(const QString& name) {
    return uniqueSibling(name, ".tmp");
}

QString AsideName(const QString& name) {
    return uniqueSibling(name, ".old");
}

void SetLogin(CurlTransfer& transfer, const Login& login) {
    curl_easy_setopt(transfer.handle(), CURLOPT_USERNAME, login.username.toUtf8().constData());
    curl_easy_setopt(transfer.handle(), CURLOPT_PASSWORD, login.password.toUtf8().constData());
}

bool LoginUnsendable(const Login& login) {
    return HasControlChar(login.username) || HasControlChar(login.password);
}

void CheckRemoteName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        HasControlChar(name) || name.contains(QLatin1Char('/')))
        throw TransferError(QStringLiteral("Der Dateiname „%1“ ist ungültig.").arg(name));
}

void CheckRemotePath(const QString& path) {
    for (const QString& part : path.split(QLatin1Char('/')))
        CheckRemoteName(part);
}

QByteArray RemoteUrl(const char* scheme, const HostSetting& host, const char* root,
                     const QString& name) {
    QByteArray url = scheme + QByteArray("://") + host.authority().toUtf8() + '/' + root;
    for (const QString& part : (host.folder + name).split(QLatin1Char('/'))) {
        if (!part.isEmpty())
            url += QUrl::toPercentEncoding(part) + '/';
    }
    if (!name.isEmpty())
        url.chop(1);
    return url;
}

CommandList::CommandList(std::initializer_list<QString> commands) {
    for (const QString& command : commands)
        append(command);
}

CommandList::~CommandList() {
    curl_slist_free_all(m_list);
}

void CommandList::append(const QString& command) {
    m_list = curl_slist_append(m_list, command.toUtf8().constData());
}

CurlTransfer::CurlTransfer(RemoteHooks hooks, const RemoteOptions& options)
    : m_hooks(std::move(hooks)), m_transferBase(options.transferBaseMs),
      m_transferMinRate(std::max<qint64>(1, options.transferMinRate)), m_multi(curl_multi_init()),
      m_easy(curl_easy_init()) {
    if (!m_multi || !m_easy) {
        curl_easy_cleanup(m_easy);
        curl_multi_cleanup(m_multi);
        throw TransferError(QStringLiteral("Die Verbindung kann nicht vorbereitet werden."));
    }
    CURL* h = m_easy;
    // No proxy from the environment (ftp_proxy, all_proxy): the connection goes straight to the
    // server.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::progressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &CurlTransfer::readCallback);
    curl_easy_setopt(h, CURLOPT_READDATA, this);
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::socketCallback);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this);
}

void CurlTransfer::logReplies() {
    curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, &CurlTransfer::debugCallback);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, this);
}

CurlTransfer::~CurlTransfer() {
    close(1);
}

void CurlTransfer::close(long waitSeconds) noexcept {
    if (!m_easy)
        return;
    // The multi handle copies the time-outs of the handle added last to the handle that closes
    // its connections; closing sends QUIT and waits that long for the answer.
    curl_easy_setopt(m_easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, waitSeconds);
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, 0L);
    curl_multi_add_handle(m_multi, m_easy);
    curl_multi_remove_handle(m_multi, m_easy);
    curl_multi_cleanup(m_multi);
    curl_easy_cleanup(m_easy);
    m_multi = nullptr;
    m_easy = nullptr;
}

QString CurlTransfer::errorText() const {
    return CleanReplyText(QByteArray(m_error));
}

long CurlTransfer::osErrno() const {
    long value = 0;
    curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &value);
    return value;
}

CURLcode CurlTransfer::perform(const QByteArray& url, curl_slist* quote) {
    curl_easy_setopt(m_easy, CURLOPT_QUOTE, quote);
    curl_easy_setopt(m_easy, CURLOPT_PREQUOTE, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    return run(url);
}

CURLcode CurlTransfer::performEvenIfCancelled(const QByteArray& url, curl_slist* quote) {
    // After a cancel the user waits for this step (a closing window, for one): a server that
    // hangs gets half a second, not the full reply time; a lock left behind is broken later as
    // stale.
    const bool wasCancelled = m_hooks.cancelled && m_hooks.cancelled->load();
    if (wasCancelled && m_silentAfterCancel) {
        // One such step already went unanswered: the server hangs, the user waits no longer.
        return CURLE_OPERATION_TIMEDOUT;
    }
    if (wasCancelled)
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, long(CancelledStepMs));
    m_heedCancel = false;
    const CURLcode code = perform(url, quote);
    m_heedCancel = true;
    if (wasCancelled) {
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, 0L);
        m_silentAfterCancel = code == CURLE_OPERATION_TIMEDOUT;
    }
    return code;
}

CURLcode CurlTransfer::download(const QByteArray& url, QByteArray& out, qint64 limit,
                                curl_slist* prequote, qint64 expectedSize, qint64 offset) {
    if (expectedSize > 0)
        out.reserve(qsizetype(std::min(expectedSize, limit)));
    curl_easy_setopt(m_easy, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_PREQUOTE, prequote);
    curl_easy_setopt(m_easy, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
    m_download = &out;
    m_limit = limit;
    m_tooLarge = false;
    const CURLcode code = run(url);
    m_download = nullptr;
    curl_easy_setopt(m_easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
    return code;
}

CURLcode CurlTransfer::upload(const QByteArray& url, const QByteArray& bytes, curl_slist* prequote,
                              curl_slist* postquote) {
    curl_easy_setopt(m_easy, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_PREQUOTE, prequote);
    curl_easy_setopt(m_easy, CURLOPT_POSTQUOTE, postquote);
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
    m_upload = &bytes;
    m_uploadPos = 0;
    // libcurl waits for the reply after the upload's data without returning to run(); its own
    // time-out holds the deadline there.
    const std::chrono::milliseconds allowed = allowedFor(bytes.size());
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, long(allowed.count()));
    const auto start = std::chrono::steady_clock::now();
    const CURLcode code = run(url);
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, 0L);
    if (code == CURLE_OPERATION_TIMEDOUT && std::chrono::steady_clock::now() - start >= allowed)
        m_deadlinePassed = true;
    m_upload = nullptr;
    curl_easy_setopt(m_easy, CURLOPT_UPLOAD, 0L);
    return code;
}

// The transfer in the multi handle; between rounds the cancel flag is looked at.
CURLcode CurlTransfer::run(const QByteArray& url) {
    curl_easy_setopt(m_easy, CURLOPT_URL, url.constData());
    m_replies.reset();
    m_error[0] = '\0';
    m_reported = -1;
    m_deadlinePassed = false;
    m_foreignDataPeer.clear();
    m_inTlsHandshake = false;
    ++m_operations;
    if (cancelled())
        return CURLE_ABORTED_BY_CALLBACK;
    curl_multi_add_handle(m_multi, m_easy);
    const auto start = std::chrono::steady_clock::now();
    CURLcode result = CURLE_OK;
    int running = 1;
    for (;;) {
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy)
                    result = message->data.result;
            }
            break;
        }
        if (cancelled()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (pastDeadline(start)) {
            m_deadlinePassed = true;
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(m_multi, nullptr, 0, pollMs(), nullptr);
    }
    curl_multi_remove_handle(m_multi, m_easy);
    return result;
}

int CurlTransfer::pollMs() const {
    return m_inTlsHandshake ? HandshakePollMs : PollMs;
}

// The time a transfer of bytes may take: transferBase plus one second per transferMinRate bytes.
std::chrono::milliseconds CurlTransfer::allowedFor(qint64 bytes) const {
    return m_transferBase + std::chrono::milliseconds(bytes * 1000 / m_transferMinRate);
}

// Whether a download or upload ran past its deadline: the time allowed for the upload's size, or
// for what has arrived of the download so far.
bool CurlTransfer::pastDeadline(std::chrono::steady_clock::time_point start) const {
    if (!m_download && !m_upload)
        return false;
    const qint64 bytes = m_upload ? m_upload->size() : m_download->size();
    return std::chrono::steady_clock::now() - start > allowedFor(bytes);
}

// A data connection the server opened (active FTP) must come from the control connection's
// peer; anyone else who reached the listening port first would hand in the table or take it.
int CurlTransfer::socketCallback(void* self, curl_socket_t socket, curlsocktype purpose) {
    if (purpose != CURLSOCKTYPE_ACCEPT)
        return CURL_SOCKOPT_OK;
    auto* transfer = static_cast<CurlTransfer*>(self);
    const char* server = nullptr;
    curl_easy_getinfo(transfer->m_easy, CURLINFO_PRIMARY_IP, &server);
    const QString peer = peerAddress(socket);
    if (server && sameAddress(peer, QString::fromLatin1(server)))
        return CURL_SOCKOPT_OK;
    transfer->m_foreignDataPeer = peer.isEmpty() ? QStringLiteral("?") : peer;
    return CURL_SOCKOPT_ERROR;
}

int CurlTransfer::debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (type == CURLINFO_HEADER_OUT)
        transfer->m_replies.commandSent(data, size);
    else if (type == CURLINFO_HEADER_IN)
        transfer->m_replies.replyLine(data, size);
    else if (type == CURLINFO_TEXT)
        transfer->noteText(QByteArrayView(data, qsizetype(size)));
    return 0;
}

// libcurl's own lines (OpenSSL back end) tell when a TLS handshake starts and when it is done.
void CurlTransfer::noteText(QByteArrayView text) {
    if (text.contains(", TLS handshake, Client hello"))
        m_inTlsHandshake = true;
    else if (text.startsWith("SSL connection using"))
        m_inTlsHandshake = false;
}

size_t CurlTransfer::writeCallback(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const qint64 bytes = qint64(size * count);
    if (!transfer->m_download)
        return size * count;
    if (transfer->m_download->size() + bytes > transfer->m_limit) {
        transfer->m_tooLarge = true;
        return 0;
    }
    transfer->m_download->append(data, qsizetype(bytes));
    return size * count;
}

size_t CurlTransfer::readCallback(char* buffer, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (!transfer->m_upload)
        return 0;
    const qint64 left = transfer->m_upload->size() - transfer->m_uploadPos;
    const qint64 n = std::min<qint64>(left, qint64(size * count));
    std::memcpy(buffer, transfer->m_upload->constData() + transfer->m_uploadPos, size_t(n));
    transfer->m_uploadPos += n;
    return size_t(n);
}

int CurlTransfer::progressCallback(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t,
                                   curl_off_t upNow) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (transfer->cancelled())
        return 1;
    if (!transfer->m_hooks.progress || (!transfer->m_upload && !transfer->m_download))
        return 0;
    const qint64 done = transfer->m_upload ? qint64(upNow) : qint64(downNow);
    // libcurl calls many times a second; only news are passed on.
    if (done == transfer->m_reported)
        return 0;
    transfer->m_reported = done;
    if (transfer->m_upload)
        transfer->m_hooks.progress(done, transfer->m_upload->size());
    else
        transfer->m_hooks.progress(done, downTotal > 0 ? qint64(downTotal) : -1);
    return 0;
}

} // namespace kurz
