#pragma once

#include "TableHistory.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace kurz {

class TextLineList;

// A link that the history knows and the table on the server no longer holds: the kept versions
// held it, or a kept change added or retargeted it.
struct DeletedLink {
    QString code;
    QString link; // its last target the history knows
    // UTC: the time of the last kept change after which the history still knew it; when that
    // change deleted it, the time of the deletion. (A link deleted from another computer went
    // later, at a time this history does not know.)
    QDateTime deleted;
};

// The deleted links of history against the current table (its bytes as downloaded), the last
// deleted first. A code is deleted when no line of the current table assigns it. Versions that
// cannot be read are passed over.
std::vector<DeletedLink> DeletedLinks(const TableHistory& history, const QByteArray& current);

// The deleted link of code in deleted; throws HistoryError when there is none.
DeletedLink FindDeletedLink(const std::vector<DeletedLink>& deleted, const QString& code);

// The change of the remote table that adds link back, as a new short link is added (AddEntry):
// TakenCodeError when its code is taken meanwhile.
std::function<void(const QByteArray& bytes, TextLineList& table)>
RestoreEdit(const DeletedLink& link);

} // namespace kurz
