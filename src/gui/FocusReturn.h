#pragma once

#include <QPointer>
#include <QWidget>

namespace kurz {

// Gives the keyboard focus back to the control that started a run of the window. Disabling the
// window's controls while the run goes on moves Qt's focus on to the next enabled one ("Fertig!"
// during a publish), where a second Space would end the program. Made before the controls are
// disabled; moved() notes where the focus went, restore() after they are enabled again puts it
// back, unless the user moved it meanwhile.
class FocusReturn {
  public:
    explicit FocusReturn(QWidget* window) : m_window(window), m_starter(window->focusWidget()) {}

    // After disabling: where Qt put the focus (nowhere, possibly).
    void moved() { m_movedTo = m_window->focusWidget(); }

    // After enabling again.
    void restore() const {
        if (m_starter && m_window->focusWidget() == m_movedTo.data() && m_starter->isEnabled() &&
            m_starter->isVisible()) {
            m_starter->setFocus(Qt::OtherFocusReason);
        }
    }

  private:
    QWidget* m_window;
    QPointer<QWidget> m_starter;
    QPointer<QWidget> m_movedTo;
};

} // namespace kurz
