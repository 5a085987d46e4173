#pragma once

#include <QLabel>

namespace kurz {

// A label that sizes itself to its text in whatever font it gets, at once, also while hidden,
// and reports a click.
class ClickLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

  signals:
    void clicked();
    // The label has taken over a new font and sized itself to it.
    void fontFitted();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace kurz
