#pragma once

#include <QString>

namespace kurz {

// The statistics database of one web space (host and table folder of the Host setting), beside
// kurz.ini: "kurz-stats-<host>-<folder>-<hash>.sqlite". Host and folder are reduced to a-z 0-9
// . - _ (case ignored, at most 60 characters each); the hash of both as given keeps web spaces
// apart whose reduced names meet.
QString StatsFileBeside(const QString& iniPath, const QString& host, const QString& folder);

} // namespace kurz
