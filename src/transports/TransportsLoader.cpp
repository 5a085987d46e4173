#include "TransportsLoader.h"

namespace kurz {

// Resolves the exported entry function through LoadModuleEntry and returns the table it points to.
const Transports& LoadTransports(const QString& programFile) {
    const auto entry = LoadModuleEntry<TransportsEntryFunction>(
        programFile, QString::fromLatin1(TransportsModuleName), TransportsEntry,
        QStringLiteral("Verbindungen"));
    return *entry();
}

} // namespace kurz
