#pragma once

#include "TextLineList.h"

#include <QString>

namespace kurz {

// The unscrambled lines of kurz.ini: lines 0..3 are login name, password, host, base address.
// Throws OpenError or DecodingError.
TextLineList LoadSettings(const QString& path);

// Writes the four settings scrambled, with noise and the warning line. Throws CreateError, and
// InvalidSettingError (file untouched) for a setting the file cannot keep.
void SaveSettings(const QString& path, const QString& login, const QString& password,
                  const QString& host, const QString& baseAddress);

// Writes the empty file: the three bytes EF BB BF. Throws CreateError.
void SaveEmptySettings(const QString& path);

} // namespace kurz
