/*
 * Decides whether the desktop keyring may be asked at all. A session bus must be found first,
 * through DBUS_SESSION_BUS_ADDRESS or a bus socket under XDG_RUNTIME_DIR, and a German reason is
 * kept for each refusal.
 */
#include "CliKeyring.h"

#include <QFileInfo>

namespace kurz {

namespace {

bool sessionBusThere() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

bool CliKeyring::available() {
    // Cleared first, so a reason left from an earlier call never outlives a later success.
    m_unavailable.clear();
    if (!sessionBusThere()) {
        m_unavailable = QStringLiteral("Es läuft keine D-Bus-Sitzung (etwa bei einer Anmeldung "
                                       "über SSH oder in cron).");
        return false;
    }
    if (!m_store.available()) {
        m_unavailable = QStringLiteral("Es ist kein Schlüsselbund erreichbar.");
        return false;
    }
    return true;
}

} // namespace kurz
