#pragma once

#include "SegmentedMeter.h"
#include "TestWindow.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>

namespace kurz::test {

// What the window showed at one tick of the probe while a publish ran.
struct Seen {
    QString status;
    bool othersEnabled = false; // "Verkürzen", "Hochladen", "Konfiguration", the settings card
    int meter = 0;
};

// Looks at a TestWindow every 20 ms on the window's thread: what it shows while "Hochladen" runs,
// and the longest gap between two looks (a frozen event loop shows as a long gap). onTick runs
// at every look, for a test that acts at a certain moment (cancel, close).
class PublishProbe {
  public:
    explicit PublishProbe(const TestWindow& window) : m_window(window) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
        m_clock.start();
    }

    // On a worker: waits until the probe has looked `count` more times on the window's thread;
    // false when that takes longer than 10 s (the window's thread is frozen).
    bool windowTicks(int count) const {
        const int until = ticks + count;
        QElapsedTimer waited;
        waited.start();
        while (ticks < until) {
            if (waited.elapsed() > 10000) {
                return false;
            }
            QThread::msleep(2);
        }
        return true;
    }

    // Whether the status line showed the texts one after the other (others may come between).
    bool sawInOrder(const QStringList& texts) const {
        qsizetype next = 0;
        for (const Seen& one : seen) {
            if (next < texts.size() && one.status == texts[next]) {
                ++next;
            }
        }
        return next == texts.size();
    }

    QStringList statuses() const {
        QStringList texts;
        for (const Seen& one : seen) {
            texts.append(one.status);
        }
        return texts;
    }

    bool othersEverEnabled() const {
        return std::any_of(seen.begin(), seen.end(),
                           [](const Seen& one) { return one.othersEnabled; });
    }

    QList<Seen> seen;
    qint64 maxGapMs = 0;
    std::atomic<int> ticks{0};
    std::function<void()> onTick;

  private:
    void look() {
        const qint64 now = m_clock.elapsed();
        maxGapMs = std::max(maxGapMs, now - m_lastMs);
        m_lastMs = now;
        if (m_window.window && m_window.window->isPublishing()) {
            seen.append({m_window.status(),
                         m_window.button("btKuerzen")->isEnabled() ||
                             m_window.button("btupload")->isEnabled() ||
                             m_window.button("btKonfig")->isEnabled() ||
                             m_window.child<QWidget>("Card2")->isEnabled(),
                         m_window.child<kurz::SegmentedMeter>("meter")->value()});
        }
        ++ticks;
        if (onTick) {
            onTick();
        }
    }

    const TestWindow& m_window;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
};

} // namespace kurz::test
