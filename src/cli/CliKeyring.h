#pragma once

#include "PasswordStore.h"
#include "SecretServiceStore.h"

#include <QString>

namespace kurz {

// The desktop's keyring for kurz-cli: the window's SecretServiceStore, asked only when a D-Bus
// session bus is there to ask (DBUS_SESSION_BUS_ADDRESS, or the systemd user bus
// $XDG_RUNTIME_DIR/bus). Without one (a server, an SSH login, cron) it is not available at once,
// instead of D-Bus trying to start a bus, and unavailable() says why in German.
class CliKeyring : public PasswordStore {
  public:
    bool available() override;
    std::optional<QString> read(const QString& key) override { return m_store.read(key); }
    void write(const QString& key, const QString& password) override {
        m_store.write(key, password);
    }
    void remove(const QString& key) override { m_store.remove(key); }

    // Why the keyring was not available when last asked; empty when it was or was not asked.
    const QString& unavailable() const { return m_unavailable; }

  private:
    SecretServiceStore m_store;
    QString m_unavailable;
};

} // namespace kurz
