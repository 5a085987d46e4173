#pragma once

#include "Shell.h"

#include <QStringList>

// Records the addresses handed to the desktop shell.
class RecordingShell : public kurz::Shell {
  public:
    void openAddress(const QString& address) override { opened.append(address); }
    QStringList opened;
};
