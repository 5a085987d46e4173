#pragma once

#include "StatsRecord.h"

#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kurz {

// The counts of one code on one day.
struct TallyDay {
    QString code;
    qint64 day = 0; // Julian day, UTC
    qint64 people = 0;
    qint64 robots = 0;
    int lastPersonHour = -1; // the UTC hour of the day's last click by a person; -1: none
};

// The clicks of one code that came from one other site.
struct TallyReferrer {
    QString code;
    QString host;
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
    // Counts one line without its LF: a record, or a skipped line.
    void addLine(std::string_view line);
    void addSkipped(qint64 lines) { m_skipped += lines; }

    qint64 records() const { return m_records; }
    qint64 skipped() const { return m_skipped; }
    std::vector<TallyDay> days() const;
    std::vector<TallyReferrer> referrers() const;

  private:
    struct Counts {
        qint64 people = 0;
        qint64 robots = 0;
        int lastPersonHour = -1;
    };
    // Heterogeneous lookup: a code or host is looked up by its view, copied only when new.
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    using Names = std::unordered_map<std::string, quint32, ViewHash, std::equal_to<>>;

    static quint32 indexOf(Names& names, std::vector<std::string>& list, std::string_view name);
    static void count(Counts& counts, const StatsRecord& record);

    Names m_codeIndex;
    std::vector<std::string> m_codes;
    Names m_hostIndex;
    std::vector<std::string> m_hosts;
    std::unordered_map<quint64, Counts> m_days;      // code index << 32 | Julian day
    std::unordered_map<quint64, Counts> m_referrers; // code index << 32 | host index
    qint64 m_records = 0;
    qint64 m_skipped = 0;
};

} // namespace kurz
