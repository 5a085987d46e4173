#pragma once

#include "StatsSource.h"
#include "StatsStore.h"
#include "StatsTally.h"

#include <QDateTime>
#include <atomic>
#include <functional>
#include <memory>

namespace kurz {

struct StatsFetchProgress {
    int logsDone = 0;
    int logsTotal = 0;
    qint64 bytesRead = 0; // received from the source so far
};

struct StatsFetchOptions {
    // The desktop's clock: a month's log is read a last time once its month is over.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Set from any thread (the same flag as RemoteHooks::cancelled): the fetch stops between
    // logs and between chunks, throws StatsCancelled, and the store stays as it was.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    // Called on the fetch's thread before each log and once at the end.
    std::function<void(const StatsFetchProgress&)> progress;
    // The bytes parsed between two looks at the cancel flag.
    qsizetype chunkBytes = 4 * 1024 * 1024;
};

struct StatsFetchResult {
    int logsRead = 0;
    qint64 bytesRead = 0;
    qint64 records = 0;
    qint64 skipped = 0;
};

// "Statistik aktualisieren": reads what is new in the month logs of a source and adds it to the
// store, all in one transaction. Per log: a finished one is never read again; otherwise the
// bytes from TailBytes before the last read end are fetched, and when those TailBytes differ
// from the ones stored, or the log is shorter, it is a new log and is counted from its start
// (the counts of the old one stay: they were clicks). Only whole lines are counted; a log is
// finished when a later month's log exists and the desktop's clock is past its month by an
// hour, and a last piece without LF then counts as skipped.
class StatsFetch {
  public:
    StatsFetch(StatsStore& store, StatsSource& source, StatsFetchOptions options);
    // Throws StatsCancelled, StatsError, or what the source throws; the store is then unchanged.
    StatsFetchResult run();

    // The month log names among names ("YYYY-MM.log"), in order.
    static QStringList monthLogNames(const QStringList& names);

  private:
    void readLog(LogState& state, bool monthOver);
    std::optional<QByteArray> read(const QString& name, qint64 offset);
    qsizetype countLines(const QByteArray& data, qsizetype from);
    qsizetype countPiece(std::string_view piece);
    bool isOver(const QString& name, const QStringList& logs) const;
    void checkCancel() const;
    void report(int done, int total) const;

    StatsStore& m_store;
    StatsSource& m_source;
    StatsFetchOptions m_options;
    StatsTally m_tally;
    StatsFetchResult m_result;
};

} // namespace kurz
