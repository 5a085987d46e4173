#pragma once

#include "PasswordStore.h"

#include <memory>

namespace kurz {

// The desktop's keyring (SecretServiceStore) from kurz-transports.so, loaded by the first
// question to it ("Konfiguration" asks whether a keyring answers), so that the window's start
// neither loads QtKeychain nor talks to D-Bus. Without the module it is no keyring at all, as
// NoPasswordStore: the password then stays scrambled in kurz.ini.
class LazyKeyring : public PasswordStore {
  public:
    explicit LazyKeyring(const QString& programFile);
    ~LazyKeyring() override;

    bool available() override;
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& password) override;
    void remove(const QString& key) override;

  private:
    PasswordStore& store();

    QString m_programFile;
    bool m_tried = false;
    std::unique_ptr<PasswordStore> m_store;
};

} // namespace kurz
