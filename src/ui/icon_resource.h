#pragma once
// Icons of loaded modules (LoadImage with IMAGE_ICON): the icon group resource names its images
// (RT_ICON), the one closest to the asked size is decoded (PNG or device-independent bitmap).
#include <QImage>

namespace rudoz::ui {

inline constexpr int RT_ICON = 3;
inline constexpr int RT_GROUP_ICON = 14;

// The icon group `id` of the module at `size` x `size` pixels; a null image on any failure.
QImage LoadIconResource(void* module, int id, int size);

}  // namespace rudoz::ui
