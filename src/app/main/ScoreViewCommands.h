#pragma once
// The score window's File commands that export a score: Save as .WAV renders the score through the MIDI-to-WAVE
// converter. The application handles them in CCorvanelle4AppSaveWave.cpp.

#include <functional>
#include <string>

class QMenu;

namespace corv {

class CCommandRouter;

constexpr int kCmdSaveAsWave = 34112;
// File > Save as PDF (CCorvanelle4AppScorePdf.cpp); the page-image windows answer the same command themselves.
constexpr int kCmdSaveScoreAsPdf = 34106;

// The File menu's item, and the Edit menu's Edit Mode submenu.
void AddScoreViewFileItems(CCommandRouter& router, QMenu& file);
void AddEditModeItems(CCommandRouter& router, QMenu& edit);
// The Edit menu's System and Staff submenus and Default Voices (StructureMenu.cpp).
void AddStructureEditItems(CCommandRouter& router, QMenu& edit);
// The View menu's "Scan View window" submenu (ScanViewMenu.cpp).
void AddScanViewItems(CCommandRouter& router, QMenu& view);

// The name Save as .WAV proposes: the document's path with its extension (from the last full stop of the file
// name) replaced by ".wav"; without a path, the document's title so.
std::string ProposedWaveName(const std::string& path, const std::string& title);
// The name Save and Open MusicXML proposes: the document's path, else the score's title, else "Unnamed", each
// without what follows its last full stop (the dialog adds ".xml").
std::string ProposedMusicXmlName(const std::string& path, const std::string& title);
// The name Save as PDF proposes, made alike with ".pdf".
std::string ProposedPdfName(const std::string& path, const std::string& title);

// Puts the WAVE file that `render` writes to a temporary name beside `target` in place of `target`, but only once
// it is complete: a render that fails leaves what was at `target` untouched and the temporary file removed.
// `render` answers whether it wrote the file. True when `target` now holds the new file.
bool ReplaceWhenComplete(const std::string& target, const std::function<bool(const std::string&)>& render);

}  // namespace corv
