// Placeholder, filled in by the publishing work.
#include "RemoteTable.h"
