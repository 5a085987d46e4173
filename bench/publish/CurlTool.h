#pragma once

#include <QByteArray>
#include <QStringList>

namespace bench {

// Runs the curl command-line tool with the given arguments; config goes to its standard input
// (read with "-K -"), so that the password stays off the command line. False, with curl's error
// text on stderr, when it fails.
bool RunCurlTool(const QStringList& arguments, const QByteArray& config);

} // namespace bench
