#pragma once

#include "FakeWebSpace.h"
#include "HistoryKeeper.h"
#include "RemoteSite.h"
#include "RemoteTable.h"
#include "TableEntry.h"
#include "TableHistory.h"
#include "TextLineList.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace kurz::test {

// A web space with its local history, as the window and the command line have it: every change
// goes through ChangeRemoteTable with the history's keep step, one minute after the one before.
// The web space is in memory (FakeWebSpace) or on a real FTP server (pyftpdlib, passive FTP).
// setTable is someone else's change, from another computer: not in this history.
class HistorySite {
  public:
    static constexpr const char* InMemory = "in-memory web space";
    static constexpr const char* RealFtp = "pyftpdlib, passive FTP";

    explicit HistorySite(const QString& where)
        : history(folder.filePath(QStringLiteral("kurz.ini")),
                  QStringLiteral("kurz@127.0.0.1:21/config.php")) {
        if (where == QLatin1String(RealFtp)) {
            ftp = std::make_unique<RemoteSite>(ConnectionKind::PassiveFtp);
        }
    }

    bool ready() const { return !ftp || ftp->server->isRunning(); }

    QByteArray table() const {
        return ftp ? ftp->server->fileContent(QStringLiteral("config.php")) : web.table();
    }
    void setTable(const QByteArray& bytes) {
        if (ftp) {
            ftp->server->setFileContent(QStringLiteral("config.php"), bytes);
        } else {
            web.setTable(bytes);
        }
    }
    // The table as kurz writes it from lines (CR LF after each).
    void setLines(const QStringList& lines) {
        TextLineList table;
        for (const QString& line : lines) {
            table.append(line);
        }
        setTable(table.saveToBytes());
    }
    // The table's lines, for comparing.
    QStringList lines() const {
        TextLineList lines;
        lines.loadFromBytes(table());
        return lines.lines();
    }

    // One change by kurz, kept in the history first.
    void change(const std::function<void(const QByteArray&, TextLineList&)>& edit) {
        now = now.addSecs(60);
        TableChangeOptions options;
        options.keep = KeepInHistory(history, [this] { return now; });
        const std::unique_ptr<Remote> remote = ftp ? ftp->remote() : web.open(Login{}, {});
        ChangeRemoteTable(*remote, edit, {}, options);
    }

    QTemporaryDir folder;
    FakeWebSpace web;
    std::unique_ptr<RemoteSite> ftp;
    TableHistory history;
    QDateTime now{QDate(2026, 12, 16), QTime(15, 0), Qt::UTC};
};

} // namespace kurz::test
