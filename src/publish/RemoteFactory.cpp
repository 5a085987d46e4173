// Placeholder, filled in by the publishing work.
#include "Remote.h"
