#pragma once
// The fonts the product's windows ask for ("MS Sans Serif", "Tahoma"), taken from Debian's
// fonts-wine package, whose folder fontconfig does not scan.
namespace rudoz {

// Registers the fonts with the application once; safe to call again. Returns false when the
// font files are missing (the windows then fall back to the desktop's sans-serif font).
bool InstallProductFonts();

}  // namespace rudoz
