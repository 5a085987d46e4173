#pragma once

#include "StatsTally.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

class QSqlQuery;
struct sqlite3;

namespace kurz {

// How far kurz has read one month's log on the web space.
struct LogState {
    QString name;          // "2026-12.log"
    qint64 readBytes = 0;  // the bytes counted, always up to the end of a whole line
    QByteArray tail;       // the last bytes read (up to StatsStore::TailBytes), to notice a new log
    qint64 skipped = 0;    // the lines of it that were skipped
    bool finished = false; // read after its month was over: never read again
};

// The clicks of one code altogether.
struct CodeTotals {
    QString code;
    qint64 people = 0;
    qint64 robots = 0;
    QDateTime lastClick; // the hour (UTC) of the last click by a person; invalid: none
};

// The clicks of one day (UTC).
struct DayClicks {
    QDate day;
    qint64 people = 0;
    qint64 robots = 0;
};

// The clicks that came from one other site.
struct ReferrerClicks {
    QString host;
    qint64 people = 0;
    qint64 robots = 0;
};

// The click counts of one web space in an SQLite database (Qt SQL, QSQLITE), created 0600 by
// its owner alone. It holds counts only: per code and UTC day (people, robots, the hour of the
// last click by a person), per code and referring host, and per month log how far it was read.
// One StatsStore is one connection: use it on the thread that made it.
class StatsStore {
  public:
    static constexpr int TailBytes = 64;

    // Opens the database at path, creating it when missing. Throws StatsError.
    explicit StatsStore(const QString& path);
    ~StatsStore();
    StatsStore(const StatsStore&) = delete;
    StatsStore& operator=(const StatsStore&) = delete;

    // An update: beginUpdate takes the write lock (StatsBusyError while another kurz holds it),
    // commitUpdate adds the tally and stores the logs' states in the same transaction;
    // rollbackUpdate (or a failed commit) leaves the store as it was.
    void beginUpdate();
    QHash<QString, LogState> logStates() const;
    void commitUpdate(const StatsTally& tally, const std::vector<LogState>& logs);
    void rollbackUpdate() noexcept;

    // Every code with counts, ordered by code.
    std::vector<CodeTotals> totals() const;
    CodeTotals totalsOf(const QString& code) const;
    // The days from lastDay - days + 1 to lastDay, in order, days without clicks included; for
    // one code, or for all when code is nullopt.
    std::vector<DayClicks> perDay(const std::optional<QString>& code, QDate lastDay,
                                  int days) const;
    // The referring hosts with the most clicks by people (then by robots), at most limit.
    std::vector<ReferrerClicks> topReferrers(const std::optional<QString>& code, int limit) const;
    // The lines of all logs that were not records.
    qint64 skippedLines() const;
    // "Statistik löschen": every count of code goes; what was read of the logs stays read.
    void forgetCode(const QString& code);

  private:
    QSqlQuery query(const QString& sql) const;
    enum Access { Reading, Writing };
    void run(QSqlQuery& query, Access access = Writing) const;
    void execute(const QString& sql) const;
    void createSchema();
    struct TallySums;
    void writeTally(const StatsTally& tally);
    void writeSums(sqlite3* db, const TallySums& sums);
    sqlite3* nativeHandle() const;
    void writeLogs(const std::vector<LogState>& logs);
    [[noreturn]] void fail(const QString& what) const;

    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
};

// The totals of every code in the store at path (StatsStore::totals), or none when there is no
// such file: reading never makes a store. Throws StatsError.
std::vector<CodeTotals> StoredTotals(const QString& path);

} // namespace kurz
