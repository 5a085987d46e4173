#pragma once

#include <QString>

namespace kurz {

// Settings that kurz.ini's fixed four lines have no room for. They live in a plain text file of
// their own beside kurz.ini, written by hand (kurz never writes it), so old kurz.ini files and
// older programs that read them are untouched, and without the file every default holds:
//
//   # kurz-options.ini
//   Weiterleitung prüfen = nein
//
// One "name = value" per line; blank lines and lines starting with '#' or ';' are skipped; names
// and values ignore case and surrounding blanks. UTF-8, with or without byte-order mark.
struct KurzOptions {
    // After every upload and every change from the link list, request the short link from the
    // web server and compare its redirect with the link ("Weiterleitung prüfen", ja/nein).
    bool checkRedirect = true;
};

// kurz-options.ini in the folder of kurz.ini.
QString OptionsFileBeside(const QString& iniPath);

// The options in path; the defaults when there is no such file. Throws OpenError and
// DecodingError for a file that cannot be read, InvalidSettingError (German, naming the file and
// the line) for a line it does not understand.
KurzOptions LoadKurzOptions(const QString& path);

} // namespace kurz
