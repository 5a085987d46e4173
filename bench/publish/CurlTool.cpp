/*
 * Runs the curl command-line tool for the publish bench, passing it a config through standard
 * input.
 */
#include "CurlTool.h"

#include <QProcess>

#include <cstdio>

namespace bench {

bool RunCurlTool(const QStringList& arguments, const QByteArray& config) {
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "-K -" makes curl read its config from standard input, so whatever the config holds stays
    // off the command line.
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("--fail"),
                                                   QStringLiteral("-K"), QStringLiteral("-")} +
                                           arguments);
    curl.write(config);
    // Closing standard input ends the config; otherwise curl would wait for more until the 60 s
    // timeout.
    curl.closeWriteChannel();
    if (!curl.waitForFinished(60000) || curl.exitStatus() != QProcess::NormalExit ||
        curl.exitCode() != 0) {
        std::fprintf(stderr, "curl %s: failed (%s)\n", qPrintable(arguments.join(u' ')),
                     qPrintable(curl.errorString()));
        return false;
    }
    return true;
}

} // namespace bench
