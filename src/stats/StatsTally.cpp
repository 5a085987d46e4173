#include "StatsTally.h"

#include <cstring>

namespace kurz {

namespace {

quint64 pairKey(quint32 high, qint64 low) {
    return quint64(high) << 32 | quint32(low);
}

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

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
    return qsizetype(start);
}

void StatsTally::addLine(std::string_view line) {
    const std::optional<StatsRecord> record = ParseStatsRecord(line);
    if (!record) {
        ++m_skipped;
        return;
    }
    ++m_records;
    const quint32 code = indexOf(m_codeIndex, m_codes, record->code);
    count(m_days[pairKey(code, record->day)], *record);
    if (!record->host.empty()) {
        count(m_referrers[pairKey(code, indexOf(m_hostIndex, m_hosts, record->host))], *record);
    }
}

quint32 StatsTally::indexOf(Names& names, std::vector<std::string>& list, std::string_view name) {
    const auto found = names.find(name);
    if (found != names.end()) {
        return found->second;
    }
    const auto index = quint32(list.size());
    list.emplace_back(name);
    names.emplace(list.back(), index);
    return index;
}

void StatsTally::count(Counts& counts, const StatsRecord& record) {
    if (record.robot) {
        ++counts.robots;
        return;
    }
    ++counts.people;
    counts.lastPersonHour = std::max(counts.lastPersonHour, record.hour);
}

std::vector<TallyDay> StatsTally::days() const {
    std::vector<TallyDay> days;
    days.reserve(m_days.size());
    for (const auto& [key, counts] : m_days) {
        days.push_back({latin1(m_codes[key >> 32]), qint64(quint32(key)), counts.people,
                        counts.robots, counts.lastPersonHour});
    }
    return days;
}

std::vector<TallyReferrer> StatsTally::referrers() const {
    std::vector<TallyReferrer> referrers;
    referrers.reserve(m_referrers.size());
    for (const auto& [key, counts] : m_referrers) {
        referrers.push_back({latin1(m_codes[key >> 32]), latin1(m_hosts[quint32(key)]),
                             counts.people, counts.robots});
    }
    return referrers;
}

} // namespace kurz
