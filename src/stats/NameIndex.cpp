/*
 * Gives each distinct name a number: 0 for the first new name, 1 for the next, and the same number
 * again for a name already met. Names are kept in order of arrival, and an array of slots that is
 * at most half full holds each name's 32-bit hash and number for lookup.
 */
#include "NameIndex.h"

#include <cstring>

namespace kurz {

quint32 NameIndex::indexOf(std::string_view name) {
    if ((m_names.size() + 1) * 2 > m_slots.size()) {
        grow();
    }
    const auto hash = quint32(hashOf(name));
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& found = m_slots[slot];
        if (found.index == Empty) {
            break;
        }
        // The stored hash is compared first, so most probes skip the string comparison.
        if (found.hash == hash && m_names[found.index] == name) {
            return found.index;
        }
    }
    const auto index = quint32(m_names.size());
    m_names.emplace_back(name);
    place(hash, index);
    return index;
}

// Eight bytes at a time, each word mixed in by a multiplication (the constants of splitmix64).
quint64 NameIndex::hashOf(std::string_view name) {
    quint64 hash = quint64(name.size()) * 0x9E3779B97F4A7C15ULL;
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        quint64 word = 0;
        std::memcpy(&word, name.data() + at, 8);
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ULL;
        hash ^= hash >> 31;
    }
    quint64 word = 0;
    // The last 1 to 7 bytes go into a zeroed word; an 11-byte name mixes in one full word and then
    // 3 bytes.
    if (at < name.size()) {
        std::memcpy(&word, name.data() + at, name.size() - at);
    }
    hash = (hash ^ word) * 0x94D049BB133111EBULL;
    return hash ^ (hash >> 29);
}

void NameIndex::grow() {
    m_slots.assign(m_slots.empty() ? 64 : m_slots.size() * 2, Slot());
    for (quint32 index = 0; index < m_names.size(); ++index) {
        place(quint32(hashOf(m_names[index])), index);
    }
}

void NameIndex::place(quint32 hash, quint32 index) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    while (m_slots[slot].index != Empty) {
        slot = (slot + 1) & mask;
    }
    m_slots[slot] = {hash, index};
}

} // namespace kurz
