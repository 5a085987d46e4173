/*
 * Turns the arguments after the program name into one CliRequest. A first pass looks for --help or
 * -h before any "--". Then the first argument picks the command, and split sorts the rest into
 * positional arguments and options, checked against the table optionsOf gives for that command.
 * expect then checks how many positional arguments there are before the request fields are filled.
 * Every refusal is a UsageError whose message ends with the pointer to --help, and CliHelpText
 * builds the German help with the settings path filled in.
 */
#include "CliArguments.h"

#include "CliErrors.h"

#include <QMap>
#include <optional>

namespace kurz {

namespace {

using Command = CliRequest::Command;

// Appended by usage to every refusal message, so each UsageError ends by naming where the help is.
const QString HelpHint = QStringLiteral(" Hilfe: kurz-cli --help");

UsageError usage(const QString& text) {
    return UsageError(text + HelpHint);
}

// The options and positional arguments of one command, as given.
struct Given {
    // In the order given after the command word; this includes a bare "-" and every word after
    // "--".
    QStringList positional;
    QMap<QString, QString> options; // name without "--" → value (empty for a switch)
};

// Which options a command takes: name → whether it has a value.
QMap<QString, bool> optionsOf(const QString& command) {
    if (command == QLatin1String("publish")) {
        return {{QStringLiteral("code"), true}};
    }
    if (command == QLatin1String("list")) {
        return {{QStringLiteral("csv"), false}};
    }
    if (command == QLatin1String("stats")) {
        return {{QStringLiteral("csv"), false}, {QStringLiteral("refresh"), false}};
    }
    if (command == QLatin1String("trust")) {
        return {{QStringLiteral("fingerprint"), true},
                {QStringLiteral("list"), false},
                {QStringLiteral("remove"), true}};
    }
    // check, delete, set-target, history and restore get an empty map, so split refuses any option
    // given to them as unknown.
    return {};
}

Given split(const QString& command, const QStringList& arguments) {
    const QMap<QString, bool> known = optionsOf(command);
    Given given;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A bare "-" and every word after "--" count as positional, so a code or link that starts
        // with "-" can still be given after "--".
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == u"-") {
            given.positional.append(argument);
            continue;
        }
        // Only the first "--" is swallowed; once optionsEnded is set, a later "--" lands in
        // positional through the branch above.
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        // mid(2) also runs for a single-dash word such as "-x". That word is refused just below
        // because it lacks the "--" prefix.
        QString name = argument.mid(2);
        std::optional<QString> value;
        // Splits at the first "=", so "--code=a=b" gives the name "code" and the value "a=b".
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        // Refuses single-dash words and options that belong to another command, for example
        // "--csv" given to delete.
        if (!argument.startsWith(u"--") || !known.contains(name)) {
            throw usage(QStringLiteral("Unbekannte Option „%1“ für „%2“.").arg(argument, command));
        }
        // A repeat is refused even with the same value or for a switch, so each name appears at
        // most once in options.
        if (given.options.contains(name)) {
            throw usage(QStringLiteral("Die Option --%1 ist doppelt angegeben.").arg(name));
        }
        // A switch is stored with an empty value, so callers test it with contains, not with its
        // value.
        if (!known.value(name)) {
            if (value) {
                throw usage(QStringLiteral("Die Option --%1 hat keinen Wert.").arg(name));
            }
            given.options.insert(name, QString());
            continue;
        }
        if (!value) {
            // The next word is taken as the value even if it starts with "-", so "--code --csv"
            // gives the code "--csv".
            if (i + 1 >= arguments.size()) {
                throw usage(QStringLiteral("Nach --%1 fehlt der Wert.").arg(name));
            }
            value = arguments[++i];
        }
        // Refuses both "--code=" and "--code" followed by an empty word.
        if (value->isEmpty()) {
            throw usage(QStringLiteral("Der Wert von --%1 ist leer.").arg(name));
        }
        given.options.insert(name, *value);
    }
    return given;
}

// Refuses another number of positional arguments than names lists; names are the German words
// for them in the message.
void expect(const QString& command, const Given& given, const QStringList& names) {
    // Names the first missing argument. Example: set-target with one positional argument looks up
    // names[1] and says "Für „set-target“ fehlt der neue Link."
    if (given.positional.size() < names.size()) {
        throw usage(
            QStringLiteral("Für „%1“ fehlt %2.").arg(command, names[given.positional.size()]));
    }
    // Quotes the first extra argument, the one at index names.size().
    if (given.positional.size() > names.size()) {
        throw usage(QStringLiteral("Zu viele Argumente für „%1“: „%2“.")
                        .arg(command, given.positional[names.size()]));
    }
}

// Takes no positional argument and at most one option. With no option at all, the request is Trust
// with an empty fingerprint.
CliRequest trustRequest(const Given& given) {
    expect(QStringLiteral("trust"), given, {});
    // Because split already refuses repeats, a size above one means two different trust options
    // were given.
    if (given.options.size() > 1) {
        throw usage(QStringLiteral("Für „trust“ geht nur eine der Optionen --fingerprint, --list "
                                   "und --remove."));
    }
    CliRequest request;
    // The branches are checked in a fixed order, but the size check above means only one of these
    // options can be present.
    if (given.options.contains(QStringLiteral("list"))) {
        request.command = Command::TrustList;
    } else if (given.options.contains(QStringLiteral("remove"))) {
        request.command = Command::TrustRemove;
        request.host = given.options.value(QStringLiteral("remove"));
    } else {
        request.command = Command::Trust;
        request.fingerprint = given.options.value(QStringLiteral("fingerprint"));
    }
    return request;
}

} // namespace

CliRequest ParseCliArguments(const QStringList& arguments) {
    // Runs before anything else, so help wins even after a wrong command or option, as in
    // "kurz-cli frob --help". A --help placed after "--" is left as data.
    for (const QString& argument : arguments) {
        if (argument == u"--") {
            break;
        }
        if (argument == u"--help" || argument == u"-h") {
            CliRequest help;
            help.command = Command::Help;
            return help;
        }
    }
    if (arguments.isEmpty()) {
        throw usage(QStringLiteral("Es fehlt ein Befehl."));
    }
    const QString command = arguments.first();
    // --version counts only as the first word with nothing after it. After a command word,
    // "--version" reaches split and is refused there as an unknown option.
    if (command == u"--version") {
        if (arguments.size() > 1) {
            throw usage(
                QStringLiteral("Zu viele Argumente für „--version“: „%1“.").arg(arguments[1]));
        }
        CliRequest version;
        version.command = Command::Version;
        return version;
    }
    const QStringList commands = {
        QStringLiteral("publish"), QStringLiteral("check"),      QStringLiteral("list"),
        QStringLiteral("delete"),  QStringLiteral("set-target"), QStringLiteral("trust"),
        QStringLiteral("history"), QStringLiteral("restore"),    QStringLiteral("stats")};
    // A first word that is an option, such as "--csv", ends up here as an unknown command.
    if (!commands.contains(command)) {
        throw usage(QStringLiteral("Unbekannter Befehl „%1“.").arg(command));
    }
    // The command word is dropped; options and positional arguments are only looked for after it.
    const Given given = split(command, arguments.mid(1));
    CliRequest request;
    if (command == u"publish") {
        expect(command, given, {QStringLiteral("der Link")});
        request.command = Command::Publish;
        // Index 0 exists because expect has just demanded exactly one positional argument.
        request.link = given.positional[0];
        // Empty when --code was not given; publish then derives the code from the current time.
        request.code = given.options.value(QStringLiteral("code"));
    } else if (command == u"check") {
        expect(command, given, {});
        request.command = Command::Check;
    } else if (command == u"list") {
        expect(command, given, {});
        request.command = Command::List;
        request.csv = given.options.contains(QStringLiteral("csv"));
    } else if (command == u"delete") {
        expect(command, given, {QStringLiteral("der Code")});
        request.command = Command::Delete;
        request.code = given.positional[0];
    } else if (command == u"set-target") {
        expect(command, given, {QStringLiteral("der Code"), QStringLiteral("der neue Link")});
        request.command = Command::SetTarget;
        request.code = given.positional[0];
        request.link = given.positional[1];
    } else if (command == u"history") {
        expect(command, given, {});
        request.command = Command::History;
    } else if (command == u"restore") {
        expect(command, given, {QStringLiteral("der Code")});
        request.command = Command::Restore;
        request.code = given.positional[0];
    } else if (command == u"stats") {
        // stats takes zero or one code, so expect is called only to refuse a second one; with no
        // code the request covers every code.
        if (given.positional.size() > 1) {
            expect(command, given, {QStringLiteral("der Code")});
        }
        request.command = Command::Stats;
        // value(0) gives an empty string when there is no positional argument, which here means
        // every code.
        request.code = given.positional.value(0);
        request.csv = given.options.contains(QStringLiteral("csv"));
        request.refresh = given.options.contains(QStringLiteral("refresh"));
        // An explicit empty word such as stats "" is refused, while leaving the code out is
        // allowed.
        if (given.positional.size() == 1 && request.code.isEmpty()) {
            throw usage(QStringLiteral("Der Code ist leer."));
        }
    } else {
        // Only trust can reach this branch, since the command list above has already refused every
        // other word.
        request = trustRequest(given);
    }
    // expect only counts arguments, so an explicit empty code such as delete "" passes it and is
    // refused here instead.
    if ((request.command == Command::Delete || request.command == Command::SetTarget ||
         request.command == Command::Restore) &&
        request.code.isEmpty()) {
        throw usage(QStringLiteral("Der Code ist leer."));
    }
    return request;
}

// The text has a single placeholder, %1, which is filled with iniPath.
QString CliHelpText(const QString& iniPath) {
    return QStringLiteral(
               "kurz-cli – Links verkürzen auf der Kommandozeile\n"
               "\n"
               "Aufruf: kurz-cli BEFEHL [ARGUMENTE]\n"
               "\n"
               "Befehle:\n"
               "  publish LINK [--code CODE]\n"
               "      Legt einen neuen Kurzlink an und gibt ihn aus. Der Code kommt wie bei\n"
               "      „Verkürzen“ aus der Uhrzeit, oder es gilt CODE (dieselben Regeln).\n"
               "  check\n"
               "      Prüft die Einstellungen wie „Prüfen“: Anmeldung, Link-Tabelle,\n"
               "      Weiterleitung.\n"
               "  list [--csv]\n"
               "      Gibt die Link-Liste aus: Code, Link und Erstellt, durch Tabulatoren\n"
               "      getrennt; mit --csv als CSV (Code, Link, Kurzlink) wie der CSV-Export.\n"
               "  delete CODE\n"
               "      Löscht den Kurzlink CODE.\n"
               "  set-target CODE LINK\n"
               "      Ändert das Ziel des Kurzlinks CODE auf LINK.\n"
               "  history\n"
               "      Zeigt den lokalen Verlauf der Link-Tabelle (die Stände vor jeder\n"
               "      Änderung) und die gelöschten Links, die er noch kennt.\n"
               "  restore CODE\n"
               "      Stellt den gelöschten Kurzlink CODE mit seinem letzten Ziel wieder her,\n"
               "      außer der Code ist inzwischen vergeben.\n"
               "  stats [CODE] [--csv] [--refresh]\n"
               "      Zeigt die Klickstatistik aus der lokalen Datenbank, ohne Verbindung zum\n"
               "      Server; mit --refresh holt kurz vorher die neuen Klicks vom Webspace.\n"
               "      Ohne CODE: je Code Klicks (Personen), Roboter und letzter Klick, die\n"
               "      meistgeklickten zuerst. Mit CODE: Klicks je Tag der letzten 90 Tage und\n"
               "      die häufigsten verweisenden Seiten. Mit --csv als CSV.\n"
               "  trust [--fingerprint SHA256:…]\n"
               "      Verbindet sich mit dem Server, zeigt den Fingerabdruck seines Zertifikats\n"
               "      (FTPES) oder Serverschlüssels (SFTP) und speichert ihn erst, wenn Sie am\n"
               "      Terminal mit „ja“ bestätigen oder er mit --fingerprint übereinstimmt.\n"
               "  trust --list\n"
               "      Zeigt, welchen Servern kurz vertraut, und wo die Datei dafür liegt.\n"
               "  trust --remove HOST\n"
               "      Entfernt die Einträge eines Servers (Name, Name:Port oder ftpes://…).\n"
               "  --help, --version\n"
               "\n"
               "Einen unbekannten Server weist jeder Befehl außer „trust“ ab und nennt den\n"
               "Fingerabdruck; es wird nichts gesendet.\n"
               "\n"
               "Einstellungen: %1 (dieselben wie im Fenster).\n"
               "\n"
               "Exit-Status: 0 erledigt; 1 abgewiesen (falsche Eingabe, nicht vertrauter Server,\n"
               "vergebener Code, Prüfung fehlgeschlagen, oder die Änderung ist hochgeladen, aber\n"
               "der Kurzlink leitet nicht richtig weiter); 2 gescheitert (Verbindung,\n"
               "Übertragung, Server); 130 mit Strg+C abgebrochen.\n")
        .arg(iniPath);
}

} // namespace kurz
