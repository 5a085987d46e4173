/*
 * Renders a QR matrix, surrounded by its quiet zone, into a painter, a raster image or an SVG.
 * darkModules builds one path in module units. PaintQr fills the target white and scales that path
 * so that matrix and quiet zone exactly fill the target. QrImage and QrSvg both draw through
 * PaintQr.
 */
#include "QrPicture.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

namespace kurz {

namespace {

int withQuietZone(const QrMatrix& matrix) {
    // A 21-module matrix with a quiet zone of 4 gives 29.
    return matrix.size + 2 * QrMatrix::QuietZone;
}

// The dark modules as one path, in module units with the quiet zone: each run of dark modules
// in a row is one rectangle, so a vector picture has no seams between neighbours.
QPainterPath darkModules(const QrMatrix& matrix) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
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
            // The run covers columns start to column-1 and is one module high, shifted by the
            // quiet zone.
            path.addRect(start + offset, row + offset, column - start, 1);
        }
    }
    return path;
}

} // namespace

void PaintQr(QPainter& painter, const QrMatrix& matrix, const QRectF& target) {
    const int modules = withQuietZone(matrix);
    painter.save();
    painter.fillRect(target, Qt::white);
    painter.translate(target.topLeft());
    // After scaling, one unit is one module, and a non-square target stretches the modules.
    painter.scale(target.width() / modules, target.height() / modules);
    painter.setPen(Qt::NoPen);
    painter.fillPath(darkModules(matrix), Qt::black);
    painter.restore();
}

QImage QrImage(const QrMatrix& matrix, int modulePixels) {
    // With 29 modules and modulePixels 4, the image is 116 pixels square.
    const int side = withQuietZone(matrix) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintQr(painter, matrix, QRectF(0, 0, side, side));
    return image;
}

QByteArray QrSvg(const QrMatrix& matrix, const QString& title, int modulePixels) {
    const int modules = withQuietZone(matrix);
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setTitle(title);
    generator.setSize(QSize(modules * modulePixels, modules * modulePixels));
    // The view box is in module units while the size is in pixels, so the SVG scales cleanly.
    generator.setViewBox(QRect(0, 0, modules, modules));
    {
        QPainter painter(&generator);
        PaintQr(painter, matrix, QRectF(0, 0, modules, modules));
    }
    return buffer.data();
}

} // namespace kurz
