#pragma once

#include "Clipboard.h"
#include "KurzError.h"

#include <QImage>

// Holds the clipboard text in memory; can be told to fail like a clipboard held by another
// program.
class RecordingClipboard : public kurz::Clipboard {
  public:
    void setText(const QString& newText) override {
        if (fail) {
            throw kurz::ClipboardError(
                QStringLiteral("Zwischenablage Zugriff verweigert kann nicht geöffnet werden"));
        }
        text = newText;
        ++writes;
    }

    void setImage(const QImage& newImage) override {
        if (fail) {
            throw kurz::ClipboardError(
                QStringLiteral("Zwischenablage Zugriff verweigert kann nicht geöffnet werden"));
        }
        image = newImage;
        ++writes;
    }

    QString text;
    QImage image;
    int writes = 0;
    bool fail = false;
};
