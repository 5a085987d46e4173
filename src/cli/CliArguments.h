#pragma once

#include <QString>
#include <QStringList>

namespace kurz {

// What one call of kurz-cli asks for.
struct CliRequest {
    enum class Command {
        Help,
        Version,
        Publish,     // publish LINK [--code CODE]
        Check,       // check
        List,        // list [--csv]
        Delete,      // delete CODE
        SetTarget,   // set-target CODE LINK
        Trust,       // trust [--fingerprint SHA256:…]
        TrustList,   // trust --list
        TrustRemove, // trust --remove HOST
        History,     // history
        Restore,     // restore CODE
        Stats,       // stats [CODE] [--csv] [--refresh]
    };
    Command command = Command::Help;
    QString link;
    // The code of publish (empty: from the clock), delete, set-target and restore; of stats
    // (empty: every code).
    QString code;
    bool csv = false;
    // stats: fetch what is new from the web space first.
    bool refresh = false;
    QString fingerprint;
    QString host;
};

// Takes the arguments after the program's name apart. Options go after their command, as
// "--code CODE" or "--code=CODE"; "--" ends the options. --help or -h anywhere asks for the help.
// Throws UsageError (German) for no command, an unknown command or option, and a missing or
// extra argument.
CliRequest ParseCliArguments(const QStringList& arguments);

// The German help text; iniPath is the kurz.ini the commands use.
QString CliHelpText(const QString& iniPath);

} // namespace kurz
