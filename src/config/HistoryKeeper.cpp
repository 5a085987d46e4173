/*
 * Turns the difference between the link table as downloaded and as changed into one change record,
 * and builds the keep step that stores the downloaded table in history before an upload.
 * DescribeTableChange reads both tables, runs changeOf on each code that ChangedCodes reports, and
 * falls back to a default record as soon as a second code differs. KeepInHistory holds its history
 * and clock in the returned lambda, and turns any KurzError from describing or keeping into a
 * HistoryError, which stops the change.
 */
#include "HistoryKeeper.h"

#include "TableEdit.h"
#include "TableEntry.h"
#include "TableLine.h"
#include "TextLineList.h"

#include <QStringList>
#include <optional>

namespace kurz {

namespace {

std::optional<TableChangeRecord> changeOf(const TextLineList& before, const TextLineList& after,
                                          const QString& code) {
    const std::optional<QString> was = EntryLink(before, code);
    const std::optional<QString> is = EntryLink(after, code);
    const bool wasTaken = FindEntry(before, code);
    const bool isTaken = FindEntry(after, code);
    // A code that ChangedCodes reports but whose target and taken state both match is not a
    // change, so it does not count toward the one-code limit.
    if (was == is && wasTaken == isTaken) {
        return std::nullopt;
    }
    // The order of the tests matters: a code that was taken by an unreadable line and now has a
    // link is neither added nor retargeted, and ends up in the fallback record.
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
    for (const QString& code : ChangedCodes(before, after)) {
        if (std::optional<TableChangeRecord> change = changeOf(before, after, code)) {
            // A second changed code makes the whole change one that no single record can describe.
            if (found) {
                return TableChangeRecord{};
            }
            found = change;
        }
    }
    // With no changed code at all, the default record is returned.
    return found.value_or(TableChangeRecord{});
}

std::function<void(const QByteArray&, const TextLineList&)>
KeepInHistory(TableHistory history, std::function<QDateTime()> now) {
    return [history = std::move(history), now = std::move(now)](const QByteArray& downloaded,
                                                                const TextLineList& changed) {
        try {
            history.keep(downloaded, DescribeTableChange(downloaded, changed), now());
        } catch (const KurzError& error) {
            // The message is extended so that the user knows the upload did not happen.
            throw HistoryError(error.message() +
                               QStringLiteral(" Damit nichts verloren geht, wurde nichts "
                                              "hochgeladen."));
        }
    };
}

} // namespace kurz
