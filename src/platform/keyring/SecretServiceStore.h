#pragma once

#include "PasswordStore.h"

namespace kurz {

// The desktop's keyring through QtKeychain: on Linux the Secret Service over D-Bus (GNOME
// Keyring, KWallet). Passwords are kept under the service name "kurz". Each call waits for the
// keyring in a local event loop that lets no user input through, so no click of the window can
// run in between.
class SecretServiceStore : public PasswordStore {
  public:
    bool available() override;
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& password) override;
    void remove(const QString& key) override;
};

} // namespace kurz
