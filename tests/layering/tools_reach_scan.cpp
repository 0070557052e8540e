// Compiled as the package writer is, this must fail: of the scan, the writer sees only
// where a package's fields lie.
#include "scan/package_layout.h"  // allowed: found
#include "scan/folder_scan.h"  // not allowed: not found
