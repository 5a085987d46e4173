#pragma once

#include <QDir>
#include <QString>
#include <QWidget>
#include <cstdio>

namespace kurz {

// For the screenshot tools: saves widget as it is painted now to folder/name.png and says on
// standard output where it went, or that it failed.
inline bool SaveWidgetPicture(QWidget* widget, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace kurz
