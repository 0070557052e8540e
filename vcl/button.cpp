/*
 * Creates the button's peer, passes captions on to it and routes a press to OnClick.
 */
#include "vcl/button.h"

#include "vcl/application.h"
#include "vcl/backend.h"

namespace korvane::vcl {

TButton::TButton(TForm* owner) : TControl(owner) {
    std::unique_ptr<backend::ButtonPeer> peer = backend::CreateButtonPeer(*this, owner->Peer());
    // AttachPeer takes ownership, so this typed pointer must be read first.
    buttonPeer_ = peer.get();
    AttachPeer(std::move(peer));
}

void TButton::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    buttonPeer_->SetCaption(caption_);
}

void TButton::Click() {
    Application.Dispatch(OnClick, this);
}

}  // namespace korvane::vcl
