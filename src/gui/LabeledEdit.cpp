#include "LabeledEdit.h"

#include "ClickLabel.h"

#include <QEvent>
#include <limits>

namespace kurz {

LabeledEdit::LabeledEdit(QWidget* parent, LabelPosition position, int spacing)
    : QLineEdit(parent), m_label(new ClickLabel(QString(), parent)), m_position(position),
      m_spacing(spacing) {
    m_label->setBuddy(this);
    // Qt cuts typed and pasted text at 32767 characters by default, without a word. The fields
    // take any length; the rules that use a text refuse what is too long, with a message.
    setMaxLength(std::numeric_limits<int>::max());
    connect(m_label, &ClickLabel::fontFitted, this, &LabeledEdit::placeLabel);
    placeLabel();
}

QString LabeledEdit::labelText() const {
    return m_label->text();
}

void LabeledEdit::setLabelText(const QString& text) {
    m_label->setText(text);
    placeLabel();
}

void LabeledEdit::setVisible(bool visible) {
    QLineEdit::setVisible(visible);
    m_label->setVisible(visible);
}

void LabeledEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    placeLabel();
}

void LabeledEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeLabel();
}

void LabeledEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_label->setEnabled(isEnabled());
    }
}

void LabeledEdit::placeLabel() {
    m_label->adjustSize();
    const QRect edit = geometry();
    const QSize label = m_label->size();
    if (m_position == LabelPosition::Above) {
        m_label->move(edit.x(), edit.y() - m_spacing - label.height());
    } else {
        m_label->move(edit.x() - m_spacing - label.width(),
                      edit.y() + (edit.height() - label.height()) / 2);
    }
}

} // namespace kurz
