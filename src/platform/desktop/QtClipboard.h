#pragma once

#include "Clipboard.h"

namespace kurz {

// The system clipboard through Qt.
class QtClipboard : public Clipboard {
  public:
    void setText(const QString& text) override;
};

} // namespace kurz
