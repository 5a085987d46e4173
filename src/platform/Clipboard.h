#pragma once

#include <QString>

class QImage;

namespace kurz {

// The system clipboard. setText replaces its whole content by the text; throws ClipboardError
// ("Zwischenablage <reason> kann nicht geöffnet werden") when the clipboard cannot be opened.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    // Replaces the whole content by the picture; fails like setText.
    virtual void setImage(const QImage& image) = 0;
};

} // namespace kurz
