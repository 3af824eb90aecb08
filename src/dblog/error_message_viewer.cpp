/*
 * Modal dialog listing translated start-up error titles beside a cause label and an instructions
 * box. SetDefinitions copies the table into FDefinitions and fills the list sorted by title,
 * storing each row's table index in the item's user data. A change of current row calls
 * lbxErrorMessagesClick, which uses that index to show the cause and instructions. FormResize
 * stretches the controls with the window, and ShowErrorMessageViewer builds, fills and runs the
 * dialog.
 */
#include "dblog/error_message_viewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "dblog/text_file.h"
#include "ui/bevel.h"
#include "ui/form_font.h"
#include "ui/kit_settings.h"
#include "ui/qt_text.h"
#include "ui/screen_position.h"

namespace rudoz {

namespace {

// Re-joins the lines with '\n', so each line break SplitTextLines recognises becomes a single
// newline in the text box.
QString Lines(const std::string& text) {
  QString out;
  const TStringList lines = SplitTextLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += QLatin1Char('\n');
    out += ToQString(lines[i]);
  }
  return out;
}

// The list box's fixed item height.
class TItemHeight13 final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Keeps the style's width but fixes every row at 13 pixels; the list also has uniform item sizes
  // set.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
  }
};

}  // namespace

TErrorMessageViewer::TErrorMessageViewer(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("ErrorMessageViewer"));
  setWindowTitle(QStringLiteral("Error Messages Info"));
  setFont(ui::FormFont());
  // The dialog's background is painted white through its palette.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  lbxErrorMessages = new QListWidget(this);
  lbxErrorMessages->setObjectName(QStringLiteral("lbxErrorMessages"));
  // Positions are laid out for the designed 532 x 399 client size; FormResize later stretches the
  // controls from these positions.
  lbxErrorMessages->setGeometry(8, 24, 169, 337);
  lbxErrorMessages->setUniformItemSizes(true);
  lbxErrorMessages->setItemDelegate(new TItemHeight13(lbxErrorMessages));
  lblErrorMessages = new QLabel(QStringLiteral("&Translated Error Messages:"), this);
  lblErrorMessages->setObjectName(QStringLiteral("lblErrorMessages"));
  lblErrorMessages->move(8, 8);
  // The label's mnemonic moves focus to the list through its buddy.
  lblErrorMessages->setBuddy(lbxErrorMessages);
  lblErrorMessages->adjustSize();
  lblCause = new QLabel(QStringLiteral("Cause of the problem:"), this);
  lblCause->setObjectName(QStringLiteral("lblCause"));
  lblCause->move(184, 8);
  lblCause->adjustSize();
  lblCauseDescription = new QLabel(this);
  lblCauseDescription->setObjectName(QStringLiteral("lblCauseDescription"));
  lblCauseDescription->setGeometry(184, 24, 345, 13);
  // The cause stays on one line; FormResize widens it with the window.
  lblCauseDescription->setWordWrap(false);
  lblCauseDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  bvl = new ui::TBevel(this);
  bvl->setObjectName(QStringLiteral("bvl"));
  bvl->setGeometry(184, 40, 345, 10);
  memInstructions = new QPlainTextEdit(this);
  memInstructions->setObjectName(QStringLiteral("memInstructions"));
  memInstructions->setGeometry(184, 64, 345, 297);
  memInstructions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memInstructions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long steps wrap
  lblInstructions = new QLabel(QStringLiteral("&How to fix (instructions):"), this);
  lblInstructions->setObjectName(QStringLiteral("lblInstructions"));
  lblInstructions->move(184, 48);
  lblInstructions->setBuddy(memInstructions);
  lblInstructions->adjustSize();
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setGeometry(456, 368, 75, 25);
  btnClose->setDefault(true);
  // Close ends the dialog with ui::mrOk, which is what exec then returns.
  connect(btnClose, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
  // Tab order runs list, instructions, close button.
  setTabOrder(lbxErrorMessages, memInstructions);
  setTabOrder(memInstructions, btnClose);
  // SetDefinitions blocks this signal while it refills the list, then calls the handler itself.
  connect(lbxErrorMessages, &QListWidget::currentRowChanged, this, [this] { lbxErrorMessagesClick(); });

  // The window is never smaller than its designed size (the frame adds the rest of 540 x 420).
  setMinimumSize(kClientWidth, kClientHeight);
  resize(kClientWidth, kClientHeight);
  // Lays out once for the initial size.
  FormResize();
}

void TErrorMessageViewer::SetDefinitions(std::span<const TTranslatedErrorDefinition> table, int lastIndex) {
  // Copies lastIndex + 1 rows, capped at the table size. For a table of 30 rows, lastIndex 29
  // copies 30, lastIndex 50 still copies 30, and a negative lastIndex copies none.
  const std::size_t count = lastIndex < 0 ? 0 : std::min(table.size(), static_cast<std::size_t>(lastIndex) + 1);
  FDefinitions.assign(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(count));

  // The QSignalBlocker lasts to the end of the function, so neither clear nor setCurrentRow(0)
  // calls the handler during the refill.
  lbxErrorMessages->setUpdatesEnabled(false);
  const QSignalBlocker block(lbxErrorMessages);
  lbxErrorMessages->clear();
  // Sorted alphabetically ignoring letter case; each item carries its entry's index.
  std::vector<int> order(FDefinitions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // stable_sort keeps table order among titles that are equal ignoring case, so "Disk full" and
  // "DISK FULL" stay in table order.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    return ToQString(FDefinitions[a].Title).compare(ToQString(FDefinitions[b].Title), Qt::CaseInsensitive) < 0;
  });
  for (int index : order) {
    auto* item = new QListWidgetItem(ToQString(FDefinitions[index].Title), lbxErrorMessages);
    item->setData(Qt::UserRole, index);
  }
  lbxErrorMessages->setUpdatesEnabled(true);
  // With an empty table no row becomes current, and the handler returns at its null check.
  if (lbxErrorMessages->count() > 0) lbxErrorMessages->setCurrentRow(0);
  // Called directly because selecting row 0 emitted nothing while the blocker was active.
  lbxErrorMessagesClick();
}

void TErrorMessageViewer::lbxErrorMessagesClick() {
  const QListWidgetItem* item = lbxErrorMessages->currentItem();
  if (!item) return;
  const int index = item->data(Qt::UserRole).toInt();
  // The stored index is checked against the copied rows before use.
  if (index < 0 || index >= static_cast<int>(FDefinitions.size())) return;
  lblCauseDescription->setText(ToQString(FDefinitions[index].Cause));
  memInstructions->setPlainText(Lines(FDefinitions[index].Instructions));
}

void TErrorMessageViewer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (RestoreMinimumSize(*this)) return;
  FormResize();
}

// The list and instructions keep a bottom margin of 41 and the controls a right margin of 8. At
// 532 x 399 the list becomes 399 - 24 - 41 = 334 pixels high, and the button moves to (532 - 75 -
// 8, 399 - 33) = (449, 366).
void TErrorMessageViewer::FormResize() {
  const int w = width(), h = height();
  lbxErrorMessages->resize(lbxErrorMessages->width(), h - lbxErrorMessages->y() - 41);
  // The instructions box is resized in two steps; the width step at the end reads the height set
  // here.
  memInstructions->resize(memInstructions->width(), h - memInstructions->y() - 41);
  lblCauseDescription->resize(w - lblCauseDescription->x() - 8, lblCauseDescription->height());
  bvl->resize(w - bvl->x() - 8, bvl->height());
  memInstructions->resize(w - memInstructions->x() - 8, memInstructions->height());
  btnClose->move(w - btnClose->width() - 8, h - 33);
}

void TErrorMessageViewer::keyPressEvent(QKeyEvent* event) {
  // The window has no cancel button: Esc does not close it.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ShowErrorMessageViewer(QWidget* owner) {
  // Without an owner, the active window becomes the dialog's parent.
  TErrorMessageViewer viewer(owner ? owner : QApplication::activeWindow());
  // A last index of kTranslatedErrorCount - 1 lists every entry the table holds, up to that count.
  viewer.SetDefinitions(TranslatedErrors(), kTranslatedErrorCount - 1);
  viewer.exec();
}

// Centres only on shows the program requests, not on spontaneous shows from the window system.
void TErrorMessageViewer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) CenterOnScreen(*this);
}

}  // namespace rudoz
