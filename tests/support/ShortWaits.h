#pragma once

#include "Remote.h"

namespace kurz::test {

// The program's RemoteOptions with the waits of a test: the FTP data connection's (listenMs)
// and a reply's (replyMs) as the test needs them, so that a server that never answers costs
// seconds, not the program's minutes. The other waits keep the program's values.
inline RemoteOptions ShortWaits(int listenMs, int replyMs) {
    RemoteOptions options;
    options.listenMs = listenMs;
    options.replyMs = replyMs;
    return options;
}

// Every wait 5 s (a reply, the data connection, a connect, a stalled transfer, a web request),
// for tests against real servers that answer at once.
inline RemoteOptions ShortWaits() {
    RemoteOptions options = ShortWaits(5000, 5000);
    options.connectMs = 5000;
    options.stallMs = 5000;
    options.webTimeoutMs = 5000;
    return options;
}

} // namespace kurz::test
