#pragma once

#include "Remote.h"

#include <QByteArray>
#include <curl/curl.h>
#include <functional>

// OpenSSL's X509_STORE_CTX.
struct x509_store_ctx_st;

namespace kurz {

class CurlTransfer;

// Trust in an FTPES server's certificate. A certificate that the system's CA store (plus
// RemoteOptions::caFile) vouches for, for the host's name, is taken silently. One that the user
// trusted before is taken when its public key is the stored one. Otherwise the TLS handshake
// fails before anything of the login is sent, the certificate seen in it is put to the user as a
// TrustQuestion, and after "Vertrauen" its key is stored and the login runs pinned to exactly
// that key.
class TlsTrust {
  public:
    TlsTrust(HostSetting host, RemoteOptions options, RemoteHooks hooks);

    // Runs login (which performs the login on transfer) under the right TLS options; the
    // result of the last attempt. Throws FtpError when the user does not trust the certificate.
    CURLcode connect(CurlTransfer& transfer, const std::function<CURLcode()>& login);

  private:
    void verifyByAuthorities(CURL* handle);
    void pinTo(CURL* handle, const QString& key);
    TrustQuestion question(bool changed) const;
    static CURLcode sslContext(CURL* handle, void* context, void* self);
    static int verifyCallback(int ok, ::x509_store_ctx_st* store);

    HostSetting m_host;
    RemoteOptions m_options;
    RemoteHooks m_hooks;
    // The server's certificate (DER) and the first verification error of the last handshake.
    QByteArray m_certificate;
    int m_error = 0;
};

} // namespace kurz
