#pragma once

#include "Clock.h"

#include <utility>

// A clock that always reads the same local time, so the short code is known in advance.
class FixedClock : public kurz::Clock {
  public:
    FixedClock() = default;
    explicit FixedClock(QDateTime at) : reading(std::move(at)) {}

    QDateTime now() const override { return reading; }
    QDateTime reading{QDate(2024, 5, 17), QTime(14, 23, 45, 678)};
};
