#pragma once

// What bench_ftp and bench_publish share: the table they publish, the median of their rounds, and
// the buffer callbacks of their plain libcurl baselines.

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace bench {

// A link table of kurz's line form with the given number of entries (about 55 bytes each).
inline QByteArray makeTable(int entries) {
    QByteArray table = "<?php\r\n";
    for (int i = 0; i < entries; ++i)
        table += "$conf['" + QByteArray::number(i, 36) + "'] = \"https://www.example.de/page/" +
                 QByteArray::number(i) + "?x=1\";\r\n";
    return table + "?>\r\n";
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
