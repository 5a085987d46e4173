#include "QrMatrix.h"

#include <memory>
#include <qrencode.h>

namespace kurz {

QrMatrix EncodeQr(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets libqrencode choose the smallest version; mode and case sensitivity let it
    // use its compact modes for the parts of the text that fit them.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code) {
        throw QrTooLongError(QStringLiteral("Der Link ist zu lang für einen QR-Code."));
    }
    QrMatrix matrix;
    matrix.size = code->width;
    matrix.dark.resize(static_cast<std::size_t>(code->width) * code->width);
    for (std::size_t i = 0; i < matrix.dark.size(); ++i) {
        // The lowest bit of each byte is the module's colour; the others say what it belongs to.
        matrix.dark[i] = (code->data[i] & 1) != 0;
    }
    return matrix;
}

} // namespace kurz
