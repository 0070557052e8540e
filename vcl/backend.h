// The contract between the window layer and one window system. The layer's classes
// keep their own state (geometry, captions, settings) and call their peer to show it;
// a backend (vcl/qt/*.cpp or vcl/win32/*.cpp, chosen in CMake) implements the peers
// and the factory functions below. Peers call back into the layer for events
// (TButton::Click, TForm::Resize), which run the handlers through
// Application.Dispatch, so no exception ever reaches the window system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "results/result_table.h"
#include "vcl/control.h"
#include "vcl/form.h"
#include "vcl/string_grid.h"

namespace korvane::vcl {

class TApplication;
class TButton;
class TMemo;

namespace backend {

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    // Values as set on the control, possibly negative; the peer shows a negative
    // width or height as 0.
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetFont(const TFont& font) = 0;
};

class ButtonPeer : public ControlPeer {
public:
    virtual void SetCaption(const std::string& caption) = 0;
};

class GridPeer : public ControlPeer {
public:
    virtual void SetDefaultColWidth(int width) = 0;
    virtual void SetDefaultRowHeight(int height) = 0;
    virtual int ColWidth(int column) const = 0;
    virtual void SetColWidth(int column, int width) = 0;
    virtual void SetOptions(TGridOptions options) = 0;
    virtual void SetScrollBars(TScrollStyle style) = 0;
    // The table's RowCount changed: show rows [oldCount, newCount) or drop
    // [newCount, oldCount). The table already holds the new count and the cells.
    virtual void RowCountChanged(int oldCount, int newCount) = 0;
    // A cell of a shown row changed.
    virtual void CellChanged(int column, int row) = 0;
};

class FormPeer {
public:
    virtual ~FormPeer() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void SetFont(const TFont& font) = 0;
    // The keyboard focus order: the controls' peers in tab order.
    virtual void SetTabOrder(const std::vector<ControlPeer*>& order) = 0;
    // Shows the window; the first time it is placed as `position` says (with
    // `left`, `top` for poDesigned).
    virtual void Show(TWindowState state, TPosition position, int left, int top) = 0;
    virtual void SetWindowState(TWindowState state) = 0;
    virtual bool Visible() const = 0;
    virtual void Close() = 0;
};

class ApplicationPeer {
public:
    virtual ~ApplicationPeer() = default;
    // Dispatches messages until the main form's window is closed.
    virtual void Run(TForm& mainForm) = 0;
    // A modal error box: caption, the stop icon, one OK button. Returns when closed.
    virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
};

// Sets up the window system. Raises Exception when it cannot (no display).
std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication& application);
std::unique_ptr<FormPeer> CreateFormPeer(TForm& form);
std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton& button, FormPeer& parent);
std::unique_ptr<GridPeer> CreateGridPeer(TStringGrid& grid, FormPeer& parent);
// The memo is never shown: its peer holds a hidden native control at most.
std::unique_ptr<ControlPeer> CreateMemoPeer(TMemo& memo, FormPeer& parent);

}  // namespace backend
}  // namespace korvane::vcl
