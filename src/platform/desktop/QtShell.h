#pragma once

#include "Shell.h"

namespace kurz {

// Opens web addresses with the desktop's default program.
class QtShell : public Shell {
  public:
    void openAddress(const QString& address) override;
};

} // namespace kurz
