// A push button with a caption; OnClick fires when it is pressed with the mouse or the
// keyboard.
#pragma once

#include <string>

#include "vcl/control.h"

namespace korvane::vcl {

namespace backend {
class ButtonPeer;
}

class TButton : public TControl {
public:
    explicit TButton(TForm* owner);

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    TNotifyEvent OnClick;

    // Runs OnClick as the press of the button does: an exception that escapes the
    // handler goes to Application.HandleException and never to the caller.
    // The peer calls this when the user presses the button.
    void Click();

private:
    backend::ButtonPeer* buttonPeer_;
    std::string caption_;
};

}  // namespace korvane::vcl
