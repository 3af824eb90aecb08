/*
 * Caches each bitmap by key on first request through LoadResourceBitmap, failed loads included; a
 * numbered glyph's key is its decimal number.
 */
#include "ui/kind_glyphs.h"

#include <QHash>

#include "ui/res_bitmap.h"

namespace rudoz::ui {

namespace {

const QPixmap& Shared(const QString& key) {
  static QHash<QString, QPixmap> cache;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.insert(key, LoadResourceBitmap(key.toStdString()));
  return *it;
}

}  // namespace

const QPixmap& SharedNamedGlyph(const QString& name) { return Shared(name); }
const QPixmap& SharedNumberedGlyph(int id) { return Shared(QString::number(id)); }

}  // namespace rudoz::ui
