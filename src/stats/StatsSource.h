#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace kurz {

// Where the month logs of the click counts lie: the folder config.php.stats beside the link
// table on the web space (RemoteStatsSource.h), or memory in the tests. Calls come from the
// thread that runs the fetch and may throw a KurzError (a lost connection, a cancel).
class StatsSource {
  public:
    virtual ~StatsSource() = default;
    // The names of the files in the log folder ("2026-12.log", and whatever else lies there);
    // empty when the folder does not exist (nothing counted yet, or counting switched off).
    virtual QStringList monthLogs() = 0;
    // The bytes of the log from offset to its end, exactly as stored (no line end conversion);
    // nullopt when the log does not exist or is shorter than offset.
    virtual std::optional<QByteArray> readFrom(const QString& name, qint64 offset) = 0;
};

} // namespace kurz
