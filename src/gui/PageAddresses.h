#pragma once

#include <QString>

namespace kurz {

// What the two labels of card 1 open. Both are fixed when the program is built: "Lizenz" the
// licence text installed with the program, "Zur Homepage" the CMake setting KURZ_HOMEPAGE (by
// default the README installed with the program). A path without a scheme is a file below the
// installation prefix, found from the program file, and is opened as a local file.
QString LicencePageAddress(const QString& programFile);
QString HomePageAddress(const QString& programFile);

} // namespace kurz
