/*
 * Dialog that loads the link table in the background, shows it sortable and searchable, and
 * changes, deletes, exports or shows as a QR code one entry at a time. Loads and changes run on a
 * pool of one thread, and the watchers' finished signals bring their results back to loadFinished
 * and changeFinished on the GUI thread. While a run is going, m_busy, set through setBusy,
 * disables the buttons, and a timer turns the done and total counters that the worker writes into
 * a progress bar. Each finished load, failed or not, emits idle, and so does each change that
 * needs no reload.
 */
#include "LinkListDialog.h"

#include "Clipboard.h"
#include "Dialogs.h"
#include "ExportFile.h"
#include "LinkCsv.h"
#include "LinkListModel.h"
#include "QrDialog.h"
#include "ResolverCheck.h"
#include "ScreenFit.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TextLineList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace kurz {

namespace {

// The progress is polled ten times a second instead of being signalled from the worker thread.
constexpr int ProgressIntervalMs = 100;

QPushButton* newButton(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    // The button is not an auto-default, so Enter in a line edit of the dialog presses no button.
    button->setAutoDefault(false);
    return button;
}

// Turns a caught exception into a message: a KurzError gives its message, a std::exception its
// what() in the local encoding, and anything else a fixed text.
QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const KurzError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

} // namespace

LinkListDialog::LinkListDialog(LinkListServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_model(new LinkListModel(this)),
      m_filter(new LinkFilterModel(this)) {
    setObjectName(QStringLiteral("LinkListDialog"));
    setWindowTitle(QStringLiteral("Links"));
    m_filter->setSourceModel(m_model);
    // With one thread, a load and a change never run at the same time.
    m_pool.setMaxThreadCount(1);
    m_filter->setSortCaseSensitivity(Qt::CaseInsensitive);
    buildLayout();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(ProgressIntervalMs);
    // A total of -1 or 0 keeps the bar as a busy indicator with range 0..0. Otherwise the value is
    // in thousandths: 250 of 1000 bytes gives 250.
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        const qint64 total = *m_total;
        m_progress->setRange(0, total > 0 ? 1000 : 0);
        if (total > 0) {
            m_progress->setValue(static_cast<int>(*m_done * 1000 / total));
        }
    });
    connect(&m_loading, &QFutureWatcher<Loaded>::finished, this, &LinkListDialog::loadFinished);
    connect(&m_changing, &QFutureWatcher<Changed>::finished, this, &LinkListDialog::changeFinished);
    // The first load starts here, so the list fills without a click.
    reload();
}

LinkListDialog::~LinkListDialog() {
    // The table still working is asked to cancel, then waitForDone blocks until the pool's task
    // has returned, so no task outlives the dialog.
    if (m_busy && m_running) {
        m_running->cancel();
    }
    m_pool.waitForDone();
}

void LinkListDialog::buildLayout() {
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("edSuche"));
    m_search->setPlaceholderText(QStringLiteral("Suchen …"));
    m_search->setClearButtonEnabled(true);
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
    m_view->setColumnWidth(LinkListModel::LinkColumn, 380);
    m_view->setSortingEnabled(true);
    // The list starts sorted by code, in descending order.
    m_view->sortByColumn(LinkListModel::CodeColumn, Qt::DescendingOrder);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LinkListDialog::selectionChanged);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lbLinksStatus"));
    m_status->setTextFormat(Qt::PlainText);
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
    // The limit is raised above QLineEdit's default of 32767, so long targets are not cut off.
    m_target->setMaxLength(std::numeric_limits<int>::max());

    m_changeButton = newButton(QStringLiteral("Ziel ändern"), "btZielAendern");
    m_deleteButton = newButton(QStringLiteral("Löschen"), "btLoeschen");
    m_qrButton = newButton(QStringLiteral("QR-Code"), "btLinkQr");
    m_csvButton = newButton(QStringLiteral("Als CSV exportieren …"), "btCsv");
    m_reloadButton = newButton(QStringLiteral("Neu laden"), "btNeuLaden");
    QPushButton* closeButton = newButton(QStringLiteral("Schließen"), "btLinksClose");
    // guarded wraps a member action so that a KurzError thrown inside it becomes an error box;
    // other exceptions pass on.
    const auto guarded = [this](void (LinkListDialog::*action)()) {
        return [this, action] {
            try {
                (this->*action)();
            } catch (const KurzError& failure) {
                m_services.dialogs.showMessage(MessageType::Error, failure.message(),
                                               MessageButton::Ok);
            }
        };
    };
    connect(m_changeButton, &QPushButton::clicked, this, guarded(&LinkListDialog::changeTarget));
    connect(m_deleteButton, &QPushButton::clicked, this, guarded(&LinkListDialog::deleteEntry));
    connect(m_qrButton, &QPushButton::clicked, this, guarded(&LinkListDialog::showQrCode));
    connect(m_csvButton, &QPushButton::clicked, this, guarded(&LinkListDialog::exportCsv));
    connect(m_reloadButton, &QPushButton::clicked, this, guarded(&LinkListDialog::reload));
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
    buttonRow->addStretch(1);
    buttonRow->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_view, 1);
    layout->addLayout(statusRow);
    layout->addWidget(m_readOnlyNote);
    layout->addLayout(targetRow);
    layout->addLayout(buttonRow);
    resize(820, 520);
    FitToScreen(*this);
    // With nothing selected, change, delete and QR code start disabled.
    selectionChanged();
}

bool LinkListDialog::isBusy() const {
    return m_busy;
}

// Starting a run resets the counters to 0 and -1, so the bar begins as a busy indicator until the
// first progress report; selectionChanged then re-evaluates the row buttons.
void LinkListDialog::setBusy(bool busy, const QString& status) {
    m_busy = busy;
    m_status->setText(status);
    m_progress->setVisible(busy);
    if (busy) {
        *m_done = 0;
        *m_total = -1;
        m_progress->setRange(0, 0);
        m_progressTimer->start();
    } else {
        m_progressTimer->stop();
    }
    m_reloadButton->setEnabled(!busy);
    m_csvButton->setEnabled(!busy);
    m_target->setEnabled(!busy);
    selectionChanged();
}

void LinkListDialog::reload() {
    // Ignored while busy, so a second click cannot start a second run.
    if (isBusy()) {
        return;
    }
    setBusy(true, QStringLiteral("Lade Link-Tabelle …"));
    // A fresh table for each run; m_running keeps it for the destructor's cancel, and the task's
    // own copy keeps it alive until the task ends.
    std::shared_ptr<LinkTable> table = m_services.openTable();
    m_running = table;
    m_loading.setFuture(
        QtConcurrent::run(&m_pool, [table, done = m_done, total = m_total]() -> Loaded {
            try {
                const QByteArray bytes = table->download([&done, &total](qint64 now, qint64 all) {
                    *done = now;
                    *total = all;
                });
                return readEntries(bytes);
            } catch (...) {
                // Every failure becomes the error field, so result() never rethrows.
                return Loaded{{}, failureText(std::current_exception()), {}};
            }
        }));
}

// The entries are read even when CheckTable refuses the table; in that case readOnly holds the
// reason and the list can only be viewed.
LinkListDialog::Loaded LinkListDialog::readEntries(const QByteArray& bytes) {
    TextLineList table;
    table.loadFromBytes(bytes);
    Loaded loaded{TableEntries(table), {}, {}};
    try {
        CheckTable(bytes, table);
    } catch (const UnreadableTableError& refused) {
        loaded.readOnly = refused.message();
    }
    return loaded;
}

void LinkListDialog::loadFinished() {
    Loaded loaded = m_loading.result();
    // After a failed load the model keeps the entries it had.
    if (!loaded.error.isEmpty()) {
        setBusy(false, QStringLiteral("Die Link-Tabelle konnte nicht geladen werden."));
        m_services.dialogs.showMessage(
            MessageType::Error,
            QStringLiteral("Beim Lesen der Link-Tabelle ist ein Fehler aufgetreten:\r\r") +
                loaded.error,
            MessageButton::Ok);
        emit idle();
        return;
    }
    m_model->setEntries(std::move(loaded.entries), m_services.baseAddress);
    m_readOnlyNote->setText(QStringLiteral("Nur zum Ansehen: ") + loaded.readOnly);
    // The note's visibility also decides in selectionChanged whether change and delete are
    // allowed.
    m_readOnlyNote->setVisible(!loaded.readOnly.isEmpty());
    setBusy(false, QString());
    updateCount();
    emit idle();
}

void LinkListDialog::updateCount() {
    // While busy, the status line shows the running step, so the count waits until setBusy(false).
    if (isBusy()) {
        return;
    }
    const int all = m_model->rowCount();
    const int shown = m_filter->rowCount();
    // When the filter shows 3 of 40 links, the text reads "3 von 40 Links".
    m_status->setText(shown == all ? QStringLiteral("%1 Links").arg(all)
                                   : QStringLiteral("%1 von %2 Links").arg(shown).arg(all));
}

int LinkListDialog::selectedRow() const {
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // The view shows the filter's sorted and filtered rows, so the selection is mapped back to the
    // row in the model.
    return rows.isEmpty() ? -1 : m_filter->mapToSource(rows.first()).row();
}

// Only the rows the filter shows are searched; returns false when the code is absent or filtered
// out.
bool LinkListDialog::selectCode(const QString& code) {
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
    // Change and delete need a row, no running job and no read-only note; the QR code needs only a
    // row.
    const bool usable = row >= 0 && !isBusy() && m_readOnlyNote->isHidden();
    m_changeButton->setEnabled(usable);
    m_deleteButton->setEnabled(usable);
    m_qrButton->setEnabled(row >= 0);
    // The target field follows the selection; after each run, setBusy(false) refills it from the
    // selected entry, which discards any unsent edit.
    if (row >= 0 && !isBusy()) {
        m_target->setText(m_model->entry(row).link);
    }
}

void LinkListDialog::changeTarget() {
    const int row = selectedRow();
    if (row < 0 || isBusy()) {
        return;
    }
    const TableEntryLine entry = m_model->entry(row);
    const QString newLink = m_target->text();
    CheckEntry(entry.code, newLink); // refused at once, before anything is sent
    if (!m_services.dialogs.askQuestion(QStringLiteral("Ziel ändern"),
                                        QStringLiteral("Das Ziel des Kurzlinks ") +
                                            m_model->shortLink(row) +
                                            QStringLiteral(" ändern?\r\rbisher: ") + entry.link +
                                            QStringLiteral("\rneu: ") + newLink,
                                        QStringLiteral("&Ändern"), QStringLiteral("Abbrechen"))) {
        return;
    }
    // The captured code, shown link and new link go to ReplaceEntry together with the bytes and
    // lines just downloaded by change.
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
    runChange(
        [code = entry.code, shown = entry.link](const QByteArray& bytes, TextLineList& table) {
            RemoveEntry(bytes, table, code, shown);
        });
}

// The edit runs inside table->change on the worker thread and must not touch any widget.
void LinkListDialog::runChange(const std::function<void(const QByteArray&, TextLineList&)>& edit) {
    setBusy(true, QStringLiteral("Ändere Link-Tabelle …"));
    std::shared_ptr<LinkTable> table = m_services.openTable();
    m_running = table;
    m_changing.setFuture(QtConcurrent::run(&m_pool, [table, edit]() -> Changed {
        try {
            table->change(edit);
            // Changed holds error, reload and refused in that order; a success with no error
            // reloads, so the list shows the table as it now stands.
            return Changed{{}, true, false};
        } catch (const EntryChangedError& changed) {
            // The message is shown as a warning, and the table is then reloaded.
            return Changed{changed.message(), true, false};
        } catch (const ResolverFaultError& unresolved) {
            // The change is up, but the resolver does not answer it: a warning, then the table.
            return Changed{unresolved.message(), true, false};
        } catch (const InvalidEntryError& refused) {
            // A refused edit gives a warning without a reload, so the list stays as it was.
            return Changed{refused.message(), false, true};
        } catch (const UnreadableTableError& refused) {
            return Changed{refused.message(), false, true};
        } catch (...) {
            // Any other failure gives an error box and no reload.
            return Changed{failureText(std::current_exception()), false, false};
        }
    }));
}

void LinkListDialog::changeFinished() {
    const Changed changed = m_changing.result();
    setBusy(false, QString());
    updateCount();
    if (!changed.error.isEmpty()) {
        // The box is a warning when the table is reloaded or the edit was refused; any other
        // failure gives an error.
        const bool warning = changed.reload || changed.refused;
        m_services.dialogs.showMessage(warning ? MessageType::Warning : MessageType::Error,
                                       changed.error, MessageButton::Ok);
    }
    // reload emits idle itself when it ends, so returning here avoids a second idle.
    if (changed.reload) {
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
    // The dialog is not modal and is deleted on close; as a child of this dialog it goes with it.
    auto* dialog = new QrDialog(m_model->shortLink(row), m_model->entry(row).code,
                                m_services.dialogs, m_services.clipboard, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void LinkListDialog::exportCsv() {
    // The CSV covers every loaded entry, not only the filtered ones. A cancel returns quietly, and
    // an ExportError reaches the error box through guarded.
    SaveExportFile(m_services.dialogs, QStringLiteral("Links als CSV exportieren"),
                   QStringLiteral("kurzlinks.csv"), QStringLiteral("CSV-Datei (*.csv)"),
                   LinksCsv(m_model->entries(), m_services.baseAddress));
}

} // namespace kurz
