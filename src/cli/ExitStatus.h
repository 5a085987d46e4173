#pragma once

#include <exception>

namespace kurz {

// The exit status of kurz-cli.
enum ExitStatus : int {
    Done = 0,
    // Nothing was changed because kurz refused: bad input or settings, a server it does not
    // trust (or whose key changed), a file it must not use, a taken or unknown code, a table it
    // cannot read, a failed step of "check"; and a change that is up but whose short link the
    // resolver does not answer as it should.
    Refused = 1,
    // The work failed on the way: connection, transfer, the server, the keyring, a local file.
    Failed = 2,
    // Stopped with Ctrl+C (or SIGTERM): 128 + SIGINT, as the shell reports an interrupted program.
    Interrupted = 130,
};

// The exit status for a failure of a command; refused says that the work met a refusal on the way
// that the failure's type no longer shows (a trust question answered no, a changed host key, an
// unsafe trust file, each wrapped by the step that met it).
ExitStatus ExitStatusOf(std::exception_ptr failure, bool refused);

} // namespace kurz
