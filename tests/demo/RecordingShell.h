#pragma once

#include "Shell.h"

#include <QStringList>

// Keeps the addresses the window hands to the desktop shell.
class RecordingShell : public kurz::Shell {
  public:
    void openAddress(const QString& address) override { opened.append(address); }

    QStringList opened;
};
