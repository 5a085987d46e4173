#pragma once

#include "Clock.h"

// A clock that always shows the same local time, so the short code is known in advance.
class FixedClock : public kurz::Clock {
  public:
    explicit FixedClock(QDateTime reading) : m_reading(std::move(reading)) {}
    QDateTime now() const override { return m_reading; }

  private:
    QDateTime m_reading;
};
