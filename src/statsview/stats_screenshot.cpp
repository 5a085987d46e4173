// Takes pictures of the statistics view for a look at its layout: one link and all links.
// Usage: kurz_stats_screenshot OUTPUT_FOLDER. The view shows a sample store in a temporary
// folder: about four months of clicks on five links, by people and robots, from a dozen sites;
// nothing is sent anywhere.
#include "Clock.h"
#include "QtDialogs.h"
#include "StatsDialog.h"
#include "StatsStore.h"
#include "WidgetPicture.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>

namespace {

// A link, the day it was published (days before today) and how many people click it a day at
// first.
struct SampleLink {
    const char* code;
    int publishedDaysAgo;
    double firstDayClicks;
};

const SampleLink Links[] = {
    {"2MGwE", 75, 60}, {"2Lqd8", 118, 25}, {"kasse", 40, 12}, {"2MA0w", 110, 8}, {"sommer", 20, 30},
};

// Where clicks come from, with their weights; "" is no other site (typed, app, e-mail program).
const std::pair<const char*, int> Sites[] = {
    {"", 40},
    {"www.facebook.com", 14},
    {"l.instagram.com", 8},
    {"t.co", 5},
    {"www.google.de", 6},
    {"verein.example.org", 9},
    {"forum.example.net", 4},
    {"mail.example.de", 3},
    {"www.linkedin.com", 2},
    {"duckduckgo.com", 2},
    {"news.example.com", 2},
    {"www.bing.com", 1},
};

const char* siteOf(QRandomGenerator& random) {
    int total = 0;
    for (const auto& site : Sites) {
        total += site.second;
    }
    int pick = int(random.bounded(total));
    for (const auto& site : Sites) {
        pick -= site.second;
        if (pick < 0) {
            return site.first;
        }
    }
    return "";
}

// The log lines of the sample links from 120 days ago to today (UTC), in time order: clicks that
// fade after publishing, fewer at weekends, about one in eight by a robot (link previews, most
// of them without a referring site); today's up to lastHour.
QByteArray sampleLog(QDate today, int lastHour) {
    QRandomGenerator random(20261216);
    QByteArray log;
    for (int ago = 120; ago >= 0; --ago) {
        const QDate day = today.addDays(-ago);
        const double weekday = day.dayOfWeek() >= 6 ? 0.6 : 1.0;
        for (const SampleLink& link : Links) {
            const int age = link.publishedDaysAgo - ago;
            if (age < 0) {
                continue;
            }
            const double expected = link.firstDayClicks * weekday * std::exp(-age / 25.0) + 1.5;
            const int clicks = int(random.bounded(int(expected * 1.4) + 1));
            for (int i = 0; i < clicks; ++i) {
                const int hour = 7 + int(random.bounded(ago == 0 ? lastHour - 6 : 15));
                const bool robot = random.bounded(8) == 0;
                log += day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + QByteArray("T") +
                       QByteArray::number(hour).rightJustified(2, '0') + '\t' + link.code + '\t' +
                       (robot ? 'r' : 'p') + '\t' +
                       (robot && random.bounded(3) != 0 ? "" : siteOf(random)) + '\n';
            }
        }
    }
    return log;
}

void fillStore(const QString& path, const QDateTime& now) {
    kurz::StatsStore store(path);
    const QByteArray log = sampleLog(now.date(), std::max(now.time().hour(), 8));
    kurz::StatsTally tally;
    tally.addLines(std::string_view(log.constData(), std::size_t(log.size())));
    store.beginUpdate();
    store.commitUpdate(tally, {});
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kurz_stats_screenshot OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir storeFolder;
    if (!storeFolder.isValid()) {
        return 1;
    }
    const QString store = storeFolder.filePath(QStringLiteral("kurz-stats.sqlite"));
    const kurz::SystemClock clock;
    fillStore(store, clock.now().toUTC());

    kurz::QtDialogs dialogs;
    kurz::StatsDialog view(store, QStringLiteral("2MGwE"), {dialogs, clock});
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        return 1;
    }
    QTest::qWait(100);
    bool ok = kurz::SaveWidgetPicture(&view, folder, QStringLiteral("statistik"));
    view.choose(std::nullopt);
    QTest::qWait(100);
    ok = kurz::SaveWidgetPicture(&view, folder, QStringLiteral("statistik-alle")) && ok;
    return ok ? 0 : 1;
}
