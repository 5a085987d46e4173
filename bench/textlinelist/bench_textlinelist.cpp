// Times the round trip the upload makes with the link table, through the text line list: read
// the file, load its bytes, insert one entry before the last line, save the bytes, write the
// file. The same run copies the same bytes raw (read whole, write whole) for comparison.
//
// Goals: at 1 000 000 entries the round trip takes at most 4 times the raw copy, and the time
// grows linearly (1 000 000 entries at most 12 times 100 000 entries).
//
// Usage: bench_textlinelist [folder for the table files] (default: a temporary folder)
//
// Each size is measured twice over, with memory cold and warm:
// - cold: the allocator as it comes. Buffers above its mmap threshold (at most 32 MB) are taken
//   fresh from the system for every run and first touches of fresh pages cost; in a virtual
//   machine they can dominate, for the raw copy as much as for the list, so that the time from
//   100 000 to 1 000 000 entries grows by far more than tenfold for both.
// - warm: freed memory stays in the process (no mmap, no trimming), as in a process that has
//   done the same work before; this shows the cost of the work itself.

#include "BenchSupport.h"
#include "TextLineList.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString NewEntry = QStringLiteral("$conf['zzzzz'] = \"https://www.example.de/new?x=1\";");

constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";

// A link table of the given number of entries with random five-character codes.
QStringList randomCodeTable(int entries) {
    std::mt19937 random(20240601u + static_cast<unsigned>(entries));
    std::uniform_int_distribution<int> digit(0, 59);
    const auto randomCode = [&](int) {
        QString code;
        for (int k = 0; k < 5; ++k) {
            code.append(QLatin1Char(Digits[digit(random)]));
        }
        return code;
    };
    return bench::makeTableLines(entries, randomCode, bench::longLink);
}

// The file bytes, made without the text line list.
QByteArray tableBytes(const QStringList& lines, bool utf8) {
    const QString whole = bench::tableText(lines);
    if (utf8) {
        return QByteArray("\xEF\xBB\xBF") + whole.toUtf8();
    }
    QStringEncoder encoder("windows-1252");
    return encoder.encode(whole);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Each timed run writes a new file: rewriting a file emptied first would make the file system
// flush it on closing, which is disk time, not the code's.
double rawCopy(const QString& in, const QString& out) {
    QFile::remove(out);
    const Clock::time_point start = Clock::now();
    writeAll(out, readAll(in));
    return seconds(start);
}

// The list is destroyed inside the timed part, as it is at the end of an upload.
double listRoundTrip(const QString& in, const QString& out) {
    QFile::remove(out);
    const Clock::time_point start = Clock::now();
    {
        kurz::TextLineList list;
        list.loadFromBytes(readAll(in));
        list.insert(list.count() - 1, NewEntry);
        writeAll(out, list.saveToBytes());
    }
    return seconds(start);
}

struct Result {
    double megabytes = 0;
    double raw = 0;  // best of the runs, seconds
    double list = 0; // best of the runs, seconds
};

int repetitionsFor(int entries) {
    return entries <= 1000 ? 301 : entries <= 100000 ? 31 : 9;
}

Result measure(const QString& folder, int entries, bool utf8) {
    const QString in = QStringLiteral("%1/table-%2-%3.php").arg(folder).arg(entries).arg(utf8);
    const QString out = in + QStringLiteral(".out");
    QStringList lines = randomCodeTable(entries);
    const QByteArray bytes = tableBytes(lines, utf8);
    writeAll(in, bytes);

    listRoundTrip(in, out);
    lines.insert(lines.size() - 1, NewEntry);
    if (readAll(out) != tableBytes(lines, utf8)) {
        std::fprintf(stderr, "the saved table differs from the expected one\n");
        std::exit(2);
    }

    // Interleaved, so that both see the same state of the machine; the best run counts.
    Result result{bytes.size() / 1e6, 1e9, 1e9};
    for (int i = 0; i < repetitionsFor(entries); ++i) {
        result.raw = std::min(result.raw, rawCopy(in, out));
        result.list = std::min(result.list, listRoundTrip(in, out));
    }
    QFile::remove(in);
    QFile::remove(out);
    return result;
}

void printRow(int entries, bool utf8, const Result& r) {
    std::printf("%-9d %-13s %8.2f %9.2f %10.2f %9.2f %10.2f %7.2f\n", entries,
                utf8 ? "UTF-8 (BOM)" : "windows-1252", r.megabytes, r.raw * 1e3,
                r.raw * 1e3 / r.megabytes, r.list * 1e3, r.list * 1e3 / r.megabytes,
                r.list / r.raw);
    std::fflush(stdout);
}

// Prints the verdict for one encoding; returns whether both goals are met.
bool verdict(bool utf8, std::map<int, Result>& results) {
    const Result& large = results[1000000];
    const Result& medium = results[100000];
    const double ratio = large.list / large.raw;
    const double growth = large.list / medium.list;
    const bool met = ratio <= 4.0 && growth <= 12.0;
    std::printf("%s: ratio at 1 000 000 = %.2f (goal <= 4); time 1 000 000 / 100 000 = %.1f "
                "(goal <= 12; raw copy: %.1f): %s\n\n",
                utf8 ? "UTF-8" : "windows-1252", ratio, growth, large.raw / medium.raw,
                met ? "met" : "MISSED");
    return met;
}

// Measures every size and encoding; returns whether the goals are met.
bool run(const QString& folder, bool warm) {
    std::printf("memory: %s; times are the best of 301 / 31 / 9 runs\n",
                warm ? "warm (freed memory kept in the process)" : "cold (allocator default)");
    std::printf("%-9s %-13s %8s %9s %10s %9s %10s %7s\n", "entries", "encoding", "MB", "raw ms",
                "raw ms/MB", "list ms", "list ms/MB", "ratio");
    bool goalMet = true;
    for (const bool utf8 : {true, false}) {
        std::map<int, Result> results;
        for (const int entries : {1000, 100000, 1000000}) {
            results[entries] = measure(folder, entries, utf8);
            printRow(entries, utf8, results[entries]);
        }
        goalMet = verdict(utf8, results) && goalMet;
    }
    return goalMet;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    const bool cold = run(folder, false);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    const bool warm = run(folder, true);
    std::printf("goals with cold memory: %s; with warm memory: %s\n", cold ? "met" : "missed",
                warm ? "met" : "missed");
    return 0;
}
