#pragma once

#include "FocusReturn.h"
#include "LinkTable.h"
#include "PublishRun.h"
#include "StatsFetch.h"
#include "StatsStore.h"
#include "TableHistory.h"
#include "TableLine.h"

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace kurz {

class Clipboard;
class Dialogs;
class LinkFilterModel;
class LinkListModel;
struct DeletedLink;
class Shell;
struct LoadedLinkList;
struct RemoteHooks;

// What the link list reaches outside itself.
struct LinkListServices {
    Dialogs& dialogs;
    Clipboard& clipboard;
    QString baseAddress;
    // A new connection to the remote table for each load or change; called on the UI thread,
    // used on a worker thread.
    std::function<std::unique_ptr<LinkTable>()> openTable;
    // Opens a target in the browser; without it "Ziel im Browser öffnen" is not offered.
    Shell* shell = nullptr;
    // The local history of the table, where every change is kept; without it "Rückgängig" and
    // "Gelöschte Links …" are not offered.
    std::optional<TableHistory> history = std::nullopt;
    // The click statistics of the web space (StatsFileOf); empty: no click columns, and
    // "Statistik aktualisieren" and "Statistik …" are not offered. Only read by the list: a
    // store that does not exist yet is not made.
    QString statsFile = QString();
    // "Statistik aktualisieren" as a job for the list's run (StatsRefreshJob), which puts what
    // it read into result.
    std::function<PublishRun::Job(std::shared_ptr<StatsFetchResult> result)> refreshStats = nullptr;
    // The totals of the store at statsFile (StatsServices::readTotals); without it no counts.
    std::function<std::vector<CodeTotals>(const QString& storePath)> readTotals = nullptr;
    // A certificate or host key to trust or not, asked on the list's thread while a job of the
    // list's run waits (the table's own connections ask through openTable's table).
    std::function<bool(const TrustQuestion&)> askTrust = nullptr;
    // Opens the statistics view, modal; returns when it is closed (StatsServices::showView).
    std::function<void(QWidget* parent, const QString& storePath,
                       const std::optional<QString>& code)>
        showStats = nullptr;
};

// The published links: the entries of the remote table with code, time made, link and short
// link, newest (last in the table) first, filtered as the user types. The selected entry can get
// a new target, be deleted, show its QR code, have its short link copied or its target opened in
// the browser, by the buttons, by the list's context menu, or by keys in the list (Del deletes,
// Enter and F2 start a new target, Ctrl+C copies the short link, a double click too); all
// entries can be exported as CSV, in the form German spreadsheet programs open by double click
// or in that of RFC 4180. A line below the list says what the last action did. Loads and changes
// run on the one worker of the web space's jobs (PublishRun), so the window stays responsive;
// meanwhile the buttons that would start another are disabled. A table that CheckTable refuses is
// shown read-only, with the reason above the buttons. A change first checks that the entry is still
// as shown; otherwise the user is told and the list is loaded again. With the table's history,
// "Rückgängig" undoes the last change or deletion made in this list, and "Gelöschte Links …"
// offers the deleted links to restore; both run as any other change. With a statistics store,
// the list shows each link's clicks as the store holds them (read after each load),
// "Statistik aktualisieren" fetches the new clicks on the same worker, and "Statistik …" opens
// the statistics of the selected link, or of all links when none is selected; the CSV export
// then carries the click columns too.
class LinkListDialog : public QDialog {
    Q_OBJECT
  public:
    LinkListDialog(LinkListServices services, QWidget* parent = nullptr);
    ~LinkListDialog() override;

    // Loads the table again (nothing happens while a load or change runs).
    void reload();
    // Sets the target of the selected entry to the text of the target field, after asking.
    void changeTarget();
    // Deletes the selected entry, after asking.
    void deleteEntry();
    void showQrCode();
    // Puts the focus into the target field, holding the selected entry's target, all selected.
    void startChange();
    void copyShortLink();
    void openTarget();
    // Saves all entries as CSV: for a spreadsheet program (UTF-8 with byte-order mark, ';') or
    // after RFC 4180 (',').
    void exportCsv(bool forSpreadsheet);
    void exportCsvSpreadsheet();
    void exportCsvRfc();
    // Undoes the last change made in this list (UndoEdit), if it is still the last one undone.
    void undoLastChange();
    // Opens "Gelöschte Links …" for the table as last loaded.
    void showDeletedLinks();
    // Adds link back to the table (RestoreEdit).
    void restoreLink(const DeletedLink& link);
    // Fetches the new clicks (refreshStats) and shows them.
    void refreshStats();
    // Opens the statistics view for the selected link, or for all links; reads the counts
    // again when it is closed.
    void showStats();

    bool isBusy() const;
    LinkListModel& model() const { return *m_model; }
    LinkFilterModel& filter() const { return *m_filter; }
    // Selects the row of code; false when it is not shown.
    bool selectCode(const QString& code);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    // A load or change has ended (with success or with a box shown).
    void idle();

  private:
    void buildLayout();
    void buildActions();
    // The code of the row a deletion of the selected one leaves selected: the next one shown,
    // or the one before at the end; empty when none.
    QString codeAfterDeletion() const;
    void setBusy(bool busy, const QString& status);
    void loadFinished(std::exception_ptr failure, LoadedLinkList loaded);
    void changeFinished(std::exception_ptr failure);
    void statsRefreshed(std::exception_ptr failure, const StatsFetchResult& result);
    // Reads the click counts from the statistics store into the model; a store that does not
    // exist gives none, a store that cannot be read is said in the note line.
    void readClickTotals();
    bool hasStats() const;
    void updateCount();
    void selectionChanged();
    // The selected entry's row in the model, or -1.
    int selectedRow() const;
    // Runs edit on the freshly downloaded table on the worker thread and uploads the result.
    void runChange(const std::function<void(const QByteArray&, TextLineList&)>& edit);
    // Runs job on a table freshly opened, on the worker; finished comes on the list's thread.
    void runOnWorker(std::function<void(LinkTable& table, const RemoteHooks& hooks)> job,
                     std::function<void(std::exception_ptr failure)> finished);
    // Runs job on the list's one run; finished comes on the list's thread.
    void startRun(PublishRun::Job job, PublishRun::Finished finished);
    void showProgress(qint64 done, qint64 total);
    // The history part: the change about to run, to be offered for undo once the history has
    // kept it (noteKeptChange, when the change has ended), and the buttons' state.
    void expectUndoable(TableChangeKind kind, const QString& code);
    void noteKeptChange(bool tableChanged);
    void updateHistoryButtons();

    LinkListServices m_services;
    LinkListModel* m_model;
    LinkFilterModel* m_filter;
    QLineEdit* m_search = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_status = nullptr;
    // What the last action did ("… gelöscht.").
    QLabel* m_note = nullptr;
    // Shown while the loaded table is one kurz does not change: the reason, as CheckTable says.
    QLabel* m_readOnlyNote = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_target = nullptr;
    QPushButton* m_changeButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_qrButton = nullptr;
    QPushButton* m_csvButton = nullptr;
    QPushButton* m_reloadButton = nullptr;
    QPushButton* m_undoButton = nullptr;
    QPushButton* m_deletedButton = nullptr;
    QPushButton* m_refreshStatsButton = nullptr;
    QPushButton* m_statsButton = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_qrAction = nullptr;
    QAction* m_changeAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_statsAction = nullptr;
    // Where the keyboard focus goes back when the statistics' refresh has ended.
    std::optional<FocusReturn> m_focusAfterRefresh;
    // The clicks of all codes as last read from the store (people, robots): a refresh tells the
    // difference.
    std::pair<qint64, qint64> m_clickSums{0, 0};
    // For the change that runs: the note to show when it lands, and the code to select after.
    QString m_noteAfterChange;
    QString m_selectAfterChange;
    // The table as last loaded, for the deleted links; empty before a load succeeded.
    std::optional<QByteArray> m_tableBytes;
    // The change that runs, when it is one to offer for undo, and the newest kept version
    // before it.
    std::optional<TableChangeRecord> m_expectedChange;
    std::optional<HistoryVersion> m_keptBefore;
    // The version kept before the last change made in this list: what "Rückgängig" undoes.
    std::optional<HistoryVersion> m_undoable;
    // From the start of a load or change until its result has been taken over.
    bool m_busy = false;
    // The table of the load or change that runs; told to stop when the list closes.
    std::shared_ptr<LinkTable> m_running;
    // The run of the last load or change (a child of the list): no thread outlives the list.
    PublishRun* m_run = nullptr;
};

} // namespace kurz
