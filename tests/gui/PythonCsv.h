#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

// The rows of a CSV file as Python's csv module reads them (after taking off a byte-order mark,
// which becomes a first row "<BOM>"), with separator; error says why when there are none.
inline QList<QStringList> PythonCsvRows(const QString& path, char separator, QString& error) {
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "bom = data.startswith(b'\\xef\\xbb\\xbf')\n"
        "text = data[3:].decode('utf-8') if bom else data.decode('utf-8')\n"
        "import io\n"
        "rows = list(csv.reader(io.StringIO(text, newline=''), delimiter=sys.argv[2]))\n"
        "print(json.dumps({'bom': bom, 'rows': rows}))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, path, QString(QLatin1Char(separator))});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QList<QStringList> rows;
    if (read.value("bom").toBool()) {
        rows.append({QStringLiteral("<BOM>")});
    }
    for (const QJsonValue& row : read.value("rows").toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            cells.append(cell.toString());
        }
        rows.append(cells);
    }
    return rows;
}
