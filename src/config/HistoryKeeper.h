#pragma once

#include "TableHistory.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace kurz {

class TextLineList;

// The name of a web space's history: the login's user, the server ("name:port", as
// HostSetting::authority writes it), the folder of the table and its name. Two logins that
// reach the same table on the same server share it.
QString WebSpaceKey(const QString& user, const QString& authority, const QString& folder,
                    const QString& tableName);

// What a change did to the link table, from the table as downloaded and as changed: one code
// added, retargeted or removed; Other for anything else.
TableChangeRecord DescribeTableChange(const QByteArray& downloaded, const QByteArray& changed);
TableChangeRecord DescribeTableChange(const QByteArray& downloaded, const TextLineList& changed);

// The keep step of every change of the remote table (TableChangeOptions::keep): keeps the
// downloaded table in history as the version before the change described by
// DescribeTableChange, at now(). When it cannot, it throws HistoryError saying so and that
// nothing was uploaded, which stops the change.
std::function<void(const QByteArray& downloaded, const TextLineList& changed)> KeepInHistory(
    TableHistory history,
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); });

} // namespace kurz
