#pragma once

#include "Clock.h"

// A clock that always reads the same local time.
class FixedClock : public kurz::Clock {
  public:
    QDateTime now() const override { return reading; }
    QDateTime reading{QDate(2024, 5, 17), QTime(14, 23, 45, 678)};
};
