#include "KurzMessageBox.h"

#include <QGuiApplication>
#include <QScreen>

namespace kurz {

void KurzMessageBox::showEvent(QShowEvent* event) {
    // The base class settles the box's size here, so the box can be centred only now.
    QMessageBox::showEvent(event);
    const QWidget* owner = parentWidget();
    const QScreen* shown = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (shown) {
        move(shown->availableGeometry().center() - rect().center());
    }
}

} // namespace kurz
