#pragma once
// System sounds (MessageBeep): the sound of a message box type, recorded in the platform's
// journal as "MessageBeep <type>" (the type in decimal).
namespace rudoz::platform {

inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;

bool MessageBeep(unsigned type);

}  // namespace rudoz::platform
