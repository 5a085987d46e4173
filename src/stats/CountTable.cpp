/*
 * Counts by key in a power-of-two array of slots, where a key of ~0 marks a free slot; operator[]
 * finds or claims a slot by probing forward from the hashed position, and the array grows once it
 * would be more than three quarters full.
 */
#include "CountTable.h"

namespace kurz {

CountTable::Counts& CountTable::operator[](quint64 key) {
    // On the first call the array is empty and grows to 1024 slots; 1024 slots take up to 768 keys
    // before the array doubles.
    if ((m_size + 1) * 4 > m_slots.size() * 3) {
        grow();
    }
    std::size_t slot = slotOf(key);
    while (m_slots[slot].key != key) {
        if (m_slots[slot].key == Empty) {
            m_slots[slot].key = key;
            ++m_size;
            break;
        }
        slot = (slot + 1) & (m_slots.size() - 1);
    }
    return m_slots[slot].counts;
}

std::vector<const CountTable::Entry*> CountTable::entries() const {
    std::vector<const Entry*> entries;
    entries.reserve(m_size);
    for (const Entry& entry : m_slots) {
        if (entry.key != Empty) {
            entries.push_back(&entry);
        }
    }
    return entries;
}

std::size_t CountTable::slotOf(quint64 key) const {
    // Fibonacci hashing: the high bits of the product, spread over the whole key.
    const quint64 mixed = key * 0x9E3779B97F4A7C15ULL;
    return std::size_t(mixed >> 32) & (m_slots.size() - 1);
}

void CountTable::grow() {
    std::vector<Entry> old(m_slots.empty() ? 1024 : m_slots.size() * 2, Entry{Empty, {}});
    old.swap(m_slots);
    m_size = 0;
    for (const Entry& entry : old) {
        if (entry.key != Empty) {
            (*this)[entry.key] = entry.counts;
        }
    }
}

} // namespace kurz
