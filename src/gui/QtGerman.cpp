/*
 * Installs Qt's German qtbase translation into the application, either at once or deferred until
 * the event loop runs.
 */
#include "QtGerman.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

namespace kurz {

bool LoadQtGerman(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void LoadQtGermanOnceRunning(QCoreApplication& app) {
    // A zero-delay timer fires once the event loop runs; the success flag is discarded.
    QTimer::singleShot(0, &app, [&app] { LoadQtGerman(app); });
}

} // namespace kurz
