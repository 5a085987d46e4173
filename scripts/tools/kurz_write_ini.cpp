// Writes a kurz.ini exactly as the configuration card's "Speichern" does. The four settings
// (login name, password, host, base address) come as four UTF-8 lines on standard input, so
// that the password never shows in a process list.
//
// Usage: printf '%s\n' LOGIN PASSWORD HOST BASE | kurz_write_ini PATH/kurz.ini
#include "KurzError.h"
#include "SettingsFile.h"

#include <QString>
#include <QStringList>
#include <iostream>
#include <string>

namespace {

QStringList readSettings() {
    QStringList settings;
    std::string line;
    while (settings.size() < 4 && std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        settings.append(QString::fromStdString(line));
    }
    return settings;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "Aufruf: kurz_write_ini PFAD/kurz.ini  (vier Zeilen auf der Standardeingabe: "
                     "Login-Name, Passwort, Host, Basisadresse)\n";
        return 2;
    }
    const QStringList settings = readSettings();
    if (settings.size() != 4) {
        std::cerr << "kurz_write_ini: vier Zeilen erwartet, " << settings.size() << " gelesen\n";
        return 2;
    }
    try {
        kurz::SaveSettings(QString::fromLocal8Bit(argv[1]), settings[0], settings[1], settings[2],
                           settings[3]);
    } catch (const kurz::KurzError& error) {
        std::cerr << "kurz_write_ini: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
