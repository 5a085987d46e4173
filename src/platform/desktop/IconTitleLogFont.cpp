/*
 * Fetches the Windows icon-title font and copies it byte for byte into the portable record;
 * elsewhere, or when the call fails, gives nullopt.
 */
#include "IconTitleLogFont.h"

#include <QtGlobal>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kurz {

std::optional<IconTitleLogFont> DesktopIconTitleLogFont() {
#ifdef Q_OS_WIN
    LOGFONTW native{};
    if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(native), &native, 0)) {
        return std::nullopt;
    }
    IconTitleLogFont record;
    // Equal sizes keep the byte copy from overrunning either record.
    static_assert(sizeof(record) == sizeof(native));
    std::memcpy(&record, &native, sizeof(record));
    return record;
#else
    return std::nullopt;
#endif
}

} // namespace kurz
