#include "cli/save.h"

#include <new>

#include "cli/output.h"
#include "platform/errors.h"
#include "results/list_file.h"

namespace korvane::cli {

bool SaveFileTold(const std::function<void()>& save, const std::string& path) {
    try {
        save();
        return true;
    } catch (const SaveError& e) {
        if (e.FailedStep == SaveError::Step::Write) {
            // The window's box shows the message alone; here the file and the reason follow.
            Complain(e.Message + ": \"" + e.Path + "\": " + e.Reason);
        } else {
            Complain(e.Message);  // "Cannot create file "PATH". REASON"
        }
    } catch (const Exception& e) {
        Complain("cannot write \"" + path + "\": " + e.Message);
    } catch (const std::bad_alloc&) {
        Complain("out of memory writing \"" + path + "\"");
    }
    return false;
}

bool SaveSummaryList(const std::string& folder, const SummaryList& lines) {
    return SaveFileTold([&] { SaveList(folder, lines); }, folder + kListFileName);
}

}  // namespace korvane::cli
