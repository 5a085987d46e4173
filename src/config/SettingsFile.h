#pragma once

#include "TextLineList.h"

#include <QString>
#include <optional>

namespace kurz {

// The unscrambled lines of kurz.ini: lines 0..3 are login name, password, host, base address;
// further lines are noise. The lines are rejoined with CR LF before unscrambling, so a file
// without byte-order mark or with lone LF or CR line ends reads back too.
// Throws OpenError or DecodingError.
TextLineList LoadSettings(const QString& path);

// Writes the four settings scrambled, with noise and the warning line, as a file that only its
// owner may read and write. Throws CreateError; UnsafeFileError (file untouched) when a password
// would go into a file that is not the user's own, that others may write, or that is a
// symbolic link (CheckPrivateFile); and InvalidSettingError (file untouched) for a
// setting the file cannot keep: one holding a line break, a code below 9, a C1 control code
// (128..159) or a character above 255. The message names the setting and the character; for
// the password it names only the kind of character, so no part of the secret is shown.
// The file's rules only: settings the user enters go through CheckSettings first.
void SaveSettings(const QString& path, const QString& login, const QString& password,
                  const QString& host, const QString& baseAddress);

// The rules for settings the user saves: throws the InvalidSettingError of SaveSettings for a
// setting the file cannot keep, and one for a base address that names a user or password (an
// '@' before the first '/', '?' or '#' after "scheme://"): it would stand in every short link,
// and the settings check would send it to the web server.
void CheckSettings(const QString& login, const QString& password, const QString& host,
                   const QString& baseAddress);

// Throws the InvalidSettingError of CheckSettings for a base address that names a user or password.
void CheckBaseAddress(const QString& baseAddress);

// Why the base address would break every short link, in German, naming it and the short link it
// would give; nullopt when it fits or is empty. The code is appended to the base address as it
// stands, so it must end in '/', '?', '=' or '#': "https://example.de/k" gives
// "https://example.de/k2oL9x". A warning, not a refusal: the user may save it all the same.
std::optional<QString> BaseAddressEndWarning(const QString& baseAddress);

// Writes the empty file: the three bytes EF BB BF, owner read and write only. Throws CreateError.
void SaveEmptySettings(const QString& path);

namespace detail {

// SaveSettings under another key than ConfigKey. Settings that would scramble to a line break
// under that key are refused with InvalidSettingError, the file untouched.
void SaveSettingsWithKey(const QString& path, const QString& login, const QString& password,
                         const QString& host, const QString& baseAddress, const QString& key);

} // namespace detail

} // namespace kurz
