/*
 * Decides which certificate an FTPES connection accepts by running the caller's login under
 * different libcurl TLS options and retrying with what each attempt revealed. connect() first
 * tries a key pinned in the TrustStore. If there is no pin, or the pin no longer matches, it
 * verifies against the CA store while sslContext() and verifyCallback() record the leaf
 * certificate and the first error in m_certificate and m_error. When that verification fails,
 * question() turns the recorded certificate into a TrustQuestion; after the user's yes, its
 * public-key pin is stored and the login runs once more, pinned. OpenSSL reaches the TlsTrust
 * through ex data on the SSL_CTX, so the object must live as long as the transfer.
 */
#include "TlsTrust.h"

#include "CurlTransfer.h"
#include "KurzError.h"
#include "ShownText.h"
#include "TrustStore.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace kurz {

namespace {

// Pins are stored under this type; connect() ignores an entry of any other type for the same trust
// key when choosing to pin.
const QString PinType = QStringLiteral("tls-spki-sha256");

// A subject or issuer is the server's own words: shown cleaned and at most this long.
constexpr qsizetype MaxNameChars = 200;

// Where the SSL_CTX keeps its TlsTrust for the verify callback.
int trustIndex() {
    // Allocated once on first use and reused for every SSL_CTX; the slot holds a TlsTrust pointer.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// d2i_X509 returns null on input it cannot read, so an empty or broken m_certificate gives an
// empty pointer.
X509Ptr parse(const QByteArray& der) {
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, long(der.size())));
}

QString nameText(const X509_NAME* name) {
    BIO* bio = BIO_new(BIO_s_mem());
    // RFC 2253 form without escaping bytes above 127, so UTF-8 names stay readable; ShownText then
    // cleans the text and caps it at MaxNameChars.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // The memory BIO's buffer is not null-terminated, so its length is passed; the text is copied
    // out before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    const QString text = QString::fromUtf8(data, qsizetype(size));
    BIO_free(bio);
    return ShownText(text, MaxNameChars);
}

// tm counts years from 1900 and months from 0, hence the added 1900 and 1; a null or unreadable
// time gives an invalid QDateTime, which the question text shows as unknown.
QDateTime timeOf(const ASN1_TIME* time) {
    tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

// The pin of a certificate's public key: base64 of the SHA-256 of its SubjectPublicKeyInfo.
QString publicKeyPin(X509* certificate) {
    // i2d_PUBKEY allocates the DER of the SubjectPublicKeyInfo; a size of 0 or less means failure
    // and gives an empty pin.
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(X509_get0_pubkey(certificate), &der);
    if (size <= 0)
        return {};
    // This base64 is what pinTo() puts after "sha256//", so a stored pin compares with the hash
    // libcurl computes from the server's key.
    const QByteArray key(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toBase64());
}

// m_error stays X509_V_OK when OpenSSL reported no chain error, so such a failed verification is
// put down to the name check.
QString reasonText(int error, const QString& host) {
    switch (error) {
    case X509_V_OK:
        return QStringLiteral("Das Zertifikat gilt nicht für den Namen „%1“.").arg(host);
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral("Das Zertifikat ist selbst ausgestellt; keine bekannte "
                              "Zertifizierungsstelle bestätigt es.");
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("Das Zertifikat ist abgelaufen.");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("Das Zertifikat ist noch nicht gültig.");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QStringLiteral("Der Aussteller des Zertifikats ist unbekannt.");
    default:
        return QStringLiteral("Das Zertifikat kann nicht geprüft werden (%1).")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(error)));
    }
}

} // namespace

TlsTrust::TlsTrust(HostSetting host, RemoteOptions options, RemoteHooks hooks)
    : m_host(std::move(host)), m_options(std::move(options)), m_hooks(std::move(hooks)) {}

// Chain and host name are both checked, and any pin left from an earlier attempt on the handle is
// cleared.
void TlsTrust::verifyByAuthorities(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_PINNEDPUBLICKEY, nullptr);
    if (!m_options.caFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, m_options.caFile.toUtf8().constData());
    // sslContext() runs when libcurl builds the context, so verifyCallback sees this handshake.
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &TlsTrust::sslContext);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, this);
}

// Exactly the trusted key, whoever signed the certificate and whatever name it holds.
void TlsTrust::pinTo(CURL* handle, const QString& key) {
    // With peer and host checks off, the pin is the only check: any issuer and any name pass as
    // long as the public key matches. Removing the context callback stops the recording.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    const QByteArray pin = "sha256//" + key.toLatin1();
    curl_easy_setopt(handle, CURLOPT_PINNEDPUBLICKEY, pin.constData());
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, nullptr);
}

// Keeps the verify mode libcurl set and only adds the callback, so the verdict stays OpenSSL's.
CURLcode TlsTrust::sslContext(CURL*, void* context, void* self) {
    auto* ctx = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_ex_data(ctx, trustIndex(), self);
    SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), &TlsTrust::verifyCallback);
    return CURLE_OK;
}

// Records the server's certificate and the first error; changes nothing in the verification.
int TlsTrust::verifyCallback(int ok, X509_STORE_CTX* store) {
    // The SSL is found from the store context and the TlsTrust from its SSL_CTX slot; without one
    // the verdict is passed on untouched.
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* trust =
        ssl ? static_cast<TlsTrust*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), trustIndex()))
            : nullptr;
    if (!trust)
        return ok;
    // Only the first error is kept; later errors in the same handshake do not overwrite it.
    if (!ok && trust->m_error == X509_V_OK)
        trust->m_error = X509_STORE_CTX_get_error(store);
    // Depth 0 is the server's own certificate; each call at that depth replaces the stored copy.
    if (X509_STORE_CTX_get_error_depth(store) == 0) {
        unsigned char* der = nullptr;
        const int size = i2d_X509(X509_STORE_CTX_get_current_cert(store), &der);
        if (size > 0) {
            trust->m_certificate = QByteArray(reinterpret_cast<const char*>(der), size);
            OPENSSL_free(der);
        }
    }
    return ok;
}

// changed marks a trust key that already had a stored entry. The fingerprint is SHA-256 over the
// whole DER certificate in colon-separated upper-case hex pairs, not the key pin that gets stored.
TrustQuestion TlsTrust::question(bool changed) const {
    TrustQuestion q;
    q.kind = ConnectionKind::Ftpes;
    q.trustKey = m_host.trustKey();
    q.changed = changed;
    q.reason = reasonText(m_error, m_host.host);
    const X509Ptr certificate = parse(m_certificate);
    // Without a readable certificate, the question carries only kind, trust key, reason and the
    // changed flag.
    if (!certificate)
        return q;
    q.subject = nameText(X509_get_subject_name(certificate.get()));
    q.issuer = nameText(X509_get_issuer_name(certificate.get()));
    q.validFrom = timeOf(X509_get0_notBefore(certificate.get()));
    q.validUntil = timeOf(X509_get0_notAfter(certificate.get()));
    q.fingerprint = QString::fromLatin1(
        QCryptographicHash::hash(m_certificate, QCryptographicHash::Sha256).toHex(':').toUpper());
    return q;
}

// Up to three logins: pinned, fully verified, then pinned to the newly trusted key.
CURLcode TlsTrust::connect(CurlTransfer& transfer, const std::function<CURLcode()>& login) {
    CURL* handle = transfer.handle();
    const TrustStore store(m_options.knownHostsFile);
    const std::optional<TrustedKey> stored = store.find(m_host.trustKey());
    // The pinned attempt's result is final unless the key no longer matches; then full
    // verification follows, so a renewed certificate that a CA vouches for is taken silently.
    if (stored && stored->type == PinType) {
        pinTo(handle, stored->value);
        const CURLcode code = login();
        if (code != CURLE_SSL_PINNEDPUBKEYNOTMATCH)
            return code;
    }
    // Cleared so that nothing recorded earlier is mistaken for this handshake's certificate or
    // error.
    m_certificate.clear();
    m_error = X509_V_OK;
    verifyByAuthorities(handle);
    const CURLcode code = login();
    // Any other result, or a failure without a recorded certificate (nothing to show), is returned
    // unchanged.
    if (code != CURLE_PEER_FAILED_VERIFICATION || m_certificate.isEmpty())
        return code;
    const TrustQuestion q = question(stored.has_value());
    if (!m_hooks.askTrust || !m_hooks.askTrust(q)) {
        throw FtpError(QStringLiteral("Dem Zertifikat von %1 wird nicht vertraut; es wurde nichts "
                                      "gesendet. %2")
                           .arg(m_host.host, q.reason));
    }
    // The pin comes from the same certificate the user saw. A failing store throws out of
    // connect() before the last login.
    const X509Ptr certificate = parse(m_certificate);
    const QString pin = publicKeyPin(certificate.get());
    store.store(m_host.trustKey(), TrustedKey{PinType, pin});
    pinTo(handle, pin);
    return login();
}

} // namespace kurz
