#pragma once

#include "KurzError.h"

#include <QString>
#include <vector>

namespace kurz {

// A text too long for a QR code; the message is German.
class QrTooLongError : public KurzError {
    using KurzError::KurzError;
};

// The modules of a QR code: size × size, row by row, true for a dark module. The quiet zone
// around the code is not part of the matrix; whoever draws it leaves QuietZone modules free on
// every side.
struct QrMatrix {
    static constexpr int QuietZone = 4;

    int size = 0;
    std::vector<bool> dark;

    bool isDark(int column, int row) const {
        return dark[static_cast<std::size_t>(row) * size + column];
    }
};

// The QR code of text (as UTF-8) with error correction level M, in the smallest version that
// holds it. Throws QrTooLongError when no version holds it.
QrMatrix EncodeQr(const QString& text);

} // namespace kurz
