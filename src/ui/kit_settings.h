#pragma once
// Process-wide facts the product's controls consult: whether the system draws new-style
// (themed) controls, the help topics of windows, the 3-D look of windowed controls and a form's
// pending modal result.
#include <QString>
#include <functional>

class QWidget;

namespace rudoz::ui {

// Whether the system uses new-style controls (themes). On by default.
bool UsesNewStyleControls();
void SetUsesNewStyleControls(bool on);

// A window's help context (0: none) and the handler that opens a help topic.
void SetHelpContext(QWidget* widget, int context);
int HelpContext(const QWidget* widget);
void SetHelpHandler(std::function<void(int context)> handler);
// Opens the topic of the first help context on the widget or its parents; false when none has one.
bool ShowHelpForWidget(const QWidget* widget);

// The 3-D look of a windowed control.
void SetCtl3D(QWidget* widget, bool on);
bool Ctl3D(const QWidget* widget);

// The modal result a button has given its form. A click on a button with a modal result sets
// it before the button's click handlers run; a handler that sets it back to 0 keeps the form
// open.
void SetFormModalResult(QWidget* form, int result);
int FormModalResult(const QWidget* form);

// Modal results.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
};

}  // namespace rudoz::ui
