#pragma once

#include "DeletedLinks.h"
#include "TableHistory.h"

#include <QStringList>
#include <vector>

namespace kurz {

// What the command line's `history` prints, in local time: one line per kept change, the newest
// first ("16.12.2026 16:01:00  Neuer Link Ab3"), then, when there are any, "Gelöschte Links:"
// and one line per deleted link ("  Ab3  https://example.org/  (gelöscht 16.12.2026 16:03)");
// historytext::NoHistory when nothing is kept. Codes and links through ShownText.
QStringList HistoryListing(const std::vector<HistoryVersion>& versions,
                           const std::vector<DeletedLink>& deleted);

} // namespace kurz
