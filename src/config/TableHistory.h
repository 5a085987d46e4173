#pragma once

#include "KurzError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace kurz {

// What a change of the link table did, as far as one entry tells it.
enum class TableChangeKind {
    Added,      // a new code
    Retargeted, // a code got another link ("Ziel ändern")
    Removed,    // a code was deleted
    Other,      // anything else (several entries, lines without an entry)
};

// The change that followed a kept version of the link table.
struct TableChangeRecord {
    TableChangeKind kind = TableChangeKind::Other;
    QString code; // empty for Other
    QString link; // the code's link after the change (Added, Retargeted), else empty
};

// How much of a code from the table a message shows (ShownText).
inline constexpr qsizetype MaxShownCode = 100;

// The change in words: "Neuer Link Ab3", "Ziel von Ab3 geändert", "Ab3 gelöscht",
// "Linktabelle geändert"; the code through ShownText.
QString DescribeChange(const TableChangeRecord& change);

// One kept version of the link table: the table as downloaded right before a change, and that
// change.
struct HistoryVersion {
    QString path;
    QDateTime time; // UTC, when the change was about to go up
    TableChangeRecord change;
};

// The history could not keep a table or read a kept one. The message is German.
class HistoryError : public KurzError {
    using KurzError::KurzError;
};

// The local history of one web space's link table: the last Limit versions of the table as
// downloaded before each change, in a folder of their own below kurz-history beside kurz.ini
// (HistoryFolderBeside). Every version is one file "<UTC time>-<random>.version", mode 0600,
// written atomically (ReplaceFile), in folders for the user only (0700). A file in the folder
// that kurz did not write, that cannot be read or that others may have changed is passed over
// and never removed.
class TableHistory {
  public:
    static constexpr int Limit = 50;

    // webSpace names the web space and its table (WebSpaceKey); any text: the folder's name is
    // made safe from it.
    TableHistory(const QString& iniPath, const QString& webSpace);

    // The folder of this web space's versions.
    const QString& folder() const { return m_folder; }

    // Keeps table as the version before change, taken at time, and removes the oldest versions
    // beyond Limit. Throws HistoryError (naming the file or folder and the reason) when the
    // version cannot be written; nothing half-written stays behind then.
    HistoryVersion keep(const QByteArray& table, const TableChangeRecord& change,
                        const QDateTime& time) const;

    // The readable versions, oldest first.
    std::vector<HistoryVersion> versions() const;

    // The table of version. Throws HistoryError when the file is gone or broken since.
    QByteArray tableOf(const HistoryVersion& version) const;

  private:
    void makeFolders() const;
    void removeBeyondLimit() const;

    QString m_folder;
};

// The folder that holds the histories of all web spaces: kurz-history beside kurz.ini.
QString HistoryFolderBeside(const QString& iniPath);

} // namespace kurz
