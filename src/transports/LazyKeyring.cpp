/*
 * Loads the transports module only when the keyring is first used. Every call goes through
 * store(), which tries the load once and then forwards to the module's keyring, or to NoKeyring
 * when there is none.
 */
#include "LazyKeyring.h"

#include "TransportsLoader.h"

namespace kurz {

LazyKeyring::LazyKeyring(const QString& programFile) : m_programFile(programFile) {}

LazyKeyring::~LazyKeyring() = default;

PasswordStore& LazyKeyring::store() {
    if (!m_tried) {
        // Set before the load, so a missing module is tried only once; every later call falls back
        // to NoKeyring without retrying.
        m_tried = true;
        try {
            m_store = LoadTransports(m_programFile).keyring();
        } catch (const ModuleUnavailable&) {
            // No module, no keyring: the settings card says that none answers.
        }
    }
    return m_store ? *m_store : NoKeyring();
}

bool LazyKeyring::available() {
    return store().available();
}

std::optional<QString> LazyKeyring::read(const QString& key) {
    return store().read(key);
}

void LazyKeyring::write(const QString& key, const QString& password) {
    store().write(key, password);
}

void LazyKeyring::remove(const QString& key) {
    store().remove(key);
}

} // namespace kurz
