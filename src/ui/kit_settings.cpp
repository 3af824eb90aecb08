/*
 * Keeps the new-style switch and the help callback in file-level state, and stores per-widget
 * facts (help context, 3-D look, modal result) as dynamic Qt properties on the widget itself.
 */
#include "ui/kit_settings.h"

#include <QVariant>
#include <QWidget>

namespace rudoz::ui {

namespace {
bool g_newStyle = true;
std::function<void(int)>& HelpHandler() {
  static std::function<void(int)> handler;
  return handler;
}
constexpr const char* kHelpContext = "rudozHelpContext";
constexpr const char* kCtl3D = "rudozCtl3D";
constexpr const char* kModalResult = "rudozModalResult";
}  // namespace

bool UsesNewStyleControls() { return g_newStyle; }
void SetUsesNewStyleControls(bool on) { g_newStyle = on; }

void SetHelpContext(QWidget* widget, int context) {
  if (widget) widget->setProperty(kHelpContext, context);
}
int HelpContext(const QWidget* widget) { return widget ? widget->property(kHelpContext).toInt() : 0; }
void SetHelpHandler(std::function<void(int)> handler) { HelpHandler() = std::move(handler); }

// Walks up the parent chain. The first nonzero context ends the search and counts as found, even
// when no handler is set.
bool ShowHelpForWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (const int context = HelpContext(w); context != 0) {
      if (HelpHandler()) HelpHandler()(context);
      return true;
    }
  }
  return false;
}

void SetCtl3D(QWidget* widget, bool on) {
  if (!widget) return;
  widget->setProperty(kCtl3D, on);
  widget->update();
}
// A null widget, or one whose property was never set, reports the 3-D look as on.
bool Ctl3D(const QWidget* widget) {
  if (!widget) return true;
  const QVariant v = widget->property(kCtl3D);
  return v.isValid() ? v.toBool() : true;
}

void SetFormModalResult(QWidget* form, int result) {
  if (form) form->setProperty(kModalResult, result);
}
int FormModalResult(const QWidget* form) { return form ? form->property(kModalResult).toInt() : 0; }

}  // namespace rudoz::ui
