#include "ui/kind_glyphs.h"

#include <QHash>

// The glyph resources live in this static library; register them before the first look-up
// (a static library's automatic registration can be dropped by the linker).
static void InitKitGlyphResources() { Q_INIT_RESOURCE(ui_glyphs); }

namespace rudoz::ui {

namespace {

const QPixmap& Shared(const QString& key) {
  static QHash<QString, QPixmap> cache;
  static const bool registered = (InitKitGlyphResources(), true);
  (void)registered;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.insert(key, QPixmap(QStringLiteral(":/res/bitmap/%1.png").arg(key)));
  return *it;
}

}  // namespace

const QPixmap& SharedNamedGlyph(const QString& name) { return Shared(name); }
const QPixmap& SharedNumberedGlyph(int id) { return Shared(QString::number(id)); }

}  // namespace rudoz::ui
