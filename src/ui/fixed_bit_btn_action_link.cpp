/*
 * Bridges a TFixedBitBtn and a QAction. The link object is a child of the button, so it is
 * destroyed with it. Action changes are copied onto the button, button clicks trigger the action,
 * and a TAction's image changes cause a repaint. When the action is a TAction whose image index is
 * valid in its image list, ImageGlyph renders that one image as a masked bitmap.
 */
#include "ui/fixed_bit_btn_action_link.h"

#include <QPainter>

#include "ui/fixed_bit_btn.h"

namespace rudoz::ui {

// An index outside 0..Count()-1 draws nothing and returns false, so callers can tell a missing
// image from a drawn one.
bool TImageList::Draw(QPainter& painter, int x, int y, int index) const {
  if (index < 0 || index >= images_.size()) return false;
  painter.drawPixmap(x, y, images_[index]);
  return true;
}

// Both setters emit ImageChanged even when the value is unchanged; a linked button repaints on
// each call.
void TAction::SetImages(TImageList* images) {
  images_ = images;
  emit ImageChanged();
}

void TAction::SetImageIndex(int index) {
  imageIndex_ = index;
  emit ImageChanged();
}

TFixedBitBtnActionLink::TFixedBitBtnActionLink(TFixedBitBtn* client, QAction* action)
    : QObject(client), client_(client), action_(action) {
  // QAction::changed covers text, enabled, visible and tooltip changes, so each such change is
  // copied onto the button again.
  connect(action, &QAction::changed, this, &TFixedBitBtnActionLink::AssignClient);
  connect(client, &TFixedBitBtn::OnClick, action, [this] {
    // The action is held by a QPointer, so a click after the action is deleted triggers nothing.
    if (action_) action_->trigger();
  });
  if (auto* a = qobject_cast<TAction*>(action))
    connect(a, &TAction::ImageChanged, this, &TFixedBitBtnActionLink::SetImageIndex);
  // Copies the action's state once straight away, so the button matches it before any change
  // signal arrives.
  AssignClient();
}

void TFixedBitBtnActionLink::AssignClient() {
  if (!action_) return;
  client_->setText(action_->text());
  client_->setEnabled(action_->isEnabled());
  // Only a child widget follows the action's visibility; calling setVisible on a button without a
  // parent would open it as a window of its own.
  if (client_->parentWidget()) client_->setVisible(action_->isVisible());
  client_->setToolTip(action_->toolTip());
  SetImageIndex();
}

// Only a repaint: the image is not copied here but fetched again when the button draws.
void TFixedBitBtnActionLink::SetImageIndex() { client_->update(); }

bool TFixedBitBtnActionLink::IsImageIndexLinked() const {
  auto* a = qobject_cast<TAction*>(action_.data());
  return a && a->Images() && a->ImageIndex() >= 0 && a->ImageIndex() < a->Images()->Count();
}

QPixmap TFixedBitBtnActionLink::ImageGlyph() const {
  if (!IsImageIndexLinked()) return {};
  auto* a = qobject_cast<TAction*>(action_.data());
  // The bitmap is filled with fuchsia, the image is drawn over it, and every pixel still fuchsia
  // is then masked out. Image pixels that are exactly fuchsia become transparent as well.
  const QColor fuchsia(255, 0, 255);
  QPixmap bitmap(a->Images()->ImageSize());
  bitmap.fill(fuchsia);
  {
    QPainter painter(&bitmap);
    a->Images()->Draw(painter, 0, 0, a->ImageIndex());
  }
  bitmap.setMask(bitmap.createMaskFromColor(fuchsia, Qt::MaskInColor));
  return bitmap;
}

}  // namespace rudoz::ui
