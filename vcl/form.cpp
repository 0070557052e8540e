/*
 * Keeps a form's settings and its list of controls, and drives the window through the form's peer.
 * Controls register and unregister themselves here; the form passes its font to them and rebuilds
 * the focus order when one is removed or renumbered.
 */
#include "vcl/form.h"

#include <algorithm>

#include "platform/errors.h"
#include "vcl/application.h"
#include "vcl/backend.h"

namespace korvane::vcl {

TForm::TForm(TApplication* owner) : owner_(owner) {
    if (!owner_->Initialized()) {
        throw Exception("The application must be initialized before a form is created");
    }
    peer_ = backend::CreateFormPeer(*this);
    peer_->SetFont(font_);
    // Registered last: if creating the peer throws, the destructor never runs, and the application
    // would keep a dangling pointer.
    owner_->AddForm(this);
}

TForm::~TForm() {
    // Must happen while peer_ and controls_ are alive, since each control's destructor calls
    // RemoveControl, which uses both.
    DestroyControls();
    owner_->RemoveForm(this);
}

void TForm::DestroyControls() {
    // Controls remove themselves from controls_ as they go.
    while (!controls_.empty()) {
        delete controls_.back();
    }
}

void TForm::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    peer_->SetCaption(caption_);
}

int TForm::ClientWidth() const { return peer_->ClientWidth(); }
int TForm::ClientHeight() const { return peer_->ClientHeight(); }
void TForm::SetClientWidth(int width) { peer_->SetClientSize(width, ClientHeight()); }
void TForm::SetClientHeight(int height) { peer_->SetClientSize(ClientWidth(), height); }

void TForm::SetLeft(int left) { left_ = left; }
void TForm::SetTop(int top) { top_ = top; }

void TForm::SetWindowState(TWindowState state) {
    windowState_ = state;
    // A window not yet visible gets the stored state from Show.
    if (peer_->Visible()) {
        peer_->SetWindowState(state);
    }
}

void TForm::SetFont(const TFont& font) {
    font_ = font;
    peer_->SetFont(font_);
    for (TControl* control : controls_) {
        control->ApplyFont(font_);
    }
}

void TForm::Resize() {
    owner_->Dispatch(OnResize, this);
}

void TForm::Show() {
    peer_->Show(windowState_, position_, left_, top_);
}

bool TForm::Visible() const { return peer_->Visible(); }

void TForm::Close() { peer_->Close(); }

void TForm::AddControl(TControl* control) {
    controls_.push_back(control);
}

void TForm::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    ApplyTabOrder();
}

void TForm::ApplyTabOrder() {
    std::vector<TControl*> ordered;
    for (TControl* control : controls_) {
        // Skips controls without a tab order (-1) and those still under construction, which have
        // no peer yet.
        if (control->TabOrder() >= 0 && control->peer_) {
            ordered.push_back(control);
        }
    }
    // Equal orders keep creation order: controls A, B, C with orders 1, 0, 1 come out as B, A, C.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::vector<backend::ControlPeer*> peers;
    for (TControl* control : ordered) {
        peers.push_back(control->peer_.get());
    }
    peer_->SetTabOrder(peers);
}

}  // namespace korvane::vcl
