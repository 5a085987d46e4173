#include "Settings.h"

#include "AppErrors.h"
#include "HostSetting.h"
#include "KeyringSettings.h"
#include "KurzError.h"
#include "SettingsFile.h"
#include "TextLineList.h"
#include "WebSpace.h"

namespace kurz {

void ReadSettingsInto(Settings& settings, const TextLineList& lines, PasswordStore& passwords) {
    settings.login = lines.line(0);
    settings.password = PasswordOf(lines, passwords);
    settings.host = lines.line(2);
    settings.baseAddress = lines.line(3);
}

Settings LoadWebSpaceSettings(const QString& iniPath, PasswordStore& passwords) {
    TextLineList lines;
    try {
        lines = LoadSettings(iniPath);
    } catch (const KurzError&) {
        throw NoSettingsError();
    }
    if (lines.count() < 4) {
        throw NoSettingsError();
    }
    Settings settings;
    ReadSettingsInto(settings, lines, passwords);
    return settings;
}

// Here, not beside ProgramWebSpace: the login of settings needs no transport, and the program
// links the transports only as a module loaded at first use.
Login LoginOf(const Settings& settings) {
    return Login{ParseHostSetting(settings.host), settings.login, settings.password};
}

} // namespace kurz
