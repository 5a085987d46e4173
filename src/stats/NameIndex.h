#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

namespace kurz {

// Numbers the distinct names (codes, hosts) in the order they first come: every log line looks
// up one or two, so the look-up is a flat table of (hash, number) probed linearly, and a name is
// copied only when it is new.
class NameIndex {
  public:
    // The number of name, given the next one when it is new.
    quint32 indexOf(std::string_view name);
    // The names by number.
    const std::vector<std::string>& names() const { return m_names; }

  private:
    struct Slot {
        quint32 hash = 0;
        quint32 index = Empty;
    };
    static constexpr quint32 Empty = ~quint32(0);
    static quint64 hashOf(std::string_view name);
    void grow();
    void place(quint32 hash, quint32 index);

    std::vector<Slot> m_slots;
    std::vector<std::string> m_names;
};

} // namespace kurz
