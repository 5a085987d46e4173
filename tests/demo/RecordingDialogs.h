#pragma once

#include "Dialogs.h"

#include <QList>
#include <QStringList>

// Records every message box, error report and beep instead of showing them.
class RecordingDialogs : public kurz::Dialogs {
  public:
    void showMessage(kurz::MessageType, const QString& text, kurz::MessageButton) override {
        shown.append(text);
    }
    void showErrorReport(const QString& title, const QString& text) override {
        shown.append(title + QStringLiteral(": ") + text);
    }
    void beep() override { shown.append(QStringLiteral("(beep)")); }

    QStringList shown;
};
