#pragma once

#include "LinkTable.h"
#include "TableHistory.h"
#include "TableLine.h"

#include <QDialog>
#include <exception>
#include <memory>
#include <optional>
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
class PublishRun;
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
// offers the deleted links to restore; both run as any other change.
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
    void updateCount();
    void selectionChanged();
    // The selected entry's row in the model, or -1.
    int selectedRow() const;
    // Runs edit on the freshly downloaded table on the worker thread and uploads the result.
    void runChange(const std::function<void(const QByteArray&, TextLineList&)>& edit);
    // Runs job on a table freshly opened, on the worker; finished comes on the list's thread.
    void runOnWorker(std::function<void(LinkTable& table, const RemoteHooks& hooks)> job,
                     std::function<void(std::exception_ptr failure)> finished);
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
    QAction* m_copyAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_qrAction = nullptr;
    QAction* m_changeAction = nullptr;
    QAction* m_deleteAction = nullptr;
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
