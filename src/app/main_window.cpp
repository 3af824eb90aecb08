/*
 * Builds the fixed-size main window from the shared layout tables and serves as the view the
 * verification pass writes to: status texts, colours and visibility go to named labels and
 * buttons. The constructor creates the parts in a set order, because the database area's status
 * lines need pnlDBInfo and WireButtons needs every button. The first pass starts from a posted
 * event after the first show. Passes never nest: a click during a pass only asks for one more pass
 * afterwards. Every button handler and the pass run inside Guarded, which turns exceptions into
 * error boxes.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstddef>
#include <utility>

#include "app/application.h"
#include "app/fix_actions.h"
#include "app/main_window_layout.h"
#include "app/startup_check.h"
#include "connect/enter_company_name.h"
#include "dblog/database_actions.h"
#include "dblog/error_message_viewer.h"
#include "probes/computer_check.h"
#include "ui/form_font.h"
#include "ui/qt_text.h"
#include "ui/res_bitmap.h"
#include "ui/screen_position.h"
#include "ui/shell_browse_for_folder.h"
#include "ui/wrap_button.h"

namespace rudoz {

namespace {

// The bottom buttons' distance from the bottom edge, taken from their design top of 394, lets
// resizeEvent keep them there after CollapseDatabaseArea shrinks the window.
constexpr int kBottomButtonsFromBottom = kMainClientHeight - 394;
// The offset of WM_STARTVERIFY above 0x400 is added to QEvent::User, which gives the private event
// type that event() takes as the signal to start the pass.
const QEvent::Type kStartVerifyEvent = static_cast<QEvent::Type>(QEvent::User + (WM_STARTVERIFY - 0x400));

using ui::FormFont;

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, const TControlPlace& place, bool bold) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(FormFont(bold));
  // Plain text, so that a '<' in a caption or status value is shown as typed rather than read as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  // A positive width gives a fixed box with wrapping; a width of zero or less only positions the
  // label and sizes it to its text.
  if (place.width > 0) {
    // A fixed box: the text wraps within it.
    label->setGeometry(place.left, place.top, place.width, place.height);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  } else {
    label->move(place.left, place.top);
    label->adjustSize();
  }
  return label;
}

template <class Button>
Button* MakeButton(QWidget* parent, const char* name, const char* caption, const TControlPlace& place) {
  auto* button = new Button(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place.left, place.top, place.width, place.height);
  return button;
}

template <class Button>
Button* MakePassButton(QWidget* parent, TPassControl control) {
  // The name, caption and place come from the pass button layout table, so the window and the
  // console report list the same buttons.
  const TPassButtonLayout& b = PassButtonLayout(control);
  return MakeButton<Button>(parent, b.name, b.caption, b.place);
}

}  // namespace

// The flags give a title bar with a system menu and close button only, and the fixed size prevents
// resizing; the white palette with auto-fill paints the whole client area white.
TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      boxes_(this) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Connection Test"));
  setFixedSize(kMainClientWidth, kMainClientHeight);
  setFont(FormFont(false));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  // Every line keeps the normal text colour until the pass gives it another.
  statusColors_.fill(clWindowText);

  // This order matters: the database area's lines are created inside pnlDBInfo, WireButtons needs
  // every button to exist, and FormCreate may write to the status labels or show a box.
  CreateHeader();
  CreateStatusLines(false);
  CreateFixButtons();
  CreateDatabaseArea();
  CreateBottomButtons();
  CreateComputerBrowser();
  WireButtons();
  FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::CreateHeader() {
  HdrPanel = new QFrame(this);
  HdrPanel->setObjectName(QStringLiteral("HdrPanel"));
  HdrPanel->setGeometry(0, 0, kMainClientWidth, 49);
  HdrPanel->setFrameShape(QFrame::NoFrame);
  HdrCaption = new QLabel(QStringLiteral("   RUDOZ Connection Test for v8"), HdrPanel);
  HdrCaption->setObjectName(QStringLiteral("HdrCaption"));
  HdrCaption->setFont(FormFont(true));
  HdrCaption->setTextFormat(Qt::PlainText);
  HdrCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  HdrCaption->setGeometry(0, 0, kMainClientWidth, 49);
  ResBitmap1 = new TResBitmap(HdrPanel);
  ResBitmap1->setObjectName(QStringLiteral("ResBitmap1"));
  ResBitmap1->SetResourceId(20206);
  // The image is aligned to the right edge by its own width, read after its resource is set.
  ResBitmap1->move(kMainClientWidth - ResBitmap1->width(), 0);
  // A one-pixel silver rule along the header's bottom row, drawn by filling the frame's
  // background.
  Shape2 = new QFrame(HdrPanel);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  Shape2->setGeometry(0, 48, kMainClientWidth, 1);
  Shape2->setAutoFillBackground(true);
  QPalette silver = Shape2->palette();
  silver.setColor(QPalette::Window, ToQColor(clSilver));
  Shape2->setPalette(silver);
}

// The status lines of the window itself, or those of the database area, as the layout lists
// them; each caption label, then its value label.
void TfrmMain::CreateStatusLines(bool inDatabaseArea) {
  // The window's named members for each line's caption and value labels.
  static constexpr std::array<std::pair<QLabel * TfrmMain::*, QLabel * TfrmMain::*>, kStatusLineCount> kMembers{{
      {&TfrmMain::lblv4Instaltype, &TfrmMain::lblv4InstaltypeInfo},
      {&TfrmMain::lblRUDOZServiceStatus, &TfrmMain::lblRUDOZServiceStatusInfo},
      {&TfrmMain::lblTCPIP, &TfrmMain::lblTCPIPInfo},
      {&TfrmMain::lblWinFireWall, &TfrmMain::lblWinFireWallInfo},
      {&TfrmMain::lblOtherFirewall, &TfrmMain::lblOtherFirewallInfo},
      {&TfrmMain::lblFileName, &TfrmMain::lblFileNameInfo},
      {&TfrmMain::lblLastStartUpDate, &TfrmMain::lblLastStartUpDateInfo},
      {&TfrmMain::lblStartupStatus, &TfrmMain::lblStartupStatusInfo},
  }};
  // Each call creates only the lines whose layout matches inDatabaseArea, so it is called twice;
  // the second call needs pnlDBInfo to exist.
  QWidget* parent = inDatabaseArea ? pnlDBInfo : this;
  for (const TStatusLineLayout& l : kStatusLineLayouts) {
    if (l.inDatabaseArea != inDatabaseArea) continue;
    const auto i = static_cast<std::size_t>(l.line);
    // The member pointers store each new label in the window's named fields by the line's enum
    // value, so kMembers must list the lines in TStatusLine order.
    this->*kMembers[i].first = MakeLabel(parent, l.captionName, l.caption, l.captionPlace, l.captionBold);
    QLabel* value = MakeLabel(parent, l.valueName, l.valueName, l.valuePlace, false);  // placeholder: its name
    this->*kMembers[i].second = value;
    statusLabels_[i] = value;
  }
}

void TfrmMain::CreateFixButtons() {
  btnRemoveFiltering = MakePassButton<QPushButton>(this, TPassControl::RemoveFiltering);
  // Both fix buttons start hidden, which is the design-time state the console report also models.
  btnRemoveFiltering->hide();
  btnOpenPorts = MakePassButton<ui::TWrapButton>(this, TPassControl::OpenPorts);
  btnOpenPorts->hide();
}

void TfrmMain::CreateDatabaseArea() {
  pnlDBInfo = new QWidget(this);
  pnlDBInfo->setObjectName(QStringLiteral("pnlDBInfo"));
  // The area spans y 223 to 392, ending just above the bottom buttons at 394.
  pnlDBInfo->setGeometry(8, 223, 521, 169);
  Bevel1 = new QFrame(pnlDBInfo);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(0, 0, 521, 9);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setLineWidth(1);
  // The platform's top-edge bevel sits on the frame's first pixel rows, not centred.
  Bevel1->setContentsMargins(0, 0, 0, 7);
  lblDBInfo = MakeLabel(pnlDBInfo, "lblDBInfo", "RUDOZ Database Info:", {8, 12}, true);
  // Creates the database area's own status lines inside pnlDBInfo.
  CreateStatusLines(true);
  lblFileNameInfo->setAutoFillBackground(true);  // opaque
  btnViewDatabaseLog = MakePassButton<QPushButton>(pnlDBInfo, TPassControl::ViewDatabaseLog);
  btnInstructions = MakePassButton<QPushButton>(pnlDBInfo, TPassControl::Instructions);
  btnLookupErrorMessages = MakePassButton<QPushButton>(pnlDBInfo, TPassControl::LookupErrorMessages);
}

void TfrmMain::CreateBottomButtons() {
  // Placed at the design top of 394; resizeEvent moves them whenever the window's height changes.
  btnPingComputers =
      MakeButton<QPushButton>(this, "btnPingComputers", "&Ping Computers on Network...", {8, 394, 185, 25});
  btnTestConnect = MakeButton<QPushButton>(this, "btnTestConnect", "&Test Connect...", {198, 394, 121, 25});
  btnReverify = MakeButton<QPushButton>(this, "btnReverify", "V&erify Again", {357, 394, 91, 25});
  btnClose = MakeButton<QPushButton>(this, "btnClose", "&Close", {454, 394, 75, 25});
}

void TfrmMain::CreateComputerBrowser() {
  Browse = new ui::TShellBrowseForFolder(this);
  Browse->setObjectName(QStringLiteral("Browse"));
  Browse->Caption = "Browse for Computers";
  Browse->FoldersTreeTitle = "Available network resources:";
  Browse->Flags = {ui::shbfReturnOnlyFSDirs, ui::shbfNewDialogStyle, ui::shbfNoNewFolderButton,
                   ui::shbfBrowseForComputer};
  Browse->RootFolder = ui::shfNetwork;
}

// Tab order as the window's resource gives it, Enter on each button, and each button's click
// to its handler.
void TfrmMain::WireButtons() {
  // The list order is also the tab order, and a button missing here would get no click handler and
  // no Enter key.
  const std::pair<QPushButton*, void (TfrmMain::*)()> buttons[] = {
      {btnRemoveFiltering, &TfrmMain::btnRemoveFilteringClick},
      {btnOpenPorts, &TfrmMain::btnOpenPortsClick},
      {btnViewDatabaseLog, &TfrmMain::btnViewDatabaseLogClick},
      {btnInstructions, &TfrmMain::btnInstructionsClick},
      {btnLookupErrorMessages, &TfrmMain::btnLookupErrorMessagesClick},
      {btnPingComputers, &TfrmMain::btnPingComputersClick},
      {btnTestConnect, &TfrmMain::btnTestConnectClick},
      {btnReverify, &TfrmMain::btnReverifyClick},
      {btnClose, &TfrmMain::btnCloseClick},
  };
  QPushButton* previous = nullptr;
  for (const auto& [button, handler] : buttons) {
    // Each button is chained after the one before it, so the tab order follows the list.
    if (previous) QWidget::setTabOrder(previous, button);
    previous = button;
    // Enter presses the focused button, as on the platform's windows (Space does anyway).
    button->setAutoDefault(true);
    // Errors are caught here, before they could unwind through the window system's frames,
    // and go to the application's top-level handler.
    connect(button, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  }
}

void TfrmMain::FitLabel(QLabel* label) {
  // Fixed-size labels keep their box; the others size themselves to their text.
  if (label->wordWrap()) return;
  label->adjustSize();
}

void TfrmMain::FormCreate() {
  // Inside the installation directory the window starts with its results cleared; otherwise it
  // shows the notice and asks to close.
  if (ProgramIsInInstallationDirectory()) {
    ClearResults();
    return;
  }
  closingAtStart_ = true;
  boxes_.Show(mtInformation, kNotInInstallationDirectory, TMsgButtons::OK);
  // Queued rather than called directly, so the close runs from the event loop and not inside the
  // constructor.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Posted rather than run directly, so the pass starts from the event loop after showEvent has
// returned.
void TfrmMain::FormShow() { QCoreApplication::postEvent(this, new QEvent(kStartVerifyEvent)); }

void TfrmMain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only the first show centres the window and starts a pass, and a window closing at start never
  // starts one.
  if (shownOnce_ || closingAtStart_) return;
  shownOnce_ = true;
  CenterOnScreen(*this);
  FormShow();
}

bool TfrmMain::event(QEvent* e) {
  if (e->type() == kStartVerifyEvent) {
    // Guarded, so that an exception from the pass becomes an error box instead of leaving through
    // event().
    Guarded([this] { RunVerificationPass(); });
    return true;
  }
  return QWidget::event(e);
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The bottom buttons are anchored to the bottom edge.
  const int top = height() - kBottomButtonsFromBottom;
  // Only the vertical position changes: with a collapsed height h, each button keeps its x and
  // moves to h minus (kMainClientHeight - 394).
  for (QPushButton* b : {btnPingComputers, btnTestConnect, btnReverify, btnClose}) b->move(b->x(), top);
}

void TfrmMain::SetStatusText(TStatusLine line, const std::string& text) {
  QLabel* label = StatusLabel(line);
  label->setText(ToQString(text));
  // Value labels without wrapping grow to fit the new text; wrapping ones keep their fixed box.
  FitLabel(label);
}

void TfrmMain::SetStatusColor(TStatusLine line, TColor color) {
  // The colour is stored by line in statusColors_ as well as applied to the label's palette.
  statusColors_[static_cast<int>(line)] = color;
  QLabel* label = StatusLabel(line);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, ToQColor(color));
  label->setPalette(pal);
}

static QWidget* ControlWidget(const TfrmMain& w, TPassControl control) {
  switch (control) {
    case TPassControl::ServiceStatusCaption:
      return w.lblRUDOZServiceStatus;
    case TPassControl::ServiceStatusInfo:
      return w.lblRUDOZServiceStatusInfo;
    case TPassControl::RemoveFiltering:
      return w.btnRemoveFiltering;
    case TPassControl::OpenPorts:
      return w.btnOpenPorts;
    case TPassControl::DBInfoPanel:
      return w.pnlDBInfo;
    case TPassControl::ViewDatabaseLog:
      return w.btnViewDatabaseLog;
    case TPassControl::Instructions:
      return w.btnInstructions;
    case TPassControl::LookupErrorMessages:
      return w.btnLookupErrorMessages;
  }
  return nullptr;
}

void TfrmMain::SetControlVisible(TPassControl control, bool visible) {
  ControlWidget(*this, control)->setVisible(visible);
}

// A button inside a hidden pnlDBInfo still counts as visible here; the console report matches this
// by checking DBInfoPanel separately.
bool TfrmMain::IsControlVisible(TPassControl control) const {
  // The control's own Visible flag, whether or not its parent is shown.
  return !ControlWidget(*this, control)->isHidden();
}

// The collapsed height is the last window-level line's top plus 13, plus one button height and a
// 12-pixel margin; with 25-pixel buttons that is y + 50, and resizeEvent moves the bottom buttons
// into that space.
void TfrmMain::CollapseDatabaseArea() { setFixedSize(width(), lblOtherFirewall->y() + 13 + btnClose->height() + 12); }

void TfrmMain::RestoreDatabaseArea() { setFixedSize(width(), kMainClientHeight); }

// Lets the window paint and handle clicks while the pass runs, which is why RunVerificationPass
// has to guard against re-entry.
void TfrmMain::Pump() { QCoreApplication::processEvents(); }

// Qt keeps override cursors on a stack, so each BeginBusyCursor needs a matching RestoreCursor.
void TfrmMain::BeginBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

void TfrmMain::RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }

// Only std::exception is caught here; any other exception goes on to the caller.
void TfrmMain::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    TApplication::ShowException(e.what());
  }
}

void TfrmMain::ClearResults() { rudoz::ClearResults(*this); }

void TfrmMain::RunVerificationPass() {
  // The pass lets the window handle clicks while it runs; "V&erify Again" pressed meanwhile
  // asks for one more pass once this one is over instead of starting a pass inside a pass.
  if (passRunning_) {
    rerunRequested_ = true;
    return;
  }
  // Running sets passRunning_ for the whole loop and clears it on every exit, an exception from
  // the pass included, so a later click can start a new pass.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(passRunning_);
  // A "V&erify Again" click during a pass only sets rerunRequested_, so three clicks during one
  // pass still give just one more pass.
  do {
    rerunRequested_ = false;
    rudoz::RunVerificationPass(*this, results_);
  } while (rerunRequested_);
}

// Goes through the same re-entry check as the first pass, so it never starts a pass inside another
// one.
void TfrmMain::btnReverifyClick() { RunVerificationPass(); }

void TfrmMain::btnCloseClick() { close(); }

void TfrmMain::btnRemoveFilteringClick() { RemoveFilteringAction(boxes_); }

void TfrmMain::btnOpenPortsClick() { AddFirewallExceptionsAction(boxes_); }

void TfrmMain::btnPingComputersClick() {
  // Nothing happens when the browse dialog is cancelled; otherwise the chosen computer is checked
  // and the result shown as information or error.
  if (!Browse->Execute()) return;
  const TComputerCheckResult check = CheckNetworkComputer(Browse->Directory());
  boxes_.Show(check.Accessible ? mtInformation : mtError, check.Message, TMsgButtons::OK);
}

// Test-connect arrives with the connection to the company database.
void TfrmMain::btnTestConnectClick() {
  // The dialog receives the company data name from the most recent pass and reports through a
  // callback that shows an error or information box.
  connect::ShowTestConnectDialog(
      results_.FCompanyDataName,
      [this](bool error, const std::string& text) {
        boxes_.Show(error ? mtError : mtInformation, text, TMsgButtons::OK);
      },
      this);
}

// Uses the log path that the most recent pass left in results_.
void TfrmMain::btnViewDatabaseLogClick() { ViewDatabaseLog(results_.FLastLogPath, this); }

void TfrmMain::btnInstructionsClick() { ShowFixInstructions(results_.FStartupError, this); }

void TfrmMain::btnLookupErrorMessagesClick() { ShowErrorMessageViewer(this); }

}  // namespace rudoz
