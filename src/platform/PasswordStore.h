#pragma once

#include "KurzError.h"

#include <QString>
#include <optional>

namespace kurz {

// The desktop's keyring (a Secret Service such as GNOME Keyring or KWallet), where the FTP
// password can be kept instead of kurz.ini. Every operation waits for the keyring's answer.
class PasswordStore {
  public:
    virtual ~PasswordStore() = default;
    // Whether a keyring answers.
    virtual bool available() = 0;
    // The password kept under key; nullopt when there is none. Throws KeyringError.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Keeps password under key, replacing the one kept before. Throws KeyringError.
    virtual void write(const QString& key, const QString& password) = 0;
    // Removes the password under key; nothing happens when there is none. Throws KeyringError.
    virtual void remove(const QString& key) = 0;
};

// No keyring at all: nothing is available, nothing is kept. The window's default.
class NoPasswordStore : public PasswordStore {
  public:
    bool available() override { return false; }
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    void write(const QString&, const QString&) override {
        throw KeyringError(QStringLiteral("Es ist kein Schlüsselbund erreichbar."));
    }
    void remove(const QString&) override {}
};

// The one NoPasswordStore of the program.
inline PasswordStore& NoKeyring() {
    static NoPasswordStore none;
    return none;
}

} // namespace kurz
