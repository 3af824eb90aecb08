#include "ui/res_bitmap.h"

// Resources compiled into a static library are registered on first use: nothing else would
// keep their initialiser from being dropped by the linker.
static void InitMainResources() {
  Q_INIT_RESOURCE(main_resources);
  Q_INIT_RESOURCE(ui_glyphs);
}

namespace rudoz {
namespace {
void EnsureResources() {
  static const bool done = (InitMainResources(), true);
  (void)done;
}
}  // namespace

QPixmap LoadResourceBitmap(int id) {
  EnsureResources();
  return QPixmap(QStringLiteral(":/res/bitmap/%1.png").arg(id));
}

QPixmap LoadResourceBitmap(const std::string& name) {
  EnsureResources();
  return QPixmap(QStringLiteral(":/res/bitmap/") + QString::fromStdString(name) + QStringLiteral(".png"));
}

TResBitmap::TResBitmap(QWidget* parent) : QLabel(parent) {}

void TResBitmap::SetResourceId(int id) {
  resourceId_ = id;
  Apply(LoadResourceBitmap(id));
}

void TResBitmap::SetResourceName(const std::string& name) {
  resourceId_ = 0;
  Apply(LoadResourceBitmap(name));
}

void TResBitmap::SetAutoSize(bool on) {
  autoSize_ = on;
  if (autoSize_ && !pixmap().isNull()) resize(pixmap().size());
}

void TResBitmap::Apply(const QPixmap& picture) {
  setPixmap(picture);
  if (autoSize_ && !picture.isNull()) resize(picture.size());
}

}  // namespace rudoz
