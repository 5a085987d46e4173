/*
 * Sets the shared refused flag when the inner Remote's connect throws HostKeyChangedError or
 * UnsafeFileError, then rethrows the same exception; other failures pass untouched.
 */
#include "WatchedRemote.h"

#include "KurzError.h"

namespace kurz {

WatchedRemote::WatchedRemote(std::unique_ptr<Remote> inner,
                             std::shared_ptr<std::atomic<bool>> refused)
    : m_inner(std::move(inner)), m_refused(std::move(refused)) {}

void WatchedRemote::connect() {
    try {
        m_inner->connect();
    } catch (const HostKeyChangedError&) {
        *m_refused = true;
        throw;
    } catch (const UnsafeFileError&) {
        *m_refused = true;
        throw;
    }
}

} // namespace kurz
