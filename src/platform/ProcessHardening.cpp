/*
 * Clears Linux's dumpable flag and reads it back to confirm; elsewhere returns false.
 */
#include "ProcessHardening.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace kurz {

bool ForbidCoreDumps() {
#ifdef __linux__
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
    return false;
#endif
}

} // namespace kurz
