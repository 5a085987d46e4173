/*
 * Ticks a started count down from Length, ending the cool-down when it reaches 0.
 */
#include "CoolDown.h"

namespace kurz {

void CoolDown::start() {
    m_value = Length;
    m_running = true;
}

void CoolDown::tick() {
    if (m_value > 0) {
        --m_value;
    }
    if (m_value == 0) {
        m_running = false;
    }
}

} // namespace kurz
