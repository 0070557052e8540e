// The application object: sets up the window system, owns the forms, runs the message
// loop and reports the exceptions that escape event handlers.
#pragma once

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "vcl/control.h"

namespace korvane::vcl {

class TForm;
namespace backend {
class ApplicationPeer;
}

class TApplication : public TObject {
public:
    TApplication();
    ~TApplication() override;

    // Sets up the window system. Raises Exception when there is no display to show
    // windows on. Calling it again does nothing.
    void Initialize();
    bool Initialized() const { return peer_ != nullptr; }

    // The application title: the caption of the error boxes. It never changes the
    // caption of a form.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // Allocates a form of class T, stores it in `reference`, then runs its constructor
    // with this application as owner, so `reference` is already set while the
    // constructor runs. When the constructor raises, `reference` is set back to null
    // and the exception passes on. The first form created becomes the main form.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the main form in its WindowState and dispatches messages until the main
    // form is closed. Then, as the program ends, ShutDown.
    void Run();
    // Destroys every form (setting no reference to null) and shuts the window system
    // down. Run does it when its loop ends; a program that never calls Run (a test)
    // calls it before main returns, since the window system cannot be torn down during
    // the program's exit. Initialize may be called again afterwards.
    void ShutDown();

    // Reports an exception that escaped an event handler: an EAbort is dropped, any
    // other Exception goes to ShowException, anything else gets a generic error box.
    void HandleException(std::exception_ptr error);
    // The error box: the application title as caption, the stop icon, one OK button,
    // modal; the text is ErrorBoxText(error.Message). Returns when the user closes it.
    void ShowException(const Exception& error);

    // Runs an event handler; whatever it raises goes to HandleException, never to the
    // caller. Every event of the layer goes through here.
    void Dispatch(const TNotifyEvent& handler, TObject* sender) noexcept;

    // The full path of the executable file.
    std::string ExeName() const;

    TForm* MainForm() const { return mainForm_; }
    backend::ApplicationPeer* Peer() const { return peer_.get(); }

private:
    friend class TForm;
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    void DestroyForms();
    // Shows an error box with `text` exactly as given.
    void ShowErrorBox(const std::string& text);

    std::unique_ptr<backend::ApplicationPeer> peer_;
    std::string title_;
    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
};

// The one application object.
extern TApplication Application;

// The text of an error box for `message`: a "." is appended when the message is not
// empty and its last byte sorts after "." (bytes compared unsigned).
std::string ErrorBoxText(const std::string& message);
// The text of the error box for an exception that is no Exception.
std::string GenericErrorText(std::exception_ptr error);

template <class T>
void TApplication::CreateForm(T*& reference) {
    void* storage = ::operator new(sizeof(T));
    reference = static_cast<T*>(storage);
    try {
        ::new (storage) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        throw;
    }
}

}  // namespace korvane::vcl
