#pragma once

#include "QrMatrix.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>

class QPainter;

namespace kurz {

// Draws the QR code with its quiet zone into target: a white square with black modules.
void PaintQr(QPainter& painter, const QrMatrix& matrix, const QRectF& target);

// The QR code with its quiet zone as a picture, modulePixels pixels per module.
QImage QrImage(const QrMatrix& matrix, int modulePixels);

// The QR code with its quiet zone as an SVG document for print: one module is one unit of the
// view box, the nominal size is modulePixels per module. title (the short link, which holds a
// code of the table) is written as XML text, escaped, with the characters XML cannot hold
// replaced by U+FFFD; nothing else in the document comes from outside.
QByteArray QrSvg(const QrMatrix& matrix, const QString& title, int modulePixels);

} // namespace kurz
