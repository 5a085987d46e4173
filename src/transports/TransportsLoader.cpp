#include "TransportsLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace kurz {

QStringList TransportsModulePlaces(const QString& programFile) {
    const QDir programFolder = QFileInfo(programFile).absoluteDir();
    const QString name = QString::fromLatin1(TransportsModuleName);
    return {
        QDir::cleanPath(programFolder.filePath(QStringLiteral(KURZ_MODULE_FROM_PROGRAM)) +
                        QLatin1Char('/') + name),
        programFolder.filePath(name),
    };
}

const Transports& LoadTransports(const QString& programFile) {
    const QStringList places = TransportsModulePlaces(programFile);
    QString reason;
    for (const QString& place : places) {
        if (!QFileInfo::exists(place)) {
            continue;
        }
        // Local: the module's symbols never stand in for the program's own.
        void* module = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reason = QString::fromLocal8Bit(dlerror());
            break;
        }
        const auto entry =
            reinterpret_cast<TransportsEntryFunction>(dlsym(module, TransportsEntry));
        if (entry == nullptr) {
            reason = QString::fromLocal8Bit(dlerror());
            break;
        }
        return *entry();
    }
    QString text = QStringLiteral("kurz ist unvollständig installiert: der Programmteil für "
                                  "Verbindungen fehlt (gesucht: %1).")
                       .arg(places.join(QStringLiteral(", ")));
    if (!reason.isEmpty()) {
        text = QStringLiteral("kurz ist unvollständig installiert: der Programmteil für "
                              "Verbindungen kann nicht geladen werden. %1")
                   .arg(reason);
    }
    throw TransportsUnavailable(text);
}

} // namespace kurz
