#pragma once

namespace kurz {

// The cool-down after "Verkürzen": ten ticks (seconds) in which no new short code is made, so
// that no two links get the same code. The count runs from the start of the program too, but
// only a count started by start() is a running cool-down; the front end shows that one (the
// window's meter) and ticks as long as the count is above 0.
class CoolDown {
  public:
    static constexpr int Length = 10;

    // The full count again, running.
    void start();
    // One tick: the count goes down by one, to 0 at most; at 0 the cool-down is over.
    void tick();

    // A cool-down started and not yet over.
    bool running() const { return m_running; }
    // Ticks left of the count.
    int value() const { return m_value; }

  private:
    int m_value = Length;
    bool m_running = false;
};

} // namespace kurz
