#pragma once

#include "KurzError.h"

#include <QString>
#include <functional>

namespace kurz::test {

// The message of the KurzError that f throws; a null string when it throws none. Any other
// exception passes through.
inline QString failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const KurzError& e) {
        return e.message();
    }
    return QString();
}

} // namespace kurz::test
