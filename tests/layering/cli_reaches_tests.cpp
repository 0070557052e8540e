// Compiled as korvane-scan is, this must fail: the command sees no test code.
#include "cli/options.h"  // allowed: found
#include "tests/test_support.h"  // not allowed: not found
