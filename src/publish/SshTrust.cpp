/*
 * Decides, inside libcurl's SSH host-key callback, whether the key a server shows may be used
 * before any of the login goes out. install() registers hostKeyCallback with this object as its
 * data, and the callback hands the raw key blob to check(). check() consults the user's OpenSSH
 * known_hosts and kurz's own TrustStore in a fixed order, and falls back to ask() for a key
 * neither knows. Every refusal leaves its German reason in m_refusal, and a changed key also sets
 * m_keyChanged, so the caller reads refusal() and keyChanged() after the transfer fails.
 */
#include "SshTrust.h"

#include "KnownHostsFile.h"
#include "KurzError.h"
#include "ShownText.h"
#include "TrustStore.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace kurz {

namespace {

// The key type named at the start of an SSH key blob ("ssh-ed25519"); the server's words, so
// cleaned for the question.
QString keyTypeOf(const QByteArray& key) {
    // An SSH key blob starts with a 4-byte big-endian length followed by that many bytes of type
    // name; a blob shorter than 4 bytes holds no length, so its type is empty.
    if (key.size() < 4)
        return {};
    const quint32 length = qFromBigEndian<quint32>(key.constData());
    // A zero length, one running past the blob's end, or one over 64 gives an empty type; e.g. a
    // length field of 11 in a 51-byte blob passes (11 ≤ 47) and yields the 11 bytes after the
    // field.
    if (length == 0 || length > quint32(key.size() - 4) || length > 64)
        return {};
    return ShownText(QString::fromLatin1(key.mid(4, qsizetype(length))), 64);
}

} // namespace

// The hash covers the whole blob as the server sent it; 32 hash bytes give 44 base64 characters,
// the last one "=", so 43 remain after the padding is dropped.
QString SshFingerprint(const QByteArray& key) {
    QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256)
                          .toBase64(QByteArray::OmitTrailingEquals);
    return QStringLiteral("SHA256:") + QString::fromLatin1(hash);
}

SshTrust::SshTrust(HostSetting host, RemoteOptions options, RemoteHooks hooks)
    : m_host(std::move(host)), m_options(std::move(options)), m_hooks(std::move(hooks)) {}

// This object must outlive every transfer on the handle, since libcurl only keeps the pointer
// passed as the callback's data.
void SshTrust::install(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_SSH_HOSTKEYFUNCTION, &SshTrust::hostKeyCallback);
    curl_easy_setopt(handle, CURLOPT_SSH_HOSTKEYDATA, this);
}

// libcurl's own key-type argument is ignored; the type is read from the blob. A KurzError thrown
// while checking or storing is caught here and becomes a mismatch, with its message as the
// refusal.
int SshTrust::hostKeyCallback(void* self, int, const char* key, size_t length) {
    auto* trust = static_cast<SshTrust*>(self);
    try {
        return trust->check(QByteArray(key, qsizetype(length))) ? CURLKHMATCH_OK
                                                                : CURLKHMATCH_MISMATCH;
    } catch (const KurzError& failure) {
        // Storing the key failed: the connection does not go on with a key nobody vouches for.
        trust->m_refusal = failure.message();
        return CURLKHMATCH_MISMATCH;
    }
}

bool SshTrust::check(const QByteArray& key) {
    // Both results are reset first, so they describe only this key and not one from an earlier
    // callback.
    m_refusal.clear();
    m_keyChanged = false;
    const QString type = keyTypeOf(key);
    const QByteArray encoded = key.toBase64();
    const QString fingerprint = SshFingerprint(key);
    const QString trustKey = m_host.trustKey();
    const KnownHostsFile userFile(m_options.userKnownHostsFile);
    // Of known_hosts' verdicts only @revoked is acted on at once; Known and Changed count only
    // after kurz's own store has had its say.
    const KnownHostsFile::Match known = userFile.check(m_host.host, m_host.port, key);
    // A key the user revoked stays refused, whoever trusted it before.
    if (known.status == KnownHostsFile::Status::Revoked) {
        m_refusal = QStringLiteral("Der Schlüssel des Servers %1 (%2) ist in %3 als widerrufen "
                                   "markiert (@revoked). Es wurde nichts gesendet.")
                        .arg(trustKey, fingerprint, userFile.path());
        return false;
    }
    const TrustStore store(m_options.knownHostsFile);
    // A stored entry must match in type and in base64 value; any difference, even of the type
    // alone, counts as a changed key and is refused without a question.
    if (const std::optional<TrustedKey> stored = store.find(trustKey)) {
        if (stored->type == type && stored->value.toLatin1() == encoded)
            return true;
        m_keyChanged = true;
        m_refusal =
            QStringLiteral(
                "Der Schlüssel des Servers %1 hat sich geändert. Das kann ein Angriff sein: "
                "Jemand gibt sich vielleicht als Ihr Server aus, um Ihr Passwort abzufangen. "
                "Gespeichert ist %2, der Server zeigt %3. Es wurde nichts gesendet. Nur wenn "
                "Ihr Hoster bestätigt, dass er den Schlüssel geändert hat, die Zeile „%1“ in "
                "%4 löschen.")
                .arg(trustKey, SshFingerprint(QByteArray::fromBase64(stored->value.toLatin1())),
                     fingerprint, store.path());
        return false;
    }
    // Reached only when kurz's store has no entry for this trust key.
    if (known.status == KnownHostsFile::Status::Known)
        return true;
    if (known.status == KnownHostsFile::Status::Changed) {
        // As OpenSSH: a host listed only with other keys, of this type or another, changed.
        m_keyChanged = true;
        m_refusal = QStringLiteral(
                        "Der Schlüssel des Servers %1 hat sich geändert. Das kann ein Angriff "
                        "sein: Jemand gibt sich vielleicht als Ihr Server aus, um Ihr Passwort "
                        "abzufangen. Gespeichert ist %2 (%3), der Server zeigt %4 (%5). Es wurde "
                        "nichts gesendet. Nur wenn Ihr Hoster bestätigt, dass er den Schlüssel "
                        "geändert hat, den Eintrag für %6 in %7 löschen.")
                        .arg(trustKey, SshFingerprint(QByteArray::fromBase64(known.knownKey)),
                             ShownText(known.knownType, 64), fingerprint, type, m_host.host,
                             userFile.path());
        return false;
    }
    // Neither file knows the host, so the user decides.
    return ask(key, type, fingerprint);
}

// Without an askTrust hook the key counts as not trusted. If storing after a yes throws,
// hostKeyCallback turns that error into the refusal.
bool SshTrust::ask(const QByteArray& key, const QString& type, const QString& fingerprint) {
    TrustQuestion q;
    q.kind = ConnectionKind::Sftp;
    q.trustKey = m_host.trustKey();
    q.reason = QStringLiteral("Der Schlüssel dieses Servers ist noch unbekannt.");
    q.keyType = type;
    q.fingerprint = fingerprint;
    if (!m_hooks.askTrust || !m_hooks.askTrust(q)) {
        m_refusal = QStringLiteral("Dem Schlüssel von %1 wird nicht vertraut; es wurde nichts "
                                   "gesendet.")
                        .arg(m_host.host);
        return false;
    }
    // Stored under the trust key check() looks up, in the same type and base64 form it compares,
    // so the next connection matches without asking.
    TrustStore(m_options.knownHostsFile)
        .store(q.trustKey, TrustedKey{type, QString::fromLatin1(key.toBase64())});
    return true;
}

} // namespace kurz
