#pragma once

#include <QString>

namespace kurz {

// Hands a web address to the desktop shell. The result is not looked at.
class Shell {
  public:
    virtual ~Shell() = default;
    virtual void openAddress(const QString& address) = 0;
};

} // namespace kurz
