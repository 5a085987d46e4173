#pragma once

#include "KurzError.h"
#include "Remote.h"

#include <QString>

namespace kurz {

// What the web server answered to one request of a short link.
struct WebAnswer {
    long status = 0;  // the HTTP status, 302 for a redirect
    QString location; // the Location header as sent; empty when there is none
};

// A request that got no HTTP answer: no such host, no connection, an invalid certificate, no
// answer in time. The message is German.
class WebProbeError : public KurzError {
    using KurzError::KurzError;
};

// Requests address once with GET, as a click on a short link does, and returns the answer
// without following a redirect. Only http:// and https:// addresses; no proxy; the certificate
// is verified against the system's CA store (and options.caFile) and the host name; the whole
// request takes at most options.webTimeoutMs. Throws WebProbeError, or PublishCancelled when
// hooks.cancelled is set meanwhile.
WebAnswer RequestWebAddress(const QString& address, const RemoteOptions& options,
                            const RemoteHooks& hooks);

// Whether status is a redirect (301, 302, 303, 307, 308).
// Inline, so that code asking this does not link the web request (and libcurl with it).
inline bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace kurz
