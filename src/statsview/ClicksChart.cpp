/*
 * Draws clicks per day as a stacked bar chart with a day axis and a whole-number count axis.
 * ShowDayClicks empties the chart and builds the two bar sets from the days. It gets its axes from
 * dayAxis and from countAxis, which CountScaleFor sizes to the tallest bar.
 */
#include "ClicksChart.h"

#include "StatsTexts.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLocale>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

namespace kurz {

// Tries steps of 1, 2, 5, 10, 20, 50 and so on, and takes the first step that covers largest in at
// most MaxSteps steps, with the top rounded up to a whole step. For 37, steps of 1, 2 and 5 need
// 37, 19 and 8 steps; a step of 10 needs 4, which gives top 40. A largest of 0 still gives one
// step with top 1.
CountScale CountScaleFor(qint64 largest) {
    for (qint64 power = 1;; power *= 10) {
        for (const qint64 factor : {1, 2, 5}) {
            const qint64 step = factor * power;
            const qint64 steps = std::max<qint64>(1, (largest + step - 1) / step);
            if (steps <= CountScale::MaxSteps) {
                return {steps * step, step};
            }
        }
    }
}

namespace {

QBarSet* barSet(const char16_t* name, const QColor& color) {
    auto* set = new QBarSet(QString::fromUtf16(name));
    set->setColor(color);
    set->setBorderColor(color);
    return set;
}

// The day axis: values are day indexes, the bars stand at whole numbers.
QCategoryAxis* dayAxis(const std::vector<DayClicks>& days) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Half a unit on each side centres the bars, which stand at 0 to size - 1.
    axis->setRange(-0.5, double(days.size()) - 0.5);
    axis->setGridLineVisible(false);
    const int last = int(days.size()) - 1;
    // Starting at last % DayLabelEvery makes sure the last day is named: for 30 days the labels
    // fall at indexes 1, 15 and 29. With no days there are no labels.
    for (int index = last < 0 ? 0 : last % DayLabelEvery; index <= last; index += DayLabelEvery) {
        axis->append(DayLabel(days[std::size_t(index)].day), index);
    }
    return axis;
}

QValueAxis* countAxis(qint64 largest) {
    const CountScale scale = CountScaleFor(largest);
    auto* axis = new QValueAxis;
    axis->setRange(0, double(scale.top));
    axis->setTickCount(int(scale.top / scale.step) + 1);
    // Qt Charts localizes only a format with a precision: whole numbers, German form.
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

} // namespace

void ShowDayClicks(QChart& chart, const std::vector<DayClicks>& days) {
    chart.removeAllSeries();
    // A removed axis is handed back to the caller, so it is deleted here before the new axes take
    // its place.
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    QBarSet* people = barSet(statstext::People, QColor(0x2a, 0x6f, 0xb5));
    QBarSet* robots = barSet(statstext::Robots, QColor(0xb0, 0xb6, 0xbe));
    qint64 largest = 0;
    for (const DayClicks& day : days) {
        people->append(double(day.people));
        robots->append(double(day.robots));
        // A stacked bar is as tall as both counts together, so the scale covers their sum.
        largest = std::max(largest, day.people + day.robots);
    }
    auto* series = new QStackedBarSeries;
    series->setBarWidth(0.8);
    // The set appended first is drawn at the bottom, so people stand under robots.
    series->append(people);
    series->append(robots);
    chart.addSeries(series);
    // Numbers on the axes in German form (thousands separators).
    chart.setLocale(QLocale(QLocale::German, QLocale::Germany));
    chart.setLocalizeNumbers(true);
    QCategoryAxis* x = dayAxis(days);
    QValueAxis* y = countAxis(largest);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

} // namespace kurz
