// A top-level window with a client area on which its controls sit. The form owns its
// controls and destroys them with itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/control.h"

namespace korvane::vcl {

class TApplication;
namespace backend {
class FormPeer;
}

// Where the window goes when it is first shown.
enum class TPosition {
    poDesigned,       // at Left, Top
    poDesktopCenter,  // its outer rectangle centred on the desktop (all monitors),
                      // a negative coordinate becoming 0
};

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public TObject {
public:
    // The application owns the form from then on (see TApplication::CreateForm).
    explicit TForm(TApplication* owner);
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    // The current size of the client area, read from the window.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    // The outer position the window is given when Position is poDesigned.
    int Left() const { return left_; }
    int Top() const { return top_; }
    void SetLeft(int left);
    void SetTop(int top);

    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);

    // The form's font; every control takes it.
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);

    // Fires after the client area's size has changed, also when the window is first
    // shown. An exception that escapes the handler goes to Application.HandleException.
    TNotifyEvent OnResize;
    // The peer calls this after each change of the client size.
    void Resize();

    // Shows the window in its WindowState (placed as Position says the first time).
    void Show();
    bool Visible() const;
    // Closes the window; closing the main form ends Application.Run.
    void Close();

    TApplication* Owner() const { return owner_; }
    // The controls in the order they were created.
    const std::vector<TControl*>& Controls() const { return controls_; }
    backend::FormPeer& Peer() const { return *peer_; }

protected:
    // Destroys the controls now rather than at the end of ~TForm; a subclass whose
    // members the controls refer to calls it from its own destructor.
    void DestroyControls();

private:
    friend class TControl;
    void AddControl(TControl* control);
    void RemoveControl(TControl* control);
    void ApplyTabOrder();

    TApplication* owner_;
    std::unique_ptr<backend::FormPeer> peer_;
    std::vector<TControl*> controls_;
    std::string caption_;
    int left_ = 0;
    int top_ = 0;
    TPosition position_ = TPosition::poDesigned;
    TWindowState windowState_ = TWindowState::wsNormal;
    TFont font_;
};

}  // namespace korvane::vcl
