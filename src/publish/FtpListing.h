#pragma once

#include "Remote.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace kurz {

// The entry `name` in a folder listing of the Unix form every common FTP server sends for LIST
// ("drwxr-xr-x 2 1001 1001 4096 Dec 16 11:42 config.php.lock"), for servers that tell a
// folder's time nowhere else (vsftpd: no MLST, MDTM of files only).
//
// The time is the server's wall clock to the minute, often its local time, here marked as UTC:
// compare it only with another listed time of the same server. Entries of the last half year
// show no year; it is the one that puts the date nearest before `now` (with a day to spare for
// time zones). Older entries show the year instead of the time: midnight of that day. Size is
// the listed one. nullopt when no line names exactly `name`.
std::optional<RemoteStamp> ListedStamp(const QByteArray& listing, const QString& name,
                                       const QDateTime& now);

} // namespace kurz
