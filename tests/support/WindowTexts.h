#pragma once

#include <QString>

// What the window shows around an upload, written out here once so that the tests compare with
// the texts the user must see rather than with the program's own constants.
namespace kurz::test {

// The status line after a shortening and after an upload.
inline const QString ShortenedStatus =
    QStringLiteral("ggf. bearbeiten und dann hochladen, neu Generierung nach Wartezeit");
inline const QString UploadedStatus = QStringLiteral("Hochgeladen und ins Klemmbrett kopiert");

// "Hochladen" before "Verkürzen", or a second time.
inline const QString NotShortenedText = QStringLiteral("Bitte erst \"Verkürzen\"\r"
                                                       "dann gibt es auch was zum hochladen.\r"
                                                       "Aktion abgebrochen.");
// The box when the upload of the table fails.
inline const QString UploadFailedText = QStringLiteral("Hochladen ist gescheitert!");

// The box when the download of the table fails: these lines around the failure's message.
inline const QString DownloadBoxStart =
    QStringLiteral("Beim Lesen der aktuellen Daten ist ein Fehler aufgetreten:\r\r");
inline const QString DownloadBoxEnd =
    QStringLiteral("\rAktion abgebrochen.\rIst eine Firewall-Ausnahme eingetragen?"
                   "\rSind die Anmeldedaten für FTP vollständig/korrekt?");

} // namespace kurz::test
