#pragma once

// What a change of the remote table tells the user: notes for the status line and the messages
// of its own failures (the Remote's failures carry the Remote's messages).
namespace kurz::tabletext {

inline const char16_t* const LockWaiting = u"Warte auf einen anderen Upload …";
inline const char16_t* const StaleLockRemoved =
    u"Eine alte Sperre eines abgebrochenen Uploads wurde entfernt.";
inline const char16_t* const NoLock =
    u"Ohne Sperre: Das Konto darf auf dem Server keine Ordner anlegen.";
// %1: seconds waited, %2: the lock folder's name.
inline const char16_t* const LockStillTaken =
    u"Die Linktabelle ist seit %1 Sekunden durch einen anderen Upload gesperrt (Ordner %2 auf "
    u"dem Server). Nichts wurde hochgeladen; bitte später noch einmal versuchen.";
// As LockStillTaken, where the server does not tell the lock's age: a lock left behind by a
// crashed upload would stay for ever.
inline const char16_t* const LockAgeUnknown =
    u"Die Linktabelle ist seit %1 Sekunden durch einen anderen Upload gesperrt (Ordner %2 auf "
    u"dem Server). Nichts wurde hochgeladen. Der Server verrät nicht, wie alt die Sperre ist; "
    u"eine von einem abgebrochenen Upload zurückgelassene Sperre bleibt daher bestehen. Wenn "
    u"gerade niemand sonst hochlädt, bitte den Ordner %2 mit einem FTP-Programm oder im "
    u"Dateimanager des Hosters löschen und dann noch einmal hochladen.";
inline const char16_t* const TableChanged =
    u"Die Linktabelle wurde inzwischen geändert; sie wird neu geladen …";
// %1: how many times the table was found changed.
inline const char16_t* const TableChangedTooOften =
    u"Die Linktabelle wurde während des Hochladens %1-mal auf dem Server geändert. Nichts wurde "
    u"hochgeladen; bitte noch einmal versuchen.";

} // namespace kurz::tabletext
