#pragma once

#include "TableHistory.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace kurz {

class TextLineList;

// A link that the kept versions of the table hold and the table on the server no longer does.
struct DeletedLink {
    QString code;
    QString link;      // its target in the last version that held it
    QDateTime deleted; // UTC: the time of the change after that version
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
