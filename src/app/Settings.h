#pragma once

#include <QString>

namespace kurz {

class PasswordStore;
class TextLineList;

// The four settings of kurz.ini: login name, password, host (the Host setting as text) and
// base address.
struct Settings {
    QString login;
    QString password;
    QString host;
    QString baseAddress;
};

// Reads the settings from the unscrambled lines of kurz.ini into settings, one after the other:
// a missing line throws the text line list's IndexError at its step, and the settings before it
// keep their new values, those after it their old ones. An empty password line takes the
// password from the keyring (PasswordOf).
void ReadSettingsInto(Settings& settings, const TextLineList& lines, PasswordStore& passwords);

// The settings of the kurz.ini at iniPath for a job against the web space. A file that cannot be
// read, or holds fewer than four lines, throws NoSettingsError.
Settings LoadWebSpaceSettings(const QString& iniPath, PasswordStore& passwords);

} // namespace kurz
