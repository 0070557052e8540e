// Compiled as korvane-scan is, this must fail: the command sees no window code.
#include "results/scan_results.h"  // allowed: found
#include "gui/shared/scan_controller.h"  // not allowed: not found
