#pragma once

#include "Clipboard.h"

namespace kurz {

// The system clipboard through Qt.
class QtClipboard : public Clipboard {
  public:
    void setText(const QString& text) override;
    void setImage(const QImage& image) override;
};

} // namespace kurz
