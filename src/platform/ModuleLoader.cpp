/*
 * Finds a program module at each of two places in turn and opens it with dlopen. It returns one
 * exported symbol, and turns every failure into a German ModuleUnavailable message.
 */
#include "ModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace kurz {

QStringList ModulePlaces(const QString& programFile, const QString& moduleName) {
    const QDir programFolder = QFileInfo(programFile).absoluteDir();
    // cleanPath folds any "." or ".." parts that the relative prefix path brings in, so the place
    // shown in a message is a plain path.
    return {
        QDir::cleanPath(programFolder.filePath(QStringLiteral(KURZ_MODULE_FROM_PROGRAM)) +
                        QLatin1Char('/') + moduleName),
        programFolder.filePath(moduleName),
    };
}

void* LoadModuleEntry(const QString& programFile, const QString& moduleName,
                      const char* entrySymbol, const QString& part) {
    const QStringList places = ModulePlaces(programFile, moduleName);
    QString reason;
    for (const QString& place : places) {
        // A missing file only moves on to the next place and leaves reason empty.
        if (!QFileInfo::exists(place)) {
            continue;
        }
        // Local: the module's symbols never stand in for the program's own.
        void* module = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL);
        // A file that exists but cannot be loaded, or lacks the symbol, ends the search at once,
        // so a broken module at the first place is not passed over for the second.
        if (module == nullptr) {
            reason = QString::fromLocal8Bit(dlerror());
            break;
        }
        void* entry = dlsym(module, entrySymbol);
        if (entry == nullptr) {
            reason = QString::fromLocal8Bit(dlerror());
            break;
        }
        return entry;
    }
    // An empty reason means no place held a file, so the message lists the places searched;
    // otherwise it carries dlerror's text.
    if (reason.isEmpty()) {
        throw ModuleUnavailable(QStringLiteral("kurz ist unvollständig installiert: der "
                                               "Programmteil für %1 fehlt (gesucht: %2).")
                                    .arg(part, places.join(QStringLiteral(", "))));
    }
    throw ModuleUnavailable(QStringLiteral("kurz ist unvollständig installiert: der Programmteil "
                                           "für %1 kann nicht geladen werden. %2")
                                .arg(part, reason));
}

} // namespace kurz
