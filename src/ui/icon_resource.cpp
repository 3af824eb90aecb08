/*
 * Finds the module's icon group, picks the entry whose width is closest to the asked size, and
 * wraps that one image in a small ICO file in memory. Qt's ico reader decodes it, and the result
 * is scaled when it is not square at the asked size. Any failed step gives a null image.
 */
#include "ui/icon_resource.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace rudoz::ui {
namespace {

std::uint32_t U16(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

}  // namespace

QImage LoadIconResource(void* module, int id, int size) {
  platform::LONG error = 0;
  auto group = platform::Modules().FindResource(module, RT_GROUP_ICON, id, error);
  // The group header holds reserved, type (1 for icons) and count. Each 14-byte entry has the
  // width at byte 0 and the image resource id at byte 12.
  if (!group || group->size() < 6 || U16(*group, 2) != 1) return {};
  const std::size_t count = U16(*group, 4);
  // The entry closest to the size (0 in the directory means 256).
  std::size_t best = count;
  int bestDistance = 0;
  // The bound stops reading at an overstated count. Strict < keeps the first of equal distances:
  // widths 16, 32 and 0 for size 32 give 16, 0 and 224, so entry 1 wins.
  for (std::size_t i = 0; i < count && 6 + 14 * (i + 1) <= group->size(); ++i) {
    const int width = static_cast<unsigned char>((*group)[6 + 14 * i]);
    const int distance = std::abs((width == 0 ? 256 : width) - size);
    if (best == count || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best == count) return {};
  const std::size_t entry = 6 + 14 * best;
  auto image = platform::Modules().FindResource(module, RT_ICON, static_cast<int>(U16(*group, entry + 12)), error);
  if (!image || image->empty()) return {};
  // An icon file of that one image: ICONDIR, ICONDIRENTRY (the group entry with an offset), data.
  std::string ico(6 + 16, '\0');
  ico[2] = 1;
  ico[4] = 1;
  ico.replace(6, 12, group->substr(entry, 12));
  const std::uint32_t length = static_cast<std::uint32_t>(image->size());
  // Puts the image length over the copied size, and sets the data offset to 22 (6 + 16), right
  // after the one entry.
  for (int b = 0; b < 4; ++b) {
    ico[6 + 8 + b] = static_cast<char>((length >> (8 * b)) & 0xFF);
    ico[6 + 12 + b] = static_cast<char>((22u >> (8 * b)) & 0xFF);
  }
  ico.append(image->data(), image->size());
  QByteArray bytes(ico.data(), static_cast<qsizetype>(ico.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "ico");
  QImage decoded = reader.read();
  if (decoded.isNull()) return {};
  if (decoded.width() != size || decoded.height() != size)
    decoded = decoded.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return decoded;
}

}  // namespace rudoz::ui
