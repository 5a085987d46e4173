#pragma once

#include "CountTable.h"
#include "NameIndex.h"
#include "StatsRecord.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kurz {

// The counts of one code on one day.
struct TallyDay {
    std::string_view code;
    qint64 day = 0; // Julian day, UTC
    qint64 people = 0;
    qint64 robots = 0;
    int lastPersonHour = -1; // the UTC hour of the day's last click by a person; -1: none
};

// The clicks of one code that came from one other site.
struct TallyReferrer {
    std::string_view code;
    std::string_view host;
    qint64 people = 0;
    qint64 robots = 0;
};

// The counts of log lines in memory, before they go into the store: per code and day, per code
// and referring host, and the lines that were skipped. Records are counted, never kept.
class StatsTally {
  public:
    // Counts every whole line of bytes (each ended by LF) and returns how many bytes they take;
    // a last piece without LF is left for later, since the server may be writing it just now.
    qsizetype addLines(std::string_view bytes);
    void addSkipped(qint64 lines) { m_skipped += lines; }
    // Adds the counts of other, which counted other lines (of the same logs or not).
    void add(const StatsTally& other);

    qint64 records() const { return m_records; }
    qint64 skipped() const { return m_skipped; }
    // The counts ordered by code and day, and by code and host (the order of the store's keys,
    // so that writing them appends to its pages instead of jumping about).
    void forEachDay(const std::function<void(const TallyDay&)>& take) const;
    void forEachReferrer(const std::function<void(const TallyReferrer&)>& take) const;

  private:
    using Counts = CountTable::Counts;

    // Counts one line without its LF: a record, or a skipped line.
    void addLine(std::string_view line);
    // Moves the counts of the current day into m_days.
    void closeDay();
    static void count(Counts& counts, const StatsRecord& record);
    static void addCounts(Counts& total, const Counts& more);
    // Our index of each of others' names, made where missing.
    static std::vector<quint32> indexesOf(NameIndex& ours, const NameIndex& others);
    // The entries of counts ordered by the rank of their high index, then by the rank of their
    // low index (or the low number itself).
    static std::vector<const CountTable::Entry*> ordered(const CountTable& counts,
                                                         const std::vector<quint32>& highRank,
                                                         const std::vector<quint32>* lowRank);
    static std::vector<quint32> rankOf(const std::vector<std::string>& names);

    NameIndex m_codes;
    NameIndex m_hosts;
    CountTable m_days; // code index << 32 | Julian day
    // A log runs in time order: the counts of its current day go by code index into a short
    // array first, and into m_days when the day changes or a piece of the log is done.
    qint64 m_day = -1;
    std::vector<Counts> m_dayCounts;
    std::vector<quint32> m_dayCodes; // the code indexes counted in m_dayCounts
    CountTable m_referrers;          // code index << 32 | host index
    qint64 m_records = 0;
    qint64 m_skipped = 0;
};

} // namespace kurz
