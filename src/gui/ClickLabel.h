#pragma once

#include <QKeySequence>
#include <QLabel>

namespace kurz {

// A label that sizes itself to its text in whatever font it gets, at once, also while hidden,
// and reports a click. It never takes the focus; a key combination of the window can stand in
// for the click, and it works only while the label is visible.
class ClickLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

    // keys anywhere in the label's window act as a click while the label is shown.
    void setShortcut(const QKeySequence& keys);
    // tip followed by the key combination, e.g. "Links anzeigen (Alt+L)"; tip alone without one.
    QString tipWithShortcut(const QString& tip) const;

  signals:
    void clicked();
    // The label has taken over a new font and sized itself to it.
    void fontFitted();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QKeySequence m_shortcut;
};

} // namespace kurz
