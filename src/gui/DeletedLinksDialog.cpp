/*
 * Dialog listing deleted links, with one row per entry of m_links in the same order, so a row
 * index maps straight to the vector. A selection change enables or disables the restore button,
 * and restoreSelected closes the dialog before handing a copy of the chosen link to the callback.
 */
#include "DeletedLinksDialog.h"

#include "HistoryTexts.h"
#include "LinkListModel.h"
#include "ScreenFit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kurz {

DeletedLinksDialog::DeletedLinksDialog(std::vector<DeletedLink> links,
                                       std::function<void(const DeletedLink&)> restore,
                                       QWidget* parent)
    : QDialog(parent), m_links(std::move(links)), m_restore(std::move(restore)) {
    setObjectName(QStringLiteral("DeletedLinksDialog"));
    setWindowTitle(QStringLiteral("Gelöschte Links"));
    buildLayout();
}

void DeletedLinksDialog::buildLayout() {
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("twGeloescht"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels(
        {QStringLiteral("Code"), QStringLiteral("Letztes Ziel"), QStringLiteral("Gelöscht")});
    // Rows keep m_links order; selected() depends on this, turning row index i into m_links[i].
    for (const DeletedLink& link : m_links) {
        auto* item = new QTreeWidgetItem(
            m_list, {link.code, LinkListModel::shownLink(link.link),
                     link.deleted.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))});
        // The column shows the shortened form from shownLink, so the tooltip carries the full
        // link.
        item->setToolTip(LinkColumn, link.link);
    }
    m_list->setColumnWidth(CodeColumn, 90);
    m_list->setColumnWidth(LinkColumn, 340);
    // Preselecting the first row enables the button at once, so Enter restores without a click
    // first.
    if (!m_links.empty()) {
        m_list->setCurrentItem(m_list->topLevelItem(0));
    }

    // Visibility is set only here; the list never changes after construction.
    auto* empty = new QLabel(QString::fromUtf16(historytext::NoDeletedLinks));
    empty->setObjectName(QStringLiteral("lbKeineGeloeschten"));
    empty->setVisible(m_links.empty());

    m_restoreButton =
        new QPushButton(QStringLiteral("&") + QString::fromUtf16(historytext::Restore));
    m_restoreButton->setObjectName(QStringLiteral("btWiederherstellen"));
    m_restoreButton->setDefault(true);
    auto* closeButton = new QPushButton(QStringLiteral("&Schließen"));
    closeButton->setObjectName(QStringLiteral("btGeloeschtClose"));
    // Auto-default (as QDialog's buttons are): Enter on it closes; elsewhere Enter restores.
    closeButton->setAutoDefault(true);
    connect(m_restoreButton, &QPushButton::clicked, this, &DeletedLinksDialog::restoreSelected);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // The signal's item and column are dropped; restoreSelected reads the current selection
    // instead.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &DeletedLinksDialog::restoreSelected);
    // Run once now so that, with no rows, the button starts out disabled.
    const auto enable = [this] { m_restoreButton->setEnabled(selected().has_value()); };
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, enable);
    enable();

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_restoreButton);
    buttonRow->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(empty);
    layout->addLayout(buttonRow);
    resize(640, 360);
    FitToScreen(*this);
    m_list->setFocus();
}

std::optional<DeletedLink> DeletedLinksDialog::selected() const {
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty()) {
        return std::nullopt;
    }
    // Single selection makes the first selected item the only one; its top-level index is the
    // vector position.
    return m_links[static_cast<std::size_t>(m_list->indexOfTopLevelItem(items.first()))];
}

void DeletedLinksDialog::restoreSelected() {
    const std::optional<DeletedLink> link = selected();
    if (!link) {
        return;
    }
    // The dialog closes before the change runs; link is its own copy, so it does not depend on
    // m_links afterwards.
    accept();
    m_restore(*link);
}

} // namespace kurz
