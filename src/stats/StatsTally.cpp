/*
 * Counts parsed log lines in memory and hands the sums out in the store's key order. addLines cuts
 * bytes into lines and addLine counts each one: day counts go into a small per-day array that
 * closeDay moves into m_days, and referrer counts go straight into m_referrers. Both tables key on
 * two indexes packed into 64 bits. add merges another tally by mapping its name indexes onto ours.
 * forEachDay and forEachReferrer sort entries by each name's alphabetical rank rather than by its
 * index, since indexes follow the order in which names first appeared.
 */
#include "StatsTally.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kurz {

namespace {

// Puts the code index in the upper 32 bits and the day or host index in the lower 32. Only the low
// 32 bits of low are kept, so a Julian day must fit there.
quint64 pairKey(quint32 high, qint64 low) {
    return quint64(high) << 32 | quint32(low);
}
quint32 high(quint64 key) {
    return quint32(key >> 32);
}
quint32 low(quint64 key) {
    return quint32(key);
}

} // namespace

// Each LF that memchr finds ends a line for addLine, and start then moves past it, so the result
// is the offset just after the last LF: for "a\nb" it returns 2 and leaves "b". closeDay runs even
// when no line was whole, so every counted day is in m_days when this returns.
qsizetype StatsTally::addLines(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        const void* end = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
        if (end == nullptr) {
            break;
        }
        const auto lineEnd = std::size_t(static_cast<const char*>(end) - bytes.data());
        addLine(bytes.substr(start, lineEnd - start));
        start = lineEnd + 1;
    }
    closeDay();
    return qsizetype(start);
}

void StatsTally::addLine(std::string_view line) {
    const std::optional<StatsRecord> record = ParseStatsRecord(line);
    if (!record) {
        ++m_skipped;
        return;
    }
    ++m_records;
    const quint32 code = m_codes.indexOf(record->code);
    // The array holds one day at a time, so a record of another day first moves the previous day's
    // counts out.
    if (record->day != m_day) {
        closeDay();
        m_day = record->day;
    }
    // A new code gets an index one past the array, so the array grows to the number of known
    // codes.
    if (code >= m_dayCounts.size()) {
        m_dayCounts.resize(m_codes.names().size());
    }
    Counts& today = m_dayCounts[code];
    // Both counts are still zero only before the code's first count of this day, so each code
    // enters m_dayCodes once per day.
    if (today.people == 0 && today.robots == 0) {
        m_dayCodes.push_back(code);
    }
    count(today, *record);
    if (!record->host.empty()) {
        count(m_referrers[pairKey(code, m_hosts.indexOf(record->host))], *record);
    }
}

// Adds each code counted today into m_days under (code, m_day) and zeroes its slot. m_day is kept,
// so a later record of the same day adds onto the same key.
void StatsTally::closeDay() {
    for (const quint32 code : m_dayCodes) {
        Counts& today = m_dayCounts[code];
        addCounts(m_days[pairKey(code, m_day)], today);
        today = Counts();
    }
    m_dayCodes.clear();
}

// Maps each of other's code and host indexes to ours, creating missing names, then re-keys other's
// entries with our indexes before adding them.
void StatsTally::add(const StatsTally& other) {
    const std::vector<quint32> codes = indexesOf(m_codes, other.m_codes);
    const std::vector<quint32> hosts = indexesOf(m_hosts, other.m_hosts);
    for (const CountTable::Entry* entry : other.m_days.entries()) {
        addCounts(m_days[pairKey(codes[high(entry->key)], low(entry->key))], entry->counts);
    }
    for (const CountTable::Entry* entry : other.m_referrers.entries()) {
        addCounts(m_referrers[pairKey(codes[high(entry->key)], hosts[low(entry->key)])],
                  entry->counts);
    }
    m_records += other.m_records;
    m_skipped += other.m_skipped;
}

std::vector<quint32> StatsTally::indexesOf(NameIndex& ours, const NameIndex& others) {
    std::vector<quint32> indexes;
    indexes.reserve(others.names().size());
    for (const std::string& name : others.names()) {
        indexes.push_back(ours.indexOf(name));
    }
    return indexes;
}

// lastPersonHour merges by maximum, so the later hour wins.
void StatsTally::addCounts(Counts& total, const Counts& more) {
    total.people += more.people;
    total.robots += more.robots;
    total.lastPersonHour = std::max(total.lastPersonHour, more.lastPersonHour);
}

// A robot raises only its count. A person also moves lastPersonHour up to the record's hour.
void StatsTally::count(Counts& counts, const StatsRecord& record) {
    if (record.robot) {
        ++counts.robots;
        return;
    }
    ++counts.people;
    counts.lastPersonHour = std::max(counts.lastPersonHour, qint8(record.hour));
}

// rank[i] is the position of names[i] in sorted order: for {"c","a","b"}, order becomes {1,2,0}
// and rank becomes {2,0,1}.
std::vector<quint32> StatsTally::rankOf(const std::vector<std::string>& names) {
    std::vector<quint32> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&names](quint32 a, quint32 b) { return names[a] < names[b]; });
    std::vector<quint32> rank(names.size());
    for (quint32 i = 0; i < order.size(); ++i) {
        rank[order[i]] = i;
    }
    return rank;
}

// Builds a sort key from the ranks, packed the same way as the table key, and sorts on it. Days
// use the Julian day itself as the low part, so within each code they come out oldest first.
std::vector<const CountTable::Entry*> StatsTally::ordered(const CountTable& counts,
                                                          const std::vector<quint32>& highRank,
                                                          const std::vector<quint32>* lowRank) {
    std::vector<std::pair<quint64, const CountTable::Entry*>> ranked;
    ranked.reserve(counts.size());
    for (const CountTable::Entry* entry : counts.entries()) {
        const quint32 second = lowRank ? (*lowRank)[low(entry->key)] : low(entry->key);
        ranked.emplace_back(pairKey(highRank[high(entry->key)], second), entry);
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const CountTable::Entry*> entries;
    entries.reserve(ranked.size());
    for (const auto& [rank, entry] : ranked) {
        entries.push_back(entry);
    }
    return entries;
}

void StatsTally::forEachDay(const std::function<void(const TallyDay&)>& take) const {
    // The ranks are worked out on each call, from the names known at that moment.
    for (const auto* entry : ordered(m_days, rankOf(m_codes.names()), nullptr)) {
        const Counts& counts = entry->counts;
        take({m_codes.names()[high(entry->key)], qint64(low(entry->key)), counts.people,
              counts.robots, counts.lastPersonHour});
    }
}

void StatsTally::forEachReferrer(const std::function<void(const TallyReferrer&)>& take) const {
    const std::vector<quint32> hostRank = rankOf(m_hosts.names());
    for (const auto* entry : ordered(m_referrers, rankOf(m_codes.names()), &hostRank)) {
        const Counts& counts = entry->counts;
        take({m_codes.names()[high(entry->key)], m_hosts.names()[low(entry->key)], counts.people,
              counts.robots});
    }
}

} // namespace kurz
