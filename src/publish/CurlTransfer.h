#pragma once

#include "FtpReplyLog.h"
#include "Remote.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <curl/curl.h>

namespace kurz {

// One libcurl easy handle in a multi handle of its own, so that its connection stays open
// between operations and a cancel is seen between its rounds (RemoteHooks::cancelled). Set before
// every operation: no proxy, no signals. Each perform() resets what the last operation set (quote
// lists, upload, no-body, offset) and leaves the connection options alone. The FTP kinds have
// libcurl's debug output feed the reply log (logReplies()); other kinds record nothing.
//
// The multi handle is polled every 20 ms, and every millisecond while a TLS handshake runs:
// libcurl 7.88 does not wake its poll when the server's part of a data connection's handshake
// (FTPES) arrives, and would otherwise idle until the next round.
//
// A data connection that a server opens to the client (active FTP) is taken only from the
// address of the control connection's peer; one from anywhere else ends the operation with
// CURLE_ABORTED_BY_CALLBACK and foreignDataPeer() naming the address.
//
// Every download and upload ends by the deadline of RemoteOptions::transferBaseMs and
// transferMinRate (see there) with CURLE_OPERATION_TIMEDOUT and deadlinePassed() set.
class CurlTransfer {
  public:
    explicit CurlTransfer(RemoteHooks hooks, const RemoteOptions& options = RemoteOptions());
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return m_easy; }
    // The FTP replies of the last operation; empty unless logReplies() was called.
    const FtpReplyLog& replies() const { return m_replies; }
    void logReplies();
    // How many operations ran on this handle: tells whether anything went to the server between
    // two moments.
    int operations() const { return m_operations; }

    // Runs one operation without a transfer (login, quote commands, file facts).
    CURLcode perform(const QByteArray& url, curl_slist* quote = nullptr);
    // Downloads url into out; downloadTooLarge() when the limit cut it off. expectedSize (-1:
    // unknown) is reserved at once, so that the bytes go into one buffer. offset > 0: from that
    // byte on (libcurl's resume; CURLE_BAD_DOWNLOAD_RESUME when the file is shorter).
    CURLcode download(const QByteArray& url, QByteArray& out, qint64 limit, curl_slist* prequote,
                      qint64 expectedSize = -1, qint64 offset = 0);
    CURLcode upload(const QByteArray& url, const QByteArray& bytes, curl_slist* prequote,
                    curl_slist* postquote);
    bool downloadTooLarge() const { return m_tooLarge; }
    // Whether the last download or upload ran past its deadline.
    bool deadlinePassed() const { return m_deadlinePassed; }
    // The address of a data connection refused in the last operation because it did not come
    // from the server; empty when none was.
    QString foreignDataPeer() const { return m_foreignDataPeer; }
    // Runs perform() with the cancel flag ignored: a change that was stopped still removes its
    // temporary file and releases its lock (Remote::removeFolder). After a cancel each such step
    // gets half a second, and once one went unanswered the others are skipped.
    CURLcode performEvenIfCancelled(const QByteArray& url, curl_slist* quote);
    bool cancelled() const {
        return m_heedCancel && m_hooks.cancelled && m_hooks.cancelled->load();
    }
    // Size and time of the file of the last operation, as far as the server told them.
    RemoteStamp fileStamp() const;
    // libcurl's own words on the last failure (never holds the password).
    QString errorText() const;
    long osErrno() const;

    // Closes the connection through libcurl (QUIT over FTP), waiting at most waitSeconds for
    // the server's answer.
    void close(long waitSeconds) noexcept;

  private:
    CURLcode run(const QByteArray& url);
    int pollMs() const;
    void noteText(QByteArrayView text);
    std::chrono::milliseconds allowedFor(qint64 bytes) const;
    bool pastDeadline(std::chrono::steady_clock::time_point start) const;
    static int socketCallback(void* self, curl_socket_t socket, curlsocktype purpose);
    static int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self);
    static size_t writeCallback(char* data, size_t size, size_t count, void* self);
    static size_t readCallback(char* buffer, size_t size, size_t count, void* self);
    static int progressCallback(void* self, curl_off_t downTotal, curl_off_t downNow,
                                curl_off_t upTotal, curl_off_t upNow);

    RemoteHooks m_hooks;
    std::chrono::milliseconds m_transferBase;
    qint64 m_transferMinRate;
    bool m_deadlinePassed = false;
    QString m_foreignDataPeer;
    bool m_heedCancel = true;
    bool m_inTlsHandshake = false;
    int m_operations = 0;
    bool m_silentAfterCancel = false;
    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    FtpReplyLog m_replies;
    char m_error[CURL_ERROR_SIZE] = {};
    QByteArray* m_download = nullptr;
    qint64 m_limit = 0;
    bool m_tooLarge = false;
    const QByteArray* m_upload = nullptr;
    qint64 m_uploadPos = 0;
    qint64 m_reported = -1;
};

// libcurl counts some time-outs in whole seconds: ms rounded up, at least one second.
long WholeSeconds(int ms);
// Whether text holds a control character (codes below 32, and 127).
bool HasControlChar(const QString& text);
// A temporary upload name beside the target: "<target>.kurz-<unique hex>.tmp", which no web
// server runs as PHP.
QString TemporaryName(const QString& name);
// A name beside the table under which the old table waits while the new one is renamed in
// (SFTP): "<target>.kurz-<unique hex>.old"; it does not end in ".php", so no web server runs it.
QString AsideName(const QString& name);
// The user name and password of login for the next operations.
void SetLogin(CurlTransfer& transfer, const Login& login);
// Whether the user name or password holds a character that cannot go to a server.
bool LoginUnsendable(const Login& login);

// Refuses (TransferError) a file name that is empty, "." or "..", holds a control character or
// a '/': every name stays in the table's folder.
void CheckRemoteName(const QString& name);
// Refuses (TransferError) a path that is not one or more names, each as CheckRemoteName wants
// ("stats/2026-12.log"): it stays below the table's folder.
void CheckRemotePath(const QString& path);
// "<scheme>://<host>:<port>/<root><folder><name>", each path part percent-encoded; an IPv6
// address in brackets. root is "" or "~/" (the SFTP login folder).
QByteArray RemoteUrl(const char* scheme, const HostSetting& host, const char* root,
                     const QString& name);

// A list of raw commands for libcurl's quote options.
class CommandList {
  public:
    CommandList() = default;
    CommandList(std::initializer_list<QString> commands);
    ~CommandList();
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;
    void append(const QString& command);
    curl_slist* get() const { return m_list; }

  private:
    curl_slist* m_list = nullptr;
};

} // namespace kurz
