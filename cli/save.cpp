#include "cli/save.h"

#include <new>

#include "cli/output.h"
#include "results/list_file.h"

namespace korvane::cli {

bool SaveSummaryList(const std::string& folder, const SummaryList& lines) {
    try {
        SaveList(folder, lines);
        return true;
    } catch (const SaveError& e) {
        if (e.FailedStep == SaveError::Step::Write) {
            // The window's box shows the message alone; here the file and the reason follow.
            Complain(e.Message + ": \"" + e.Path + "\": " + e.Reason);
        } else {
            Complain(e.Message);
        }
    } catch (const std::bad_alloc&) {
        Complain("out of memory");
    }
    return false;
}

}  // namespace korvane::cli
