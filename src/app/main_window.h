#pragma once
// The connection test's one window: a header, one status line per probe, the fix buttons, the
// database area and the action buttons along the bottom.
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>

#include "app/pass_view.h"
#include "app/qt_message_boxes.h"
#include "app/verification_pass.h"
#include "ui/wrap_button.h"

namespace rudoz {

class TResBitmap;
namespace ui {
class TShellBrowseForFolder;
}

// The private message that starts the pass once the window is on screen (WM_USER + 1).
inline constexpr int WM_STARTVERIFY = 0x401;

class TfrmMain : public QWidget, public IPassView {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // IPassView
  void SetStatusText(TStatusLine line, const std::string& text) override;
  void SetStatusColor(TStatusLine line, TColor color) override;
  void SetControlVisible(TPassControl control, bool visible) override;
  bool IsControlVisible(TPassControl control) const override;
  void CollapseDatabaseArea() override;
  void RestoreDatabaseArea() override;
  void Pump() override;
  void BeginBusyCursor() override;
  void RestoreCursor() override;
  IMessageBoxes& Boxes() override { return boxes_; }

  void ClearResults();
  void RunVerificationPass();
  const TPassResults& Results() const { return results_; }
  bool ClosingAtStart() const { return closingAtStart_; }

  QLabel* StatusLabel(TStatusLine line) const { return statusLabels_[static_cast<int>(line)]; }
  TColor StatusColor(TStatusLine line) const { return statusColors_[static_cast<int>(line)]; }

  // Controls, named as the window's resource names them.
  QFrame* HdrPanel;
  QLabel* HdrCaption;
  QFrame* Shape2;
  TResBitmap* ResBitmap1;
  QLabel* lblv4Instaltype;
  QLabel* lblv4InstaltypeInfo;
  QLabel* lblRUDOZServiceStatus;
  QLabel* lblRUDOZServiceStatusInfo;
  QLabel* lblTCPIP;
  QLabel* lblTCPIPInfo;
  QLabel* lblWinFireWall;
  QLabel* lblWinFireWallInfo;
  QLabel* lblOtherFirewall;
  QLabel* lblOtherFirewallInfo;
  QPushButton* btnRemoveFiltering;
  ui::TWrapButton* btnOpenPorts;
  QWidget* pnlDBInfo;
  QFrame* Bevel1;
  QLabel* lblDBInfo;
  QLabel* lblFileName;
  QLabel* lblFileNameInfo;
  QLabel* lblLastStartUpDate;
  QLabel* lblLastStartUpDateInfo;
  QLabel* lblStartupStatus;
  QLabel* lblStartupStatusInfo;
  QPushButton* btnViewDatabaseLog;
  QPushButton* btnInstructions;
  QPushButton* btnLookupErrorMessages;
  QPushButton* btnPingComputers;
  QPushButton* btnTestConnect;
  QPushButton* btnReverify;
  QPushButton* btnClose;
  ui::TShellBrowseForFolder* Browse;

 public slots:
  void btnReverifyClick();
  void btnCloseClick();
  void btnRemoveFilteringClick();
  void btnOpenPortsClick();
  void btnPingComputersClick();
  void btnTestConnectClick();
  void btnViewDatabaseLogClick();
  void btnInstructionsClick();
  void btnLookupErrorMessagesClick();

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Runs an event handler; an error it raises is shown by the application's top-level handler.
  void Guarded(const std::function<void()>& handler);
  // The constructor's steps, top to bottom of the window.
  void CreateHeader();
  void CreateStatusLines(bool inDatabaseArea);
  void CreateFixButtons();
  void CreateDatabaseArea();
  void CreateBottomButtons();
  void CreateComputerBrowser();
  void WireButtons();

  void FormCreate();
  void FormShow();
  void FitLabel(QLabel* label);

  std::array<QLabel*, kStatusLineCount> statusLabels_{};  // the value label of each status line
  std::array<TColor, kStatusLineCount> statusColors_{};
  TQtMessageBoxes boxes_;
  TPassResults results_;
  bool shownOnce_ = false;
  bool passRunning_ = false;
  bool rerunRequested_ = false;
  bool closingAtStart_ = false;
};

}  // namespace rudoz
