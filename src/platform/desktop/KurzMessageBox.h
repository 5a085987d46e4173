#pragma once

#include <QMessageBox>

namespace kurz {

// A message box that shows itself centred in the work area of the monitor that shows its
// parent (or of the primary screen when it has none).
class KurzMessageBox : public QMessageBox {
    Q_OBJECT
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kurz
