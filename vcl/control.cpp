/*
 * Stores a control's geometry and visibility and passes each change to its peer once there is one.
 * Tab order goes through the owning form instead, which sorts all its controls.
 */
#include "vcl/control.h"

#include "vcl/backend.h"
#include "vcl/form.h"

namespace korvane::vcl {

TControl::TControl(TForm* owner) : owner_(owner) {
    owner_->AddControl(this);
}

TControl::~TControl() {
    // Members are destroyed after this body, so the form drops the peer from its tab order while
    // the peer still exists.
    owner_->RemoveControl(this);
}

void TControl::AttachPeer(std::unique_ptr<backend::ControlPeer> peer) {
    peer_ = std::move(peer);
    // Brings the new peer up to date with values set before it existed.
    peer_->SetFont(owner_->Font());
    peer_->SetBounds(left_, top_, width_, height_);
    peer_->SetVisible(visible_);
}

void TControl::SetLeft(int left) { SetBounds(left, top_, width_, height_); }
void TControl::SetTop(int top) { SetBounds(left_, top, width_, height_); }
void TControl::SetWidth(int width) { SetBounds(left_, top_, width, height_); }
void TControl::SetHeight(int height) { SetBounds(left_, top_, width_, height); }

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (peer_) {
        peer_->SetBounds(left_, top_, width_, height_);
    }
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (peer_) {
        peer_->SetVisible(visible_);
    }
}

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
    owner_->ApplyTabOrder();
}

void TControl::ApplyFont(const TFont& font) {
    if (peer_) {
        peer_->SetFont(font);
    }
}

}  // namespace korvane::vcl
