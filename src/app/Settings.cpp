#include "Settings.h"

#include "AppErrors.h"
#include "KeyringSettings.h"
#include "KurzError.h"
#include "SettingsFile.h"
#include "TextLineList.h"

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

} // namespace kurz
