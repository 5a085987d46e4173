#include "QrPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QXmlStreamWriter>

namespace kurz {

namespace {

int withQuietZone(const QrMatrix& matrix) {
    return matrix.size + 2 * QrMatrix::QuietZone;
}

// One run of dark modules in a row, in module units with the quiet zone.
struct DarkRun {
    int column;
    int row;
    int length;
};

// Each run of dark modules in a row as one rectangle, so a vector picture has no seams between
// neighbours.
std::vector<DarkRun> darkRuns(const QrMatrix& matrix) {
    std::vector<DarkRun> runs;
    const int offset = QrMatrix::QuietZone;
    for (int row = 0; row < matrix.size; ++row) {
        int column = 0;
        while (column < matrix.size) {
            if (!matrix.isDark(column, row)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < matrix.size && matrix.isDark(column, row)) {
                ++column;
            }
            runs.push_back({start + offset, row + offset, column - start});
        }
    }
    return runs;
}

// The dark modules as one path, in module units with the quiet zone.
QPainterPath darkModules(const QrMatrix& matrix) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const DarkRun& run : darkRuns(matrix)) {
        path.addRect(run.column, run.row, run.length, 1);
    }
    return path;
}

// The dark modules as SVG path data.
QString svgPathData(const QrMatrix& matrix) {
    QString data;
    for (const DarkRun& run : darkRuns(matrix)) {
        data += QStringLiteral("M%1,%2h%3v1h-%3z").arg(run.column).arg(run.row).arg(run.length);
    }
    return data;
}

// text with every character that XML 1.0 cannot hold (control characters other than tab, LF
// and CR, U+FFFE, U+FFFF, unpaired surrogates) replaced by U+FFFD; markup characters are the
// XML writer's to escape.
QString xmlText(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
            continue;
        }
        const char16_t unit = c.unicode();
        const bool allowed = (unit >= 0x20 || unit == u'\t' || unit == u'\n' || unit == u'\r') &&
                             !c.isSurrogate() && unit != 0xFFFE && unit != 0xFFFF;
        clean += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    return clean;
}

} // namespace

void PaintQr(QPainter& painter, const QrMatrix& matrix, const QRectF& target) {
    const int modules = withQuietZone(matrix);
    painter.save();
    painter.fillRect(target, Qt::white);
    painter.translate(target.topLeft());
    painter.scale(target.width() / modules, target.height() / modules);
    painter.setPen(Qt::NoPen);
    painter.fillPath(darkModules(matrix), Qt::black);
    painter.restore();
}

QImage QrImage(const QrMatrix& matrix, int modulePixels) {
    const int side = withQuietZone(matrix) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintQr(painter, matrix, QRectF(0, 0, side, side));
    return image;
}

QByteArray QrSvg(const QrMatrix& matrix, const QString& title, int modulePixels) {
    const QString modules = QString::number(withQuietZone(matrix));
    const QString side = QString::number(withQuietZone(matrix) * modulePixels);
    QByteArray svg;
    QXmlStreamWriter xml(&svg);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("width"), side);
    xml.writeAttribute(QStringLiteral("height"), side);
    xml.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 ") + modules + QLatin1Char(' ') + modules);
    xml.writeTextElement(QStringLiteral("title"), xmlText(title));
    xml.writeEmptyElement(QStringLiteral("rect"));
    xml.writeAttribute(QStringLiteral("width"), modules);
    xml.writeAttribute(QStringLiteral("height"), modules);
    xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("#ffffff"));
    xml.writeEmptyElement(QStringLiteral("path"));
    xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("#000000"));
    xml.writeAttribute(QStringLiteral("d"), svgPathData(matrix));
    xml.writeEndElement();
    xml.writeEndDocument();
    return svg;
}

} // namespace kurz
