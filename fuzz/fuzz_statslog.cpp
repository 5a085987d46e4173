// A month's click log of arbitrary bytes, counted by StatsTally, against a reference that reads
// each line with the reader rule as a regular expression (and QDate for the day): every line the
// reference takes is a record, every other whole line is skipped, the piece after the last LF is
// left, and the counts are the same however the bytes are cut into two pieces.
// Input: byte 0 (times the rest's length / 256) is where the bytes are cut; the rest is the log.

#include "FuzzSupport.h"
#include "StatsTally.h"

#include <QDate>
#include <QRegularExpression>

namespace {

namespace fz = kurz::fuzz;
using kurz::StatsTally;

bool referenceTakes(QByteArrayView line) {
    static const QRegularExpression rule(QStringLiteral(
        "\\A([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2})\\t([A-Za-z0-9_~-][A-Za-z0-9._~-]{0,63})"
        "\\t[pr]\\t[a-z0-9.-]{0,253}\\z"));
    const auto match = rule.match(QString::fromLatin1(line.data(), line.size()));
    if (!match.hasMatch()) {
        return false;
    }
    const int year = match.captured(1).toInt();
    const QString code = match.captured(5);
    return year >= 1 &&
           QDate::isValid(year, match.captured(2).toInt(), match.captured(3).toInt()) &&
           match.captured(4).toInt() <= 23 && !code.contains(QStringLiteral("..")) &&
           code != QStringLiteral("index.php") && !code.startsWith(QStringLiteral("config.php"));
}

QStringList daysOf(const StatsTally& tally) {
    QStringList days;
    tally.forEachDay([&days](const kurz::TallyDay& day) {
        days << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(QString::fromLatin1(day.code.data(), qsizetype(day.code.size())))
                    .arg(day.day)
                    .arg(day.people)
                    .arg(day.robots)
                    .arg(day.lastPersonHour);
    });
    return days;
}

std::string_view view(QByteArrayView bytes) {
    return std::string_view(bytes.data(), std::size_t(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const QByteArray log = fz::bytesOf(data + 1, size - 1);
    const qsizetype cut = qsizetype(data[0]) * log.size() / 256;

    qint64 records = 0;
    qint64 skipped = 0;
    qsizetype end = 0;
    for (qsizetype lf = log.indexOf('\n'); lf >= 0; lf = log.indexOf('\n', end)) {
        (referenceTakes(QByteArrayView(log).sliced(end, lf - end)) ? records : skipped) += 1;
        end = lf + 1;
    }

    StatsTally whole;
    fz::check(whole.addLines(view(log)) == end, "the bytes up to the last LF are used");
    fz::check(whole.records() == records, "the records are the lines the rule takes");
    fz::check(whole.skipped() == skipped, "every other whole line is skipped");
    qint64 counted = 0;
    whole.forEachDay([&counted](const kurz::TallyDay& day) {
        counted += day.people + day.robots;
        fz::check(day.lastPersonHour >= -1 && day.lastPersonHour <= 23, "an hour of the day");
        fz::check((day.lastPersonHour >= 0) == (day.people > 0), "a last hour for people only");
    });
    fz::check(counted == records, "every record is in the days");

    StatsTally pieces;
    const qsizetype used = pieces.addLines(view(QByteArrayView(log).first(cut)));
    pieces.addLines(view(QByteArrayView(log).sliced(used)));
    fz::check(pieces.records() == records && pieces.skipped() == skipped,
              "two pieces count as one");
    fz::check(daysOf(pieces) == daysOf(whole), "two pieces give the same days");
    return 0;
}
