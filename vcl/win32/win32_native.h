// The Win32 backend's own view of the layer: the window behind a peer, the shared
// fonts and the guard that keeps exceptions inside a window procedure. For the
// backend's files only; the layer's public headers never include it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/errors.h"
#include "vcl/backend.h"
#include "vcl/control.h"

namespace korvane::vcl::win32 {

inline constexpr const char* kFormClass = "KorvaneForm";
inline constexpr const char* kGridClass = "KorvaneGrid";
// The icon resource of the program (app/win32/korvane.rc).
inline constexpr int kIconResource = 1;

// A peer that is one window.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual HWND Handle() const = 0;
};

HWND ParentHandle(backend::FormPeer& parent);

// The GDI font for a layer font, made once and kept for the life of the program.
HFONT FontFor(const TFont& font);

// Passes the exception being handled to Application.HandleException. Called from the
// catch (...) of every window procedure, so no exception reaches the system.
void ReportException() noexcept;

// Registers the backend's window classes (once).
void RegisterWindowClasses();

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GridWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Bounds as the window shows them: a negative width or height becomes 0.
void MoveChild(HWND window, int left, int top, int width, int height);

}  // namespace korvane::vcl::win32
