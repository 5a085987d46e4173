#pragma once

#include <QtGlobal>
#include <vector>

namespace kurz {

// Click counts by a 64-bit key in one flat array (open addressing, linear probing): a year's log
// has millions of lines and hundreds of thousands of keys, and a node per key (std::unordered_map)
// costs a cache miss or two on every line.
class CountTable {
  public:
    // A log holds at most a few million lines: 32 bits per count are plenty.
    struct Counts {
        quint32 people = 0;
        quint32 robots = 0;
        qint8 lastPersonHour = -1;
    };
    struct Entry {
        quint64 key;
        Counts counts;
    };

    // The counts of key, made when missing. The key ~0 is not allowed.
    Counts& operator[](quint64 key);
    std::size_t size() const { return m_size; }
    // Every entry, in no particular order.
    std::vector<const Entry*> entries() const;

  private:
    static constexpr quint64 Empty = ~quint64(0);
    std::size_t slotOf(quint64 key) const;
    void grow();

    std::vector<Entry> m_slots;
    std::size_t m_size = 0;
};

} // namespace kurz
