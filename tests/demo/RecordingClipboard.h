#pragma once

#include "Clipboard.h"

// Keeps the text the window puts into the clipboard.
class RecordingClipboard : public kurz::Clipboard {
  public:
    void setText(const QString& value) override { text = value; }

    QString text;
};
