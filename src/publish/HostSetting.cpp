// Placeholder, filled in by the publishing work.
#include "HostSetting.h"
