#pragma once

// What the benchmarks share: the link tables they work on, the median of their rounds, and the
// buffer callbacks of the plain libcurl baselines of bench_ftp and bench_publish.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <vector>

namespace bench {

// The lines of a link table as kurz writes it: "<?php", one entry per line with the code
// codeOf(i) and the link linkOf(i) (links that need no escape), "?>".
template <typename CodeOf, typename LinkOf>
QStringList makeTableLines(int entries, CodeOf codeOf, LinkOf linkOf) {
    QStringList lines;
    lines.reserve(entries + 2);
    lines.append(QStringLiteral("<?php"));
    for (int i = 0; i < entries; ++i) {
        const QString code = codeOf(i);
        lines.append(QStringLiteral("$conf['%1'] = \"%2\";").arg(code, linkOf(i)));
    }
    lines.append(QStringLiteral("?>"));
    return lines;
}

// A link with a long path; every 64th carries umlauts, so that not every line takes the pure
// ASCII way.
inline QString longLink(int i) {
    const QString folder = i % 64 == 0 ? QStringLiteral("grüße") : QStringLiteral("path");
    return QStringLiteral("https://www.example.de/some/long/%1?x=%2").arg(folder).arg(i);
}

// The lines as a file, each ended by CR LF (the text still to be encoded).
inline QString tableText(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A link table with the given number of entries (about 55 bytes each), ASCII: base-36 codes,
// short links.
inline QByteArray makeTable(int entries) {
    return tableText(makeTableLines(
                         entries, [](int i) { return QString::number(i, 36); },
                         [](int i) {
                             return QStringLiteral("https://www.example.de/page/%1?x=1").arg(i);
                         }))
        .toLatin1();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CURLOPT_WRITEFUNCTION into the QByteArray given as CURLOPT_WRITEDATA.
inline size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<QByteArray*>(out)->append(data, qsizetype(size * count));
    return size * count;
}

// CURLOPT_READFUNCTION from the Source given as CURLOPT_READDATA.
struct Source {
    const QByteArray* bytes;
    qsizetype pos = 0;
};

inline size_t provide(char* buffer, size_t size, size_t count, void* in) {
    auto* source = static_cast<Source*>(in);
    const qsizetype n =
        std::min<qsizetype>(source->bytes->size() - source->pos, qsizetype(size * count));
    std::memcpy(buffer, source->bytes->constData() + source->pos, size_t(n));
    source->pos += n;
    return size_t(n);
}

} // namespace bench
