// The window layer's base pieces: objects, events, fonts and the controls that sit on
// a form. Nothing here depends on the window system: every control talks to its
// window-system peer (backend.h), which one backend (vcl/qt or vcl/win32) provides.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace korvane::vcl {

class TForm;
namespace backend {
class ControlPeer;
}

// The common base of every object that can send an event.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event handler; `sender` is the object the event happened to.
using TNotifyEvent = std::function<void(TObject* sender)>;

// A font by name and character height. A negative Height is the height of the
// characters in pixels (-11 is 8 points at 96 pixels per inch); a positive one is the
// height of the cell, characters and internal leading together.
struct TFont {
    std::string Name = "Tahoma";
    int Height = -11;
};

// A control on a form: position and size relative to the form's client area, in
// pixels, with no scaling. The values written are the values read back, also when
// negative (the window system then shows the control with no width or height).
class TControl : public TObject {
public:
    ~TControl() override;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // The control's place in the keyboard focus order of its form, from 0; -1 until set.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);

    TForm* Owner() const { return owner_; }
    backend::ControlPeer& Peer() const { return *peer_; }

protected:
    // Registers the control with its form, which owns it from then on and destroys it
    // with itself. The subclass creates its peer and hands it to AttachPeer.
    explicit TControl(TForm* owner);
    void AttachPeer(std::unique_ptr<backend::ControlPeer> peer);

private:
    friend class TForm;
    void ApplyFont(const TFont& font);

    TForm* owner_;
    std::unique_ptr<backend::ControlPeer> peer_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    int tabOrder_ = -1;
};

}  // namespace korvane::vcl
