#include "KeyringSettings.h"

#include "KurzError.h"
#include "SettingsFile.h"

namespace kurz {

QString PasswordKey(const QString& login, const QString& host) {
    return login + QLatin1Char('@') + host;
}

QString PasswordOf(const TextLineList& settings, PasswordStore& keyring) {
    const QString inFile = settings.line(1);
    if (!inFile.isEmpty()) {
        return inFile;
    }
    const QString key = PasswordKey(settings.line(0), settings.line(2));
    if (!keyring.available()) {
        return inFile;
    }
    return keyring.read(key).value_or(QString());
}

void SaveSettingsWithKeyring(const QString& path, const QString& login, const QString& password,
                             const QString& host, const QString& baseAddress,
                             PasswordStore& keyring, bool inKeyring) {
    const QString key = PasswordKey(login, host);
    // A password for the keyring never reaches the file, so the file's rules for it do not apply.
    const bool toKeyring = inKeyring && keyring.available();
    CheckSettings(login, toKeyring ? QString() : password, host, baseAddress);
    if (!toKeyring) {
        SaveSettings(path, login, password, host, baseAddress);
        try {
            keyring.remove(key);
        } catch (const KeyringError&) {
            // The password line of the file wins over the keyring anyway.
        }
        return;
    }
    if (password.isEmpty()) {
        keyring.remove(key);
    } else {
        keyring.write(key, password);
    }
    SaveSettings(path, login, QString(), host, baseAddress);
}

} // namespace kurz
