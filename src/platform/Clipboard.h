#pragma once

#include <QString>

namespace kurz {

// The system clipboard. setText replaces its whole content by the text; throws ClipboardError
// ("Zwischenablage <reason> kann nicht geöffnet werden") when the clipboard cannot be opened.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

} // namespace kurz
