#pragma once
// What the QPainter drawing needs from the process before the first paint: a GUI application object (created on
// the offscreen platform when none exists and no display is set, so tools and tests draw without a display) and
// the bundled music font registered with the font database.

#include <filesystem>

namespace corv {

// Creates the process's GUI application object when there is none yet; safe to call more than once.
void EnsureGuiRuntime();

// Registers the music font file (data/fonts/bravura/Bravura.otf of the program's data folder) so that device
// contexts find it by face name. Returns false when the file is missing or is not a font; start-up then warns and
// carries on, as the score still opens with wrong symbols.
bool LoadMusicFont(const std::filesystem::path& fontFile);

}  // namespace corv
