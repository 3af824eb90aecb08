/*
 * Loads PNG pictures from the embedded Qt resources by number or name, and shows one in a label
 * that can size itself to it. Every public loader builds a base path under ":/res/bitmap/" and
 * passes it to LoadScaled with a scale. LoadScaled registers the resources once and reads the
 * plain picture. When the scale exceeds 1 and an "@2x" file exists, it rescales that art to the
 * design size times the scale.
 */
#include "ui/res_bitmap.h"

#include <QGuiApplication>

// Resources compiled into a static library are registered on first use: nothing else would
// keep their initialiser from being dropped by the linker.
static void InitMainResources() {
  Q_INIT_RESOURCE(main_resources);
  Q_INIT_RESOURCE(ui_glyphs);
}

namespace rudoz {
namespace {
void EnsureResources() {
  // A function-local static runs InitMainResources once, on the first load, and C++ guarantees
  // that initialisation is thread-safe.
  static const bool done = (InitMainResources(), true);
  (void)done;
}

// Without a QApplication instance the scale is 1, so only the plain picture is used.
double ApplicationScale() { return qApp ? qApp->devicePixelRatio() : 1.0; }

QPixmap LoadScaled(const QString& base, double scale) {
  EnsureResources();
  QPixmap picture(base + QStringLiteral(".png"));
  if (picture.isNull() || scale <= 1.0) return picture;
  const QPixmap large(base + QStringLiteral("@2x.png"));
  if (large.isNull()) return picture;  // drawn enlarged
  const int w = picture.width(), h = picture.height();
  QSize target(qRound(w * scale), qRound(h * scale));
  // A strip of square images stays a strip of whole square images.
  if (h > 0 && w % h == 0) target.setWidth(w / h * target.height());
  // When the 2x art already has the target size it is used as is, with no smoothing pass.
  QPixmap out = large.size() == target ? large : large.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Qt then draws the pixmap at about its design size instead of scale times larger.
  out.setDevicePixelRatio(scale);
  return out;
}

QString NumberedBase(int id) { return QStringLiteral(":/res/bitmap/%1").arg(id); }
QString NamedBase(const std::string& name) { return QStringLiteral(":/res/bitmap/") + QString::fromStdString(name); }

}  // namespace

QPixmap LoadResourceBitmap(int id) { return LoadScaled(NumberedBase(id), ApplicationScale()); }
QPixmap LoadResourceBitmap(const std::string& name) { return LoadScaled(NamedBase(name), ApplicationScale()); }
QPixmap LoadResourceBitmap(int id, double scale) { return LoadScaled(NumberedBase(id), scale); }
QPixmap LoadResourceBitmap(const std::string& name, double scale) { return LoadScaled(NamedBase(name), scale); }

TResBitmap::TResBitmap(QWidget* parent) : QLabel(parent) {}

void TResBitmap::SetResourceId(int id) {
  resourceId_ = id;
  Apply(LoadResourceBitmap(id));
}

void TResBitmap::SetResourceName(const std::string& name) {
  // A picture loaded by name has no number, so ResourceId reads 0 afterwards.
  resourceId_ = 0;
  Apply(LoadResourceBitmap(name));
}

void TResBitmap::SetAutoSize(bool on) {
  autoSize_ = on;
  // The device-independent size gives the control roughly the design size, not the pixel count of
  // a scaled picture.
  if (autoSize_ && !pixmap().isNull()) resize(pixmap().deviceIndependentSize().toSize());
}

void TResBitmap::Apply(const QPixmap& picture) {
  setPixmap(picture);
  // A null picture empties the label but leaves its size unchanged.
  if (autoSize_ && !picture.isNull()) resize(picture.deviceIndependentSize().toSize());
}

}  // namespace rudoz
