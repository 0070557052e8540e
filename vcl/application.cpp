#include "vcl/application.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "vcl/backend.h"
#include "vcl/form.h"

namespace korvane::vcl {

TApplication Application;

TApplication::TApplication() = default;

TApplication::~TApplication() {
    if (peer_) {
        // Neither Run nor ShutDown ended it. This late in the program's exit the window
        // system's own globals may already be gone, so nothing of it is torn down now:
        // the operating system takes the windows with the process.
        [[maybe_unused]] backend::ApplicationPeer* leftToTheSystem = peer_.release();
        forms_.clear();
        return;
    }
    DestroyForms();
}

void TApplication::DestroyForms() {
    // Forms remove themselves from forms_ as they go.
    while (!forms_.empty()) {
        delete forms_.back();
    }
}

void TApplication::Initialize() {
    if (!peer_) {
        peer_ = backend::CreateApplicationPeer(*this);
    }
}

void TApplication::Run() {
    if (mainForm_ == nullptr) {
        return;
    }
    peer_->Run(*mainForm_);
    ShutDown();
}

void TApplication::ShutDown() {
    // The forms go first, then the window system they rely on.
    DestroyForms();
    peer_.reset();
}

void TApplication::HandleException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // Ends an operation quietly.
    } catch (const Exception& exception) {
        ShowException(exception);
    } catch (...) {
        ShowErrorBox(GenericErrorText(std::current_exception()));
    }
}

void TApplication::ShowException(const Exception& error) {
    ShowErrorBox(ErrorBoxText(error.Message));
}

void TApplication::ShowErrorBox(const std::string& text) {
    if (peer_) {
        peer_->ShowErrorBox(title_, text);
    } else {
        // No window system (Initialize failed or was never called): say it on stderr.
        if (title_.empty()) {
            std::fprintf(stderr, "%s\n", text.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
        }
    }
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) noexcept {
    if (!handler) {
        return;
    }
    try {
        handler(sender);
    } catch (...) {
        try {
            HandleException(std::current_exception());
        } catch (...) {
            // The report itself failed (out of memory, say); the program goes on.
        }
    }
}

std::string TApplication::ExeName() const {
    return platform::ExecutablePath();
}

void TApplication::AddForm(TForm* form) {
    forms_.push_back(form);
    if (mainForm_ == nullptr) {
        mainForm_ = form;
    }
}

void TApplication::RemoveForm(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (mainForm_ == form) {
        mainForm_ = nullptr;
    }
}

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
        return message + ".";
    }
    return message;
}

std::string GenericErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return ErrorBoxText(std::string("Unexpected error: ") + exception.what());
    } catch (...) {
        return "Unexpected error of an unknown kind.";
    }
}

}  // namespace korvane::vcl
