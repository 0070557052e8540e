// korvane: the window. Started from the folder that holds the packages; takes no
// options.
#include "app/unit2.h"
#include "platform/errors.h"

int main() {
    using korvane::vcl::Application;
    try {
        Application.Initialize();
        Application.SetTitle("KRV04");
        Application.CreateForm(korvane::Form2);
        Application.Run();
    } catch (const korvane::Exception& error) {
        Application.ShowException(error);
    } catch (...) {
        // Anything that is no Exception is shown as an Exception with an empty message.
        try {
            throw korvane::Exception("");
        } catch (const korvane::Exception& error) {
            Application.ShowException(error);
        }
    }
    return 0;
}
