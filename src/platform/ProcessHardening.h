#pragma once

namespace kurz {

// Forbids core dumps of this process and other users' debuggers attaching to it, so that the
// password in its memory does not end up in a core file (Linux: PR_SET_DUMPABLE 0). Called once
// at the start of the program; does nothing where the system has no such switch. True when the
// process is no longer dumpable.
bool ForbidCoreDumps();

} // namespace kurz
