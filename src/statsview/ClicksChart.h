#pragma once

#include "StatsStore.h"

#include <QtGlobal>
#include <vector>

class QChart;

namespace kurz {

// The value axis of a count chart: from 0 to top in steps of step, both whole numbers, at most
// MaxSteps steps, step 1, 2 or 5 times a power of ten.
struct CountScale {
    static constexpr qint64 MaxSteps = 5;
    qint64 top = 1;
    qint64 step = 1;
};
CountScale CountScaleFor(qint64 largest);

// Every how many days the day axis names a day: the last day and every LabelEvery-th before it.
inline constexpr int DayLabelEvery = 14;

// Shows days on chart as stacked bars, people ("Menschen") under robots ("Roboter"), one bar a
// day in order, replacing what the chart showed: a day axis named at the last day and every
// DayLabelEvery-th day before it ("16.12."), a value axis in whole numbers (German form).
void ShowDayClicks(QChart& chart, const std::vector<DayClicks>& days);

} // namespace kurz
