#pragma once

#include "StatsSource.h"

namespace kurz {

// The folder of the month logs, beside the link table (KURZ_STATS in server/index.php).
inline const QString StatsFolder = QStringLiteral("config.php.stats");

// The month logs on the web space through a connected Remote of src/publish. A template, so
// that kurz_stats links no network code; the program uses RemoteStatsSource<kurz::Remote>. It
// needs, besides stamp:
//   QStringList namesIn(const QString& folder)  the file names in a folder, empty when missing
//   QByteArray downloadFrom(const QString& name, qint64 offset)  the bytes from offset on, in
//       binary (FTP TYPE I with REST, SFTP with an offset): a line end converted on the way
//       would shift every offset after it.
// The size from stamp decides "missing" and "shorter than offset" before anything is
// downloaded, so that no server's answer to a REST past the end matters.
template <class RemoteT> class RemoteStatsSource : public StatsSource {
  public:
    explicit RemoteStatsSource(RemoteT& remote) : m_remote(remote) {}

    QStringList monthLogs() override { return m_remote.namesIn(StatsFolder); }

    std::optional<QByteArray> readFrom(const QString& name, qint64 offset) override {
        const QString path = StatsFolder + QLatin1Char('/') + name;
        const auto stamp = m_remote.stamp(path);
        if (!stamp || (stamp->size >= 0 && stamp->size < offset)) {
            return std::nullopt;
        }
        if (stamp->size == offset) {
            return QByteArray("");
        }
        return m_remote.downloadFrom(path, offset);
    }

  private:
    RemoteT& m_remote;
};

} // namespace kurz
