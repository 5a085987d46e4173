#pragma once

#include "ClickLabel.h"

#include <QLineEdit>

namespace kurz {

// An edit field with a label of its own on the same parent. The label sizes itself to its text
// and stands either above the edit (left edges aligned, its bottom edge `spacing` pixels above
// the edit) or at its left (its right edge `spacing` pixels left of the edit, vertically
// centred). It is placed anew whenever its text or font or the edit's geometry changes, and it is
// enabled and visible exactly when the edit is. (Qt hands a hidden widget its move and resize
// events when it is shown, so a hidden edit's label follows its geometry from then on.)
class LabeledEdit : public QLineEdit {
    Q_OBJECT
  public:
    enum class LabelPosition { Above, Left };

    LabeledEdit(QWidget* parent, LabelPosition position, int spacing);

    ClickLabel* editLabel() const { return m_label; }
    QString labelText() const;
    void setLabelText(const QString& text);
    LabelPosition labelPosition() const { return m_position; }
    int labelSpacing() const { return m_spacing; }

    void setVisible(bool visible) override;

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void placeLabel();

    ClickLabel* m_label;
    LabelPosition m_position;
    int m_spacing;
};

} // namespace kurz
