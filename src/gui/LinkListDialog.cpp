/*
 * Shows the link table in a sortable, searchable table view and edits it through worker runs.
 * Loading, changing and stats refreshes each start one PublishRun while setBusy disables the
 * controls; isBusy keeps a second run from starting. A change goes runChange, runOnWorker, then
 * changeFinished, which loads the list again when the table changed. m_selectAfterChange and
 * m_noteAfterChange carry the selection and message across that reload. With a history,
 * expectUndoable and noteKeptChange decide which kept version the undo button reverses, and idle
 * is emitted once each run has fully ended.
 */
#include "LinkListDialog.h"

#include "ClickTexts.h"
#include "Clipboard.h"
#include "DeletedLinks.h"
#include "DeletedLinksDialog.h"
#include "Dialogs.h"
#include "ExportFile.h"
#include "HandlerGuard.h"
#include "HistoryTexts.h"
#include "HistoryUndo.h"
#include "LinkCsv.h"
#include "LinkListJobs.h"
#include "LinkListModel.h"
#include "PublishRun.h"
#include "QrDialog.h"
#include "RemoteErrors.h"
#include "ScreenFit.h"
#include "Shell.h"
#include "ShownText.h"
#include "StatsCsv.h"
#include "StatsStore.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TextLineList.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimeZone>
#include <QVBoxLayout>

namespace kurz {

namespace {

// Not auto-default, so Enter does not press whichever button has the focus; only the change button
// is made default below.
QPushButton* newButton(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The filter gets its source before the view is built on it. reload at the end starts loading at
// once, so the dialog opens busy.
LinkListDialog::LinkListDialog(LinkListServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_model(new LinkListModel(this)),
      m_filter(new LinkFilterModel(this)) {
    setObjectName(QStringLiteral("LinkListDialog"));
    setWindowTitle(QStringLiteral("Links"));
    m_filter->setSourceModel(m_model);
    m_filter->setSortCaseSensitivity(Qt::CaseInsensitive);
    buildLayout();
    reload();
}

LinkListDialog::~LinkListDialog() {
    // m_running is set only for load and change runs (startRun clears it), so a stats refresh has
    // no table to cancel here.
    if (m_busy && m_running) {
        m_running->cancel();
    }
    // Cancels and joins the worker before the list's parts go.
    delete m_run;
}

void LinkListDialog::buildLayout() {
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("edSuche"));
    m_search->setPlaceholderText(QStringLiteral("Suchen …"));
    m_search->setClearButtonEnabled(true);
    // Each keystroke refilters the rows and updates the "x von y" count.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter->setSearchText(text);
        updateCount();
    });

    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("tvLinks"));
    m_view->setModel(m_filter);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // Fixed row heights and column widths: nothing is measured row by row, so a table of
    // 100 000 entries shows at once.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(LinkListModel::CodeColumn, 90);
    m_view->setColumnWidth(LinkListModel::CreatedColumn, 140);
    // With the click columns the links get less room, so that all fit in the wider list.
    m_view->setColumnWidth(LinkListModel::LinkColumn, hasStats() ? 300 : 380);
    m_view->setColumnWidth(LinkListModel::ShortLinkColumn, 200);
    m_view->setColumnWidth(LinkListModel::ClicksColumn, 70);
    // The click columns exist in the model always and are only hidden when no stats file is
    // configured.
    m_view->setColumnHidden(LinkListModel::ClicksColumn, !hasStats());
    m_view->setColumnHidden(LinkListModel::LastClickColumn, !hasStats());
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(LinkListModel::CodeColumn, Qt::DescendingOrder);
    // This connection needs the model set on the view first, since the selection model belongs to
    // that model.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LinkListDialog::selectionChanged);
    // Enter in the search field goes on to the list, instead of pressing the default button.
    m_search->installEventFilter(this);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lbLinksStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("lbLinksMeldung"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("pbLinks"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_progress->hide();
    m_readOnlyNote = new QLabel;
    m_readOnlyNote->setObjectName(QStringLiteral("lbNurLesen"));
    m_readOnlyNote->setTextFormat(Qt::PlainText);
    m_readOnlyNote->setWordWrap(true);
    m_readOnlyNote->hide();

    m_target = new QLineEdit;
    m_target->setObjectName(QStringLiteral("edZiel"));
    m_target->setPlaceholderText(QStringLiteral("Neues Ziel des gewählten Kurzlinks"));
    m_target->setMaxLength(std::numeric_limits<int>::max());

    m_changeButton = newButton(QStringLiteral("Ziel ä&ndern"), "btZielAendern");
    // Enter in the target field sets the new target (after asking).
    m_changeButton->setDefault(true);
    m_deleteButton = newButton(QStringLiteral("&Löschen"), "btLoeschen");
    m_qrButton = newButton(QStringLiteral("&QR-Code"), "btLinkQr");
    m_csvButton = newButton(QStringLiteral("Als &CSV exportieren"), "btCsv");
    m_reloadButton = newButton(QStringLiteral("Neu l&aden"), "btNeuLaden");
    m_undoButton =
        newButton(QStringLiteral("&") + QString::fromUtf16(historytext::Undo), "btRueckgaengig");
    m_deletedButton = newButton(QStringLiteral("&") + QString::fromUtf16(historytext::DeletedLinks),
                                "btGeloeschteLinks");
    m_refreshStatsButton =
        newButton(QStringLiteral("S&tatistik aktualisieren"), "btStatistikAktualisieren");
    m_statsButton = newButton(QStringLiteral("Stat&istik …"), "btStatistik");
    QPushButton* closeButton = newButton(QStringLiteral("&Schließen"), "btLinksClose");
    // Wraps a member function so that every button click runs it through runGuarded with the
    // dialog service.
    const auto guarded = [this](void (LinkListDialog::*action)()) {
        return [this, action] {
            runGuarded(m_services.dialogs, [this, action] { (this->*action)(); });
        };
    };
    connect(m_changeButton, &QPushButton::clicked, this, guarded(&LinkListDialog::changeTarget));
    connect(m_deleteButton, &QPushButton::clicked, this, guarded(&LinkListDialog::deleteEntry));
    connect(m_qrButton, &QPushButton::clicked, this, guarded(&LinkListDialog::showQrCode));
    // The CSV button opens a menu of two formats instead of acting on its own.
    auto* csvMenu = new QMenu(m_csvButton);
    QAction* spreadsheet = csvMenu->addAction(
        QStringLiteral("Für &Tabellenkalkulation (Excel, LibreOffice; Semikolon) …"));
    spreadsheet->setObjectName(QStringLiteral("acCsvTabelle"));
    QAction* rfc = csvMenu->addAction(QStringLiteral("Nach &RFC 4180 (Komma) …"));
    rfc->setObjectName(QStringLiteral("acCsvRfc"));
    connect(spreadsheet, &QAction::triggered, this, guarded(&LinkListDialog::exportCsvSpreadsheet));
    connect(rfc, &QAction::triggered, this, guarded(&LinkListDialog::exportCsvRfc));
    m_csvButton->setMenu(csvMenu);
    connect(m_reloadButton, &QPushButton::clicked, this, guarded(&LinkListDialog::reload));
    connect(m_undoButton, &QPushButton::clicked, this, guarded(&LinkListDialog::undoLastChange));
    connect(m_deletedButton, &QPushButton::clicked, this,
            guarded(&LinkListDialog::showDeletedLinks));
    connect(m_refreshStatsButton, &QPushButton::clicked, this,
            guarded(&LinkListDialog::refreshStats));
    connect(m_statsButton, &QPushButton::clicked, this, guarded(&LinkListDialog::showStats));
    // Closing is not wrapped in runGuarded.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_progress);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(m_target, 1);
    targetRow->addWidget(m_changeButton);
    targetRow->addWidget(m_deleteButton);
    targetRow->addWidget(m_qrButton);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_csvButton);
    buttonRow->addWidget(m_reloadButton);
    buttonRow->addWidget(m_undoButton);
    buttonRow->addWidget(m_deletedButton);
    buttonRow->addWidget(m_refreshStatsButton);
    buttonRow->addWidget(m_statsButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_view, 1);
    layout->addLayout(statusRow);
    layout->addWidget(m_note);
    layout->addWidget(m_readOnlyNote);
    layout->addLayout(targetRow);
    layout->addLayout(buttonRow);
    // Once in the list: a button without a parent would show as a window of its own.
    m_refreshStatsButton->setVisible(hasStats());
    m_statsButton->setVisible(hasStats());
    // 1000 px wide with the click columns, 820 without, then shrunk to the screen by FitToScreen.
    resize(hasStats() ? 1000 : 820, 520);
    FitToScreen(*this);
    // The actions must exist before selectionChanged, which enables and disables them.
    buildActions();
    selectionChanged();
}

void LinkListDialog::buildActions() {
    // Each action belongs to the view and appears in its context menu. m_statsAction is created
    // only with stats and stays null otherwise, which setBusy checks.
    const auto add = [this](const QString& text, const char* name, QList<QKeySequence> keys,
                            void (LinkListDialog::*slot)()) {
        auto* action = new QAction(text, m_view);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        // The keys act in the list only: Ctrl+C and Del keep their meaning in the edit fields.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [this, slot] {
            runGuarded(m_services.dialogs, [this, slot] { (this->*slot)(); });
        });
        m_view->addAction(action);
        return action;
    };
    m_copyAction = add(QStringLiteral("Kurzlink &kopieren"), "acKopieren", {QKeySequence::Copy},
                       &LinkListDialog::copyShortLink);
    m_openAction = add(QStringLiteral("Ziel im &Browser öffnen"), "acBrowser", {},
                       &LinkListDialog::openTarget);
    m_qrAction = add(QStringLiteral("&QR-Code"), "acQr", {}, &LinkListDialog::showQrCode);
    // Return, Enter and F2 in the list move to the target field with its text selected; Enter
    // there then presses the default change button.
    m_changeAction =
        add(QStringLiteral("Ziel ä&ndern"), "acZielAendern",
            {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)},
            &LinkListDialog::startChange);
    m_deleteAction = add(QStringLiteral("&Löschen"), "acLoeschen", {QKeySequence::Delete},
                         &LinkListDialog::deleteEntry);
    if (hasStats()) {
        m_statsAction =
            add(QStringLiteral("Stat&istik …"), "acStatistik", {}, &LinkListDialog::showStats);
    }
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A double click copies the short link, as Ctrl+C does.
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this] { runGuarded(m_services.dialogs, [this] { copyShortLink(); }); });
}

bool LinkListDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search field puts the focus on the list and selects its first row if none is
    // selected. Returning true swallows the key, so the default button is not pressed.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_view->setFocus();
            if (selectedRow() < 0 && m_filter->rowCount() > 0) {
                m_view->selectRow(0);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool LinkListDialog::isBusy() const {
    return m_busy;
}

void LinkListDialog::setBusy(bool busy, const QString& status) {
    m_busy = busy;
    m_status->setText(status);
    m_progress->setVisible(busy);
    if (busy) {
        // A 0..0 range shows a moving busy bar until showProgress reports a known total.
        m_progress->setRange(0, 0);
    }
    m_reloadButton->setEnabled(!busy);
    m_csvButton->setEnabled(!busy);
    // The view reads the store the refresh writes.
    m_refreshStatsButton->setEnabled(!busy);
    m_statsButton->setEnabled(!busy);
    if (m_statsAction) {
        m_statsAction->setEnabled(!busy);
    }
    m_target->setEnabled(!busy);
    // Re-runs the selection-dependent enabling, since it also depends on the busy flag.
    selectionChanged();
}

void LinkListDialog::showProgress(qint64 done, qint64 total) {
    // Progress is scaled to per mille, so large qint64 totals fit the bar's int range; for
    // example, 250 of 1000 bytes gives 250. A total of 0 shows the busy bar.
    m_progress->setRange(0, total > 0 ? 1000 : 0);
    if (total > 0) {
        m_progress->setValue(static_cast<int>(done * 1000 / total));
    }
}

void LinkListDialog::runOnWorker(std::function<void(LinkTable&, const RemoteHooks&)> job,
                                 std::function<void(std::exception_ptr)> finished) {
    // Each run opens a table of its own. The job runs on the worker with that table and the run's
    // hooks; the table-change events are not passed on.
    std::shared_ptr<LinkTable> table = m_services.openTable();
    startRun([table, job = std::move(job)](RemoteHooks hooks,
                                           const TableChangeEvents&) { job(*table, hooks); },
             std::move(finished));
    // Set after startRun, because startRun clears it.
    m_running = table;
}

// Used for load and change runs through runOnWorker and directly for a stats refresh.
void LinkListDialog::startRun(PublishRun::Job job, PublishRun::Finished finished) {
    m_running.reset();
    if (m_run) {
        // Done by now (the list starts nothing while busy), but maybe still in its last call.
        m_run->deleteLater();
    }
    PublishReports reports;
    reports.progress = [this](qint64 done, qint64 total) { showProgress(done, total); };
    reports.askTrust = m_services.askTrust;
    m_run = new PublishRun(std::move(job), std::move(reports));
    // The parent lets the dialog delete the run if deleteLater has not done so first.
    m_run->setParent(this);
    m_run->start(std::move(finished));
}

void LinkListDialog::reload() {
    if (isBusy()) {
        return;
    }
    setBusy(true, QStringLiteral("Lade Link-Tabelle …"));
    // Read on the worker too: a table of a million entries takes a while.
    auto loaded = std::make_shared<LoadedLinkList>();
    runOnWorker(
        [loaded](LinkTable& table, const RemoteHooks& hooks) {
            *loaded = ReadLinkList(table.download(hooks.progress));
        },
        [this, loaded](std::exception_ptr failure) { loadFinished(failure, std::move(*loaded)); });
}

void LinkListDialog::loadFinished(std::exception_ptr failure, LoadedLinkList loaded) {
    // Cleared first, so after a failed load the deleted-links button stays disabled.
    m_tableBytes.reset();
    if (failure) {
        setBusy(false, QStringLiteral("Die Link-Tabelle konnte nicht geladen werden."));
        m_services.dialogs.showMessage(
            MessageType::Error,
            QStringLiteral("Beim Lesen der Link-Tabelle ist ein Fehler aufgetreten:\r\r") +
                FailureMessage(failure),
            MessageButton::Ok);
        emit idle();
        return;
    }
    // The click totals are read right after the entries are set, so they apply to the new rows.
    m_model->setEntries(std::move(loaded.entries), m_services.baseAddress);
    readClickTotals();
    if (m_services.history) {
        // The loaded table bytes are kept only with a history, for the deleted-links list.
        m_tableBytes = std::move(loaded.bytes);
    }
    m_readOnlyNote->setText(QStringLiteral("Nur zum Ansehen: ") + loaded.readOnly);
    // The read-only note is set before setBusy(false), whose selectionChanged then keeps change
    // and delete disabled while the note shows.
    m_readOnlyNote->setVisible(!loaded.readOnly.isEmpty());
    setBusy(false, QString());
    updateCount();
    // After a change the affected code is selected again. Selecting refills the target field,
    // which is then cleared; if the code is not found, nothing is selected.
    if (!m_selectAfterChange.isEmpty()) {
        selectCode(m_selectAfterChange);
        m_selectAfterChange.clear();
        m_target->clear();
    }
    emit idle();
}

void LinkListDialog::updateCount() {
    // While busy the status label shows the run's text, which this must not overwrite.
    if (isBusy()) {
        return;
    }
    const int all = m_model->rowCount();
    const int shown = m_filter->rowCount();
    m_status->setText(shown == all
                          ? LinkCountText(all)
                          : QStringLiteral("%1 von %2").arg(shown).arg(LinkCountText(all)));
}

int LinkListDialog::selectedRow() const {
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // Returns the row in the source model, or -1 with nothing selected; the model's accessors all
    // take source rows.
    return rows.isEmpty() ? -1 : m_filter->mapToSource(rows.first()).row();
}

bool LinkListDialog::selectCode(const QString& code) {
    // Scans the rows in their shown order, so a code hidden by the search is not found and false
    // is returned.
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, LinkListModel::CodeColumn);
        if (m_model->code(m_filter->mapToSource(index).row()) == code) {
            m_view->selectRow(row);
            return true;
        }
    }
    return false;
}

void LinkListDialog::selectionChanged() {
    const int row = selectedRow();
    // Change and delete also need an idle dialog and a writable table, but QR code and copy work
    // on any selected row.
    const bool usable = row >= 0 && !isBusy() && m_readOnlyNote->isHidden();
    m_changeButton->setEnabled(usable);
    m_deleteButton->setEnabled(usable);
    m_qrButton->setEnabled(row >= 0);
    m_changeAction->setEnabled(usable);
    m_deleteAction->setEnabled(usable);
    m_qrAction->setEnabled(row >= 0);
    m_copyAction->setEnabled(row >= 0);
    m_openAction->setEnabled(row >= 0 && m_services.shell != nullptr);
    // The target field follows the selection only while idle, so a run leaves the typed text
    // alone.
    if (row >= 0 && !isBusy()) {
        m_target->setText(m_model->entry(row).link);
    }
    updateHistoryButtons();
}

void LinkListDialog::startChange() {
    const int row = selectedRow();
    // Same conditions as the change button, so the keys do nothing where the button is disabled.
    if (row < 0 || isBusy() || !m_readOnlyNote->isHidden()) {
        return;
    }
    m_target->setText(m_model->entry(row).link);
    m_target->setFocus();
    m_target->selectAll();
}

void LinkListDialog::copyShortLink() {
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    const QString link = m_model->shortLink(row);
    m_services.clipboard.setText(link);
    m_note->setText(QStringLiteral("Kurzlink ") + link +
                    QStringLiteral(" in die Zwischenablage kopiert."));
}

void LinkListDialog::openTarget() {
    const int row = selectedRow();
    // Without a shell service this action is disabled and does nothing.
    if (row < 0 || m_services.shell == nullptr) {
        return;
    }
    m_services.shell->openAddress(m_model->link(row).toString());
}

QString LinkListDialog::codeAfterDeletion() const {
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return {};
    }
    const int shown = rows.first().row();
    // The row below in shown order, else the one above. Example: the last of 5 shown rows (4)
    // gives 3; a single row gives -1, so nothing is selected after the reload.
    const int next = shown + 1 < m_filter->rowCount() ? shown + 1 : shown - 1;
    if (next < 0) {
        return {};
    }
    // Column 0 is enough here, since only the mapped row is needed.
    return m_model->code(m_filter->mapToSource(m_filter->index(next, 0)).row()).toString();
}

void LinkListDialog::changeTarget() {
    const int row = selectedRow();
    if (row < 0 || isBusy()) {
        return;
    }
    const TableEntryLine entry = m_model->entry(row);
    const QString newLink = m_target->text();
    CheckEntry(entry.code, newLink); // refused at once, before anything is sent
    // The question shows the old and new target side by side.
    if (!m_services.dialogs.askQuestion(QStringLiteral("Ziel ändern"),
                                        QStringLiteral("Das Ziel des Kurzlinks ") +
                                            m_model->shortLink(row) +
                                            QStringLiteral(" ändern?\r\rbisher: ") + entry.link +
                                            QStringLiteral("\rneu: ") + newLink,
                                        QStringLiteral("&Ändern"), QStringLiteral("Abbrechen"))) {
        return;
    }
    // Note and selection are set before the run; changeFinished drops the selection if the change
    // does not land.
    m_noteAfterChange = TargetChangedText(m_model->shortLink(row));
    m_selectAfterChange = entry.code;
    expectUndoable(TableChangeKind::Retargeted, entry.code);
    // Code, old link and new link are captured by value, since the edit runs later on the worker.
    runChange([code = entry.code, shown = entry.link, newLink](const QByteArray& bytes,
                                                               TextLineList& table) {
        ReplaceEntry(bytes, table, code, shown, newLink);
    });
}

void LinkListDialog::deleteEntry() {
    const int row = selectedRow();
    if (row < 0 || isBusy()) {
        return;
    }
    const TableEntryLine entry = m_model->entry(row);
    if (!m_services.dialogs.askQuestion(QStringLiteral("Kurzlink löschen"),
                                        QStringLiteral("Den Kurzlink ") + m_model->shortLink(row) +
                                            QStringLiteral(" löschen?\r\rZiel: ") + entry.link,
                                        QStringLiteral("&Löschen"), QStringLiteral("Abbrechen"))) {
        return;
    }
    m_noteAfterChange = EntryDeletedText(m_model->shortLink(row));
    m_selectAfterChange = codeAfterDeletion();
    expectUndoable(TableChangeKind::Removed, entry.code);
    runChange(
        [code = entry.code, shown = entry.link](const QByteArray& bytes, TextLineList& table) {
            RemoveEntry(bytes, table, code, shown);
        });
}

void LinkListDialog::runChange(const std::function<void(const QByteArray&, TextLineList&)>& edit) {
    setBusy(true, QStringLiteral("Ändere Link-Tabelle …"));
    // The edit is applied inside table.change on the worker; the hooks are not used here.
    runOnWorker([edit](LinkTable& table, const RemoteHooks&) { table.change(edit); },
                [this](std::exception_ptr failure) { changeFinished(failure); });
}

void LinkListDialog::changeFinished(std::exception_ptr failure) {
    const LinkChangeOutcome outcome = OutcomeOfLinkChange(failure);
    // Needs the history as the run left it, before any reload.
    noteKeptChange(outcome.tableChanged);
    setBusy(false, QString());
    updateCount();
    m_note->setText(outcome.landed() ? m_noteAfterChange : QString());
    if (!outcome.landed()) {
        m_selectAfterChange.clear();
    }
    if (!outcome.message.isEmpty()) {
        m_services.dialogs.showMessage(outcome.warning ? MessageType::Warning : MessageType::Error,
                                       outcome.message, MessageButton::Ok);
    }
    // When the table changed, the reload selects m_selectAfterChange and emits idle itself;
    // otherwise idle is emitted here.
    if (outcome.tableChanged) {
        reload();
        return;
    }
    emit idle();
}

void LinkListDialog::showQrCode() {
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    // Not modal and deleted when closed, so several QR windows can be open.
    auto* dialog = new QrDialog(m_model->shortLink(row), m_model->entry(row).code,
                                m_services.dialogs, m_services.clipboard, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void LinkListDialog::exportCsv(bool forSpreadsheet) {
    // Taken from the source model: the export holds all entries, not only those the search shows.
    const std::vector<TableEntryLine> entries = m_model->entries();
    const QString path = m_services.dialogs.askSaveFileName(
        QStringLiteral("Links als CSV exportieren"), QStringLiteral("kurzlinks.csv"),
        forSpreadsheet ? QStringLiteral("CSV für Tabellenkalkulation (*.csv)")
                       : QStringLiteral("CSV-Datei (*.csv)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    CsvColumns clicks;
    if (hasStats()) {
        clicks.header = StatsCsvHeader();
        // The time zone is captured once, so every row of one export uses the same zone.
        clicks.fields = [this, zone = QTimeZone::systemTimeZone()](const TableEntryLine& entry) {
            return StatsCsvFields(m_model->clickTotals(entry.code), zone);
        };
    }
    WriteExportFile(path, forSpreadsheet
                              ? SpreadsheetLinksCsv(entries, m_services.baseAddress, clicks)
                              : LinksCsv(entries, m_services.baseAddress, clicks));
    // Reports the number of entries written and the path in native form.
    m_note->setText(LinkCountText(static_cast<qsizetype>(entries.size())) +
                    QStringLiteral(" gespeichert in ") + QDir::toNativeSeparators(path) +
                    QLatin1Char('.'));
}

void LinkListDialog::exportCsvSpreadsheet() {
    exportCsv(true);
}

void LinkListDialog::exportCsvRfc() {
    exportCsv(false);
}

namespace {

using TableEditFunction = std::function<void(const QByteArray&, TextLineList&)>;

// An undo refused because the code is no longer as the change left it: the table changed since
// the list was loaded, so it is told as any change meanwhile (a warning, the list loaded again).
TableEditFunction refusedUndoAsChangedMeanwhile(TableEditFunction edit) {
    return [edit = std::move(edit)](const QByteArray& bytes, TextLineList& table) {
        try {
            edit(bytes, table);
        } catch (const UndoRefusedError& refused) {
            throw EntryChangedError(refused.message());
        }
    };
}

// The same for a restore whose code has been given again since the list was loaded.
TableEditFunction takenCodeAsChangedMeanwhile(TableEditFunction edit, const QString& code) {
    return [edit = std::move(edit), code](const QByteArray& bytes, TextLineList& table) {
        try {
            edit(bytes, table);
        } catch (const TakenCodeError&) {
            throw EntryChangedError(
                QStringLiteral("Wiederherstellen ist nicht möglich: Der Kurzlink „%1“ ist "
                               "inzwischen wieder vergeben. Nichts wurde hochgeladen.")
                    .arg(ShownText(code, MaxShownCode)));
        }
    };
}

} // namespace

void LinkListDialog::expectUndoable(TableChangeKind kind, const QString& code) {
    // Until this change is kept, "Rückgängig" still means the one before.
    m_expectedChange.reset();
    if (!m_services.history) {
        return;
    }
    m_expectedChange = TableChangeRecord{kind, code, {}};
    // The last kept version before the change, for noteKeptChange to compare against.
    m_keptBefore = LastChange(*m_services.history);
}

void LinkListDialog::noteKeptChange(bool tableChanged) {
    // The expectation is cleared on every call, whatever the outcome.
    const std::optional<TableChangeRecord> expected = std::exchange(m_expectedChange, {});
    if (!expected || !tableChanged) {
        return;
    }
    // The change went up when the history has kept a new version before it, of this very change.
    const std::optional<HistoryVersion> kept = LastChange(*m_services.history);
    // A new version has a different path. Example: before A, after B, with kind Removed and the
    // same code, makes B undoable; after A again, the previous undo stays as it was.
    const bool isNew = kept && (!m_keptBefore || kept->path != m_keptBefore->path);
    if (isNew && kept->change.kind == expected->kind && kept->change.code == expected->code) {
        m_undoable = kept;
    }
}

void LinkListDialog::updateHistoryButtons() {
    const bool withHistory = m_services.history.has_value();
    m_undoButton->setVisible(withHistory);
    m_deletedButton->setVisible(withHistory);
    const bool changeable = !isBusy() && m_readOnlyNote->isHidden();
    // Undo needs a version to reverse; the deleted-links list needs the bytes of the last
    // successful load.
    m_undoButton->setEnabled(changeable && m_undoable);
    m_undoButton->setToolTip(
        m_undoable
            ? QStringLiteral("„%1“ rückgängig machen").arg(DescribeChange(m_undoable->change))
            : QString());
    m_deletedButton->setEnabled(changeable && m_tableBytes);
}

void LinkListDialog::undoLastChange() {
    if (!m_undoable || isBusy() || !m_services.history) {
        return;
    }
    // Taken at once, so the same version is not offered for undo twice.
    const HistoryVersion version = *std::exchange(m_undoable, {});
    // Built here: a change no undo reverses, or a kept table gone, is refused before anything
    // is sent.
    TableEditFunction edit = UndoEdit(*m_services.history, version);
    // No expectation is set, so the undo itself never becomes undoable.
    m_expectedChange.reset();
    m_noteAfterChange =
        QStringLiteral("„%1“ rückgängig gemacht.").arg(DescribeChange(version.change));
    // Undoing an addition removes the code, so there is nothing to select afterwards.
    m_selectAfterChange =
        version.change.kind == TableChangeKind::Added ? QString() : version.change.code;
    runChange(refusedUndoAsChangedMeanwhile(std::move(edit)));
}

void LinkListDialog::showDeletedLinks() {
    if (!m_services.history || !m_tableBytes || isBusy()) {
        return;
    }
    // The list is built from the history and the table bytes of the last load; picking an entry
    // calls restoreLink.
    auto* dialog = new DeletedLinksDialog(
        DeletedLinks(*m_services.history, *m_tableBytes),
        [this](const DeletedLink& link) { restoreLink(link); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal: the link list takes no input while it is open.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void LinkListDialog::restoreLink(const DeletedLink& link) {
    // Called from the deleted-links dialog, which may still be open while a run goes on.
    if (isBusy()) {
        return;
    }
    m_noteAfterChange = m_services.baseAddress + link.code + QStringLiteral(" wiederhergestellt.");
    m_selectAfterChange = link.code;
    expectUndoable(TableChangeKind::Added, link.code);
    runChange(takenCodeAsChangedMeanwhile(RestoreEdit(link), link.code));
}

bool LinkListDialog::hasStats() const {
    return !m_services.statsFile.isEmpty();
}

void LinkListDialog::readClickTotals() {
    if (!hasStats() || !m_services.readTotals) {
        return;
    }
    std::vector<CodeTotals> totals;
    // If the file can't be read, its message goes to the note and the empty list below sets every
    // total to nothing.
    try {
        totals = m_services.readTotals(m_services.statsFile);
    } catch (const KurzError& unreadable) {
        m_note->setText(unreadable.message());
    }
    // The sums of people and robots are kept to report what a refresh added.
    m_clickSums = {0, 0};
    for (const CodeTotals& code : totals) {
        m_clickSums.first += code.people;
        m_clickSums.second += code.robots;
    }
    m_model->setClickTotals(totals);
}

void LinkListDialog::refreshStats() {
    if (!hasStats() || !m_services.refreshStats || isBusy()) {
        return;
    }
    // Built before setBusy disables the controls and told where the focus went after, the order
    // FocusReturn requires.
    m_focusAfterRefresh.emplace(this);
    setBusy(true, QStringLiteral("Aktualisiere Statistik …"));
    m_focusAfterRefresh->moved();
    m_note->clear();
    auto result = std::make_shared<StatsFetchResult>();
    // The run fills result on the worker; the finish callback reads it afterwards.
    startRun(m_services.refreshStats(result),
             [this, result](std::exception_ptr failure) { statsRefreshed(failure, *result); });
}

void LinkListDialog::statsRefreshed(std::exception_ptr failure, const StatsFetchResult& result) {
    setBusy(false, QString());
    updateCount();
    // Saved before reading the file again. Example: 120 people before and 135 after reports 15.
    const std::pair<qint64, qint64> before = m_clickSums;
    readClickTotals();
    if (m_focusAfterRefresh) {
        // Only once setBusy(false) has enabled the controls again can the focus go back to the
        // starting control.
        m_focusAfterRefresh->restore();
        m_focusAfterRefresh.reset();
    }
    if (!failure) {
        m_note->setText(StatsRefreshedText(m_clickSums.first - before.first,
                                           m_clickSums.second - before.second, result.skipped));
    } else if (!IsCancel(failure)) {
        m_services.dialogs.showMessage(
            MessageType::Error,
            QStringLiteral("Beim Aktualisieren der Statistik ist ein Fehler aufgetreten:\r\r") +
                FailureMessage(failure),
            MessageButton::Ok);
    }
    emit idle();
}

void LinkListDialog::showStats() {
    if (!hasStats() || !m_services.showStats || isBusy()) {
        return;
    }
    const int row = selectedRow();
    // With nothing selected the stats view gets no code.
    const std::optional<QString> code =
        row >= 0 ? std::optional<QString>(m_model->code(row).toString()) : std::nullopt;
    // Modal: the keyboard focus comes back to where it was in the list when the view closes.
    const QPointer<LinkListDialog> self = this;
    m_services.showStats(this, m_services.statsFile, code);
    // The dialog may have been deleted during the modal view; then nothing else is touched.
    if (!self) {
        return;
    }
    // The view may have deleted counts ("Statistik löschen").
    readClickTotals();
}

} // namespace kurz
