#pragma once

#include "FtpClient.h"

namespace kurz {

// One connection of the FTP client, opened by the constructor (Connect; a failing Connect closes
// what it opened itself) and closed by close() or, at the latest, when the session goes out of
// scope, so that no connection outlives the handler that made it.
class FtpSession {
  public:
    explicit FtpSession(FtpClient& client) : m_client(client) { m_client.Connect(); }
    ~FtpSession() { close(); }
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    FtpClient& client() { return m_client; }

    void close() noexcept {
        if (!m_open) {
            return;
        }
        m_open = false;
        try {
            m_client.Disconnect();
        } catch (...) {
            // Disconnect never fails; should it all the same, the connection is gone anyway.
        }
    }

  private:
    FtpClient& m_client;
    bool m_open = true;
};

} // namespace kurz
