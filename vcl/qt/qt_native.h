// The Qt backend's own view of the layer: the native widget behind a control or a
// form, and the conversion of the layer's byte texts. For the backend's files and
// for tests that drive the widgets; the layer's public headers never include it.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "vcl/backend.h"
#include "vcl/control.h"
#include "vcl/form.h"

namespace korvane::vcl::qt {

// A control peer that is one widget.
class WidgetPeer {
public:
    virtual ~WidgetPeer() = default;
    virtual QWidget* Widget() const = 0;
};

QWidget* NativeWidget(const TControl& control);
QWidget* NativeWindow(const TForm& form);

// A byte text as the window shows it (UTF-8 when valid, else Windows-1252).
QString ToQString(const std::string& bytes);
QFont ToQFont(const TFont& font);

// Applies the layer's bounds to a widget: a negative width or height shows as 0.
void SetWidgetBounds(QWidget* widget, int left, int top, int width, int height);

}  // namespace korvane::vcl::qt
