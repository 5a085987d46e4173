#include "HistoryKeeper.h"

#include "TableEdit.h"
#include "TableEntry.h"
#include "TableLine.h"
#include "TextLineList.h"

#include <QStringList>
#include <optional>

namespace kurz {

namespace {

// The codes assigned on the lines where the two tables differ (between their common start and
// their common end). Line by line: a whole table decoded at once would cost several times its
// size.
QStringList codesBetween(const TextLineList& before, const TextLineList& after) {
    int start = 0;
    while (start < before.count() && start < after.count() &&
           before.line(start) == after.line(start)) {
        ++start;
    }
    int endBefore = before.count();
    int endAfter = after.count();
    while (endBefore > start && endAfter > start &&
           before.line(endBefore - 1) == after.line(endAfter - 1)) {
        --endBefore;
        --endAfter;
    }
    QStringList codes;
    for (int i = start; i < endBefore; ++i) {
        codes.append(ParseTableCode(before.line(i)).value_or(QString()));
    }
    for (int i = start; i < endAfter; ++i) {
        codes.append(ParseTableCode(after.line(i)).value_or(QString()));
    }
    codes.removeAll(QString());
    codes.removeDuplicates();
    return codes;
}

std::optional<TableChangeRecord> changeOf(const TextLineList& before, const TextLineList& after,
                                          const QString& code) {
    const std::optional<QString> was = EntryLink(before, code);
    const std::optional<QString> is = EntryLink(after, code);
    const bool wasTaken = FindEntry(before, code);
    const bool isTaken = FindEntry(after, code);
    if (was == is && wasTaken == isTaken) {
        return std::nullopt;
    }
    if (is && !wasTaken) {
        return TableChangeRecord{TableChangeKind::Added, code, *is};
    }
    if (is && was) {
        return TableChangeRecord{TableChangeKind::Retargeted, code, *is};
    }
    if (was && !isTaken) {
        return TableChangeRecord{TableChangeKind::Removed, code, QString()};
    }
    return TableChangeRecord{}; // a line kurz cannot read was involved
}

} // namespace

QString WebSpaceKey(const QString& user, const QString& authority, const QString& folder,
                    const QString& tableName) {
    return user + u'@' + authority.toLower() + u'/' + folder + tableName;
}

TableChangeRecord DescribeTableChange(const QByteArray& downloaded, const QByteArray& changed) {
    TextLineList after;
    after.loadFromBytes(changed);
    return DescribeTableChange(downloaded, after);
}

TableChangeRecord DescribeTableChange(const QByteArray& downloaded, const TextLineList& after) {
    TextLineList before;
    before.loadFromBytes(downloaded);
    std::optional<TableChangeRecord> found;
    for (const QString& code : codesBetween(before, after)) {
        if (std::optional<TableChangeRecord> change = changeOf(before, after, code)) {
            if (found) {
                return TableChangeRecord{};
            }
            found = change;
        }
    }
    return found.value_or(TableChangeRecord{});
}

std::function<void(const QByteArray&, const TextLineList&)>
KeepInHistory(TableHistory history, std::function<QDateTime()> now) {
    return [history = std::move(history), now = std::move(now)](const QByteArray& downloaded,
                                                                const TextLineList& changed) {
        try {
            history.keep(downloaded, DescribeTableChange(downloaded, changed), now());
        } catch (const KurzError& error) {
            throw HistoryError(error.message() +
                               QStringLiteral(" Damit nichts verloren geht, wurde nichts "
                                              "hochgeladen."));
        }
    };
}

} // namespace kurz
