#pragma once

#include "DeletedLinks.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace kurz {

// "Gelöschte Links …": the links the local history knows and the table no longer holds, with
// code, last target (as the link list shows targets) and the time of the deletion (local time),
// the last deleted first. "Wiederherstellen" (the default button, also a double click) hands the
// selected link to restore and closes the dialog; restore runs the change. Esc closes it.
class DeletedLinksDialog : public QDialog {
    Q_OBJECT
  public:
    enum Column { CodeColumn, LinkColumn, DeletedColumn };

    DeletedLinksDialog(std::vector<DeletedLink> links,
                       std::function<void(const DeletedLink&)> restore, QWidget* parent = nullptr);

    // The link of the selected row, if any.
    std::optional<DeletedLink> selected() const;
    // Hands the selected link to restore and closes; nothing without a selection.
    void restoreSelected();

  private:
    void buildLayout();

    std::vector<DeletedLink> m_links;
    std::function<void(const DeletedLink&)> m_restore;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_restoreButton = nullptr;
};

} // namespace kurz
