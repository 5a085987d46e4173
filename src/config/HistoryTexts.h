#pragma once

// What the local history of the link table tells the user: the window's and the command line's
// words and the refusals of an undo or a restore.
namespace kurz::historytext {

// The link list's button for undoing its last change, and the one that opens the deleted links.
inline const char16_t* const Undo = u"Rückgängig";
inline const char16_t* const DeletedLinks = u"Gelöschte Links …";
inline const char16_t* const Restore = u"Wiederherstellen";
inline const char16_t* const NoDeletedLinks = u"Im Verlauf gibt es keine gelöschten Links.";
inline const char16_t* const NoHistory = u"Der Verlauf der Linktabelle ist leer.";

// %1: the change in words (DescribeChange).
inline const char16_t* const CannotUndo =
    u"„%1“ lässt sich nicht rückgängig machen: kurz nimmt nur die Änderung genau eines Links "
    u"zurück.";
// %1: the code whose target before the change the kept table does not give.
inline const char16_t* const OldTargetUnknown =
    u"Rückgängig ist nicht möglich: Das alte Ziel von „%1“ steht nicht im Verlauf.";
// %1: the code. The entry is no longer what the change left.
inline const char16_t* const UndoEntryChanged =
    u"Rückgängig ist nicht möglich: Der Kurzlink „%1“ wurde seitdem auf dem Server geändert "
    u"oder gelöscht. Nichts wurde hochgeladen.";
// %1: the code, deleted by the change to undo and given again since.
inline const char16_t* const UndoCodeTaken =
    u"Rückgängig ist nicht möglich: Der Kurzlink „%1“ ist inzwischen wieder vergeben. Nichts "
    u"wurde hochgeladen.";
// %1: the code the user wants back.
inline const char16_t* const NotDeleted =
    u"Der Kurzlink „%1“ steht nicht unter den gelöschten Links im Verlauf.";

} // namespace kurz::historytext
