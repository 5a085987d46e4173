#pragma once

#include "StatsSource.h"

#include <QMap>
#include <functional>
#include <vector>

namespace kurz::test {

// Month logs in memory. Every read is recorded; beforeRead may throw (a lost connection) or set
// the cancel flag, as the web space's Remote would meanwhile.
class MemoryStatsSource : public StatsSource {
  public:
    struct Read {
        QString name;
        qint64 offset = 0;
        qint64 bytes = -1; // -1: nullopt
    };

    QMap<QString, QByteArray> files;
    std::vector<Read> reads;
    std::function<void(const QString& name, qint64 offset)> beforeRead;

    QStringList monthLogs() override { return files.keys(); }

    std::optional<QByteArray> readFrom(const QString& name, qint64 offset) override {
        if (beforeRead) {
            beforeRead(name, offset);
        }
        const auto file = files.constFind(name);
        if (file == files.cend() || file->size() < offset) {
            reads.push_back({name, offset, -1});
            return std::nullopt;
        }
        reads.push_back({name, offset, file->size() - offset});
        return file->mid(offset);
    }

    // The reads as "name@offset+bytes", then forgotten.
    QStringList takeReads() {
        QStringList text;
        for (const Read& read : reads) {
            text << QStringLiteral("%1@%2+%3").arg(read.name).arg(read.offset).arg(read.bytes);
        }
        reads.clear();
        return text;
    }
};

} // namespace kurz::test
