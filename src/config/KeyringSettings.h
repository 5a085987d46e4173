#pragma once

#include "PasswordStore.h"
#include "TextLineList.h"

#include <QString>

namespace kurz {

// kurz.ini with the FTP password in the desktop's keyring. The file keeps its six lines with an
// empty password line, and the keyring keeps the password under PasswordKey(login, host). A
// password line that holds a password (a file from before, or saved without the keyring) wins.

// The keyring's name for the password of login at host: "<login>@<host>".
QString PasswordKey(const QString& login, const QString& host);

// The password of settings read by LoadSettings: the password line when it holds one; otherwise
// the keyring's password for login and host, empty when there is none. Throws IndexError for
// settings of fewer than three lines, KeyringError when the keyring fails.
QString PasswordOf(const TextLineList& settings, PasswordStore& keyring);

// Saves the four settings. With inKeyring and a keyring that answers, the password goes into
// the keyring (an empty one is removed from it) and kurz.ini gets an empty password line.
// Otherwise the password is scrambled into kurz.ini, and a password the keyring keeps for login
// and host is removed. Nothing is written when a setting is refused. Throws InvalidSettingError,
// KeyringError (kurz.ini untouched) and CreateError.
void SaveSettingsWithKeyring(const QString& path, const QString& login, const QString& password,
                             const QString& host, const QString& baseAddress,
                             PasswordStore& keyring, bool inKeyring);

} // namespace kurz
