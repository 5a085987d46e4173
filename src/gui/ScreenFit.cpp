#include "ScreenFit.h"

#include <QScreen>
#include <QWidget>

namespace kurz {

void FitToScreen(QWidget& window) {
    const QScreen* shown = window.screen();
    if (!shown) {
        return;
    }
    // The window manager's frame is known only once the window is shown: until then it is
    // guessed from the window's font, a title bar of two lines and borders of a quarter line.
    const int line = window.fontMetrics().height();
    const QSize frame =
        (window.frameGeometry().size() - window.size()).expandedTo(QSize(line / 2, 2 * line));
    const QSize room = shown->availableGeometry().size() - frame;
    window.ensurePolished();
    // The layout's own minimum counts unless the window was given one.
    const QSize minimum = window.minimumSize().expandedTo(window.minimumSizeHint());
    if (minimum.width() > room.width() || minimum.height() > room.height()) {
        window.setMinimumSize(minimum.boundedTo(room));
    }
    QSize size = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
    if (size.width() > room.width() || size.height() > room.height()) {
        window.resize(size.boundedTo(room));
    }
}

} // namespace kurz
