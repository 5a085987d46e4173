#pragma once

class QWidget;

namespace kurz {

// Makes the window no larger than the available area of its screen (without panels and docks),
// lowering its minimum size where needed, so that its button row stays on the screen at any
// scale factor. Every dialog calls it before it is shown; Qt then places it inside that area.
void FitToScreen(QWidget& window);

} // namespace kurz
