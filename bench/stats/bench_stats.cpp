// bench_stats [records]: makes a year of month logs (default 10 000 000 records, about 380 MB)
// in a temporary folder, then
//   baseline   reads every log from disk and splits it into lines (memchr), nothing else;
//   count      the same reads, parsed and counted in memory, no store;
//   aggregate  "Statistik aktualisieren" into an empty store: the same reads, parsing, counting
//              and writing the counts into SQLite in one transaction;
//   refresh    1 000 new clicks appended to December's log, then the next fetch.
// Peak resident memory is measured from after the logs were made (/proc/self/clear_refs).
#include "StatsFetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <random>
#include <time.h>

namespace {

constexpr int Codes = 2000;
constexpr int Hosts = 300;

// The month logs of a folder on disk, read as the Remote would: from an offset to the end.
class FolderSource : public kurz::StatsSource {
  public:
    explicit FolderSource(QString folder) : m_folder(std::move(folder)) {}
    QStringList monthLogs() override { return QDir(m_folder).entryList(QDir::Files); }
    std::optional<QByteArray> readFrom(const QString& name, qint64 offset) override {
        QFile file(m_folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly) || file.size() < offset || !file.seek(offset)) {
            return std::nullopt;
        }
        return file.readAll();
    }

  private:
    QString m_folder;
};

// A year of clicks as a busy site gets them: a few links take most clicks (a power law over 2000
// codes), a quarter are robots, 40 % come from one of 300 other sites.
class ClickMaker {
  public:
    QByteArray line(const QDateTime& at) {
        return line(at.toString(QStringLiteral("yyyy-MM-ddTHH")).toLatin1());
    }
    QByteArray line(const QByteArray& stamp) {
        const auto code = int(Codes * std::pow(m_unit(m_random), 3.0));
        QByteArray line = stamp;
        line += '\t' + QByteArray::number(100000 + code * 7919, 36) + '\t';
        line += m_unit(m_random) < 0.25 ? "r\t" : "p\t";
        if (m_unit(m_random) < 0.4) {
            line += "site" + QByteArray::number(int(Hosts * std::pow(m_unit(m_random), 2.0))) +
                    ".example.org";
        }
        return line + '\n';
    }

  private:
    std::mt19937_64 m_random{20261216};
    std::uniform_real_distribution<double> m_unit{0.0, 1.0};
};

void makeYear(const QString& folder, qint64 records, ClickMaker& maker) {
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 hours = start.secsTo(start.addYears(1)) / 3600;
    QFile log;
    QByteArray buffer;
    qint64 made = 0;
    for (qint64 hour = 0; hour < hours; ++hour) {
        const QDateTime at = start.addSecs(hour * 3600);
        if (at.date().day() == 1 && at.time().hour() == 0) {
            if (log.isOpen()) {
                log.write(buffer);
                buffer.clear();
                log.close();
            }
            log.setFileName(folder + at.toString(QStringLiteral("/yyyy-MM.log")));
            log.open(QIODevice::WriteOnly);
        }
        const QByteArray stamp = at.toString(QStringLiteral("yyyy-MM-ddTHH")).toLatin1();
        for (const qint64 end = records * (hour + 1) / hours; made < end; ++made) {
            buffer += maker.line(stamp);
        }
        if (buffer.size() > (1 << 20)) {
            log.write(buffer);
            buffer.clear();
        }
    }
    log.write(buffer);
}

// Wall time and this process's CPU time: the machine may be shared, and CPU time shows the work
// alone.
struct Stopwatch {
    QElapsedTimer wall;
    double cpuStart = cpuSeconds();
    Stopwatch() { wall.start(); }
    static double cpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
    double wallSeconds() const { return double(wall.nsecsElapsed()) / 1e9; }
    double cpu() const { return cpuSeconds() - cpuStart; }
};

qint64 peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// Reads and splits every log: the least any reader of the same bytes does.
qint64 splitAll(FolderSource& source) {
    qint64 lines = 0;
    for (const QString& name : source.monthLogs()) {
        const QByteArray bytes = source.readFrom(name, 0).value_or(QByteArray());
        const char* at = bytes.constData();
        const char* end = at + bytes.size();
        while (const void* lf = std::memchr(at, '\n', size_t(end - at))) {
            at = static_cast<const char*>(lf) + 1;
            ++lines;
        }
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 records = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10000000;
    QTemporaryDir dir;
    const QString logs = dir.filePath(QStringLiteral("config.php.stats"));
    QDir().mkpath(logs);
    ClickMaker maker;
    std::printf("making %lld records ...\n", static_cast<long long>(records));
    makeYear(logs, records, maker);
    FolderSource source(logs);

    splitAll(source); // the logs in the page cache, as for the runs below
    resetPeak();
    const Stopwatch baseTime;
    const qint64 lines = splitAll(source);
    const double baseWall = baseTime.wallSeconds();
    const double baseCpu = baseTime.cpu();
    const qint64 basePeak = peakResidentKb();

    const Stopwatch countTime;
    {
        kurz::StatsTally tally;
        for (const QString& name : source.monthLogs()) {
            const QByteArray bytes = source.readFrom(name, 0).value_or(QByteArray());
            tally.addLines(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        }
    }
    const double countCpu = countTime.cpu();

    resetPeak();
    const QDateTime now(QDate(2026, 12, 31), QTime(12, 0), Qt::UTC);
    const QString storePath = dir.filePath(QStringLiteral("stats.sqlite"));
    kurz::StatsStore store(storePath);
    kurz::StatsFetchOptions options;
    options.now = now;
    const Stopwatch aggregateTime;
    const kurz::StatsFetchResult first = kurz::StatsFetch(store, source, options).run();
    const double aggregateWall = aggregateTime.wallSeconds();
    const double aggregateCpu = aggregateTime.cpu();
    const qint64 peak = peakResidentKb();

    QFile december(logs + QStringLiteral("/2026-12.log"));
    december.open(QIODevice::Append);
    for (int i = 0; i < 1000; ++i) {
        december.write(maker.line(now.addSecs(i)));
    }
    december.close();
    const Stopwatch refreshTime;
    const kurz::StatsFetchResult refresh = kurz::StatsFetch(store, source, options).run();
    const double refreshWall = refreshTime.wallSeconds();
    const double refreshCpu = refreshTime.cpu();

    // What the views ask, on the full store.
    const Stopwatch queryTime;
    const std::vector<kurz::CodeTotals> totals = store.totals();
    const double totalsWall = queryTime.wallSeconds();
    const Stopwatch allDaysTime;
    store.perDay(std::nullopt, now.date(), 90);
    const double allDaysWall = allDaysTime.wallSeconds();
    const Stopwatch codeDaysTime;
    store.perDay(totals.front().code, now.date(), 90);
    const double codeDaysWall = codeDaysTime.wallSeconds();
    const Stopwatch referrersTime;
    store.topReferrers(std::nullopt, 10);
    const double referrersWall = referrersTime.wallSeconds();

    qint64 rows = 0;
    for (const auto& code : totals) {
        rows += code.people + code.robots;
    }
    std::printf("lines %lld, counted %lld (+%lld), skipped %lld, codes %zu, store %.1f MB\n",
                static_cast<long long>(lines), static_cast<long long>(first.records),
                static_cast<long long>(refresh.records), static_cast<long long>(first.skipped),
                totals.size(), double(QFileInfo(storePath).size()) / 1048576.0);
    std::printf("baseline  read + split          wall %6.3f s  cpu %6.3f s  peak %6.1f MB\n",
                baseWall, baseCpu, double(basePeak) / 1024.0);
    std::printf("count     read + parse + count             cpu %6.3f s  (no store)\n", countCpu);
    std::printf("aggregate into an empty store   wall %6.3f s  cpu %6.3f s  peak %6.1f MB  "
                "= %.1f x baseline (cpu)  goal <= 3 s, <= 150 MB\n",
                aggregateWall, aggregateCpu, double(peak) / 1024.0, aggregateCpu / baseCpu);
    std::printf("refresh   1000 new clicks       wall %6.3f s  cpu %6.3f s  %lld bytes read  "
                "goal <= 0.3 s\n",
                refreshWall, refreshCpu, static_cast<long long>(refresh.bytesRead));
    std::printf("queries   totals %.3f s, 90 days of all %.3f s, of one code %.3f s, top 10 "
                "sites %.3f s\n",
                totalsWall, allDaysWall, codeDaysWall, referrersWall);
    if (rows != lines + 1000) {
        std::printf("WRONG: %lld clicks in the store\n", static_cast<long long>(rows));
        return 1;
    }
    return 0;
}
