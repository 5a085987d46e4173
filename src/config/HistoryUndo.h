#pragma once

#include "TableHistory.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace kurz {

class TextLineList;

// An undo that would overwrite a later change, or a change no undo can reverse. The message is
// German; nothing was uploaded.
class UndoRefusedError : public KurzError {
    using KurzError::KurzError;
};

// The last change kept in history (the newest version), if any.
std::optional<HistoryVersion> LastChange(const TableHistory& history);

// The change of the remote table that undoes the change that followed version, for
// ChangeRemoteTable or LinkTable::change: only the inverse of that one change is applied (a new
// link is removed, an old target is put back, a deleted link is added again with its target in
// version), and only when the code is still as that change left it; otherwise it throws
// UndoRefusedError. Every other line stays as it is. Throws UndoRefusedError at once for a
// change of kind Other, HistoryError when version cannot be read.
std::function<void(const QByteArray& bytes, TextLineList& table)>
UndoEdit(const TableHistory& history, const HistoryVersion& version);

} // namespace kurz
