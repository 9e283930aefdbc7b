#pragma once
// Command ids of the menus, tool boxes and accelerators that the shell routes, and the request flags commands
// leave for the next new or opened document. One name per number, used by every file that needs it.

#include <cstdint>

#include "base/COperationHistory.h"

namespace corv {

constexpr int kCmdFileNew = 57600;
constexpr int kCmdFileOpen = 57601;
constexpr int kCmdFileClose = 57602;
constexpr int kCmdFileSave = 57603;
constexpr int kCmdFileSaveAs = 57604;
constexpr int kCmdAppExit = 57665;
constexpr int kCmdEditUndo = COperationHistory::kCommandUndo;
constexpr int kCmdEditRedo = COperationHistory::kCommandRedo;
constexpr int kCmdDefaultTempo = 32889;
constexpr int kCmdConvertMidiToScore = 32890;
constexpr int kCmdNewMidi = 32923;
constexpr int kCmdMidiInput = 32913;
constexpr int kCmdRecognize = 32863;
constexpr int kCmdScan = 32867;
constexpr int kCmdShowTaskWindow = 32899;
constexpr int kCmdOpenFile = 32914;
constexpr int kCmdOpenImage = 63528;
constexpr int kCmdOpenLastFile = 63529;
constexpr int kCmdOpenMidi = 63530;
constexpr int kCmdPlaybackPlayPause = 32869;
constexpr int kCmdPlaybackStop = 32870;
constexpr int kCmdResetToolsAndPalettes = 32928;
constexpr int kCmdTileWindows = 57651;
constexpr int kCmdProgramPreferences = 35023;
constexpr int kCmdDocumentPreferences = 35024;
constexpr int kCmdAppAbout = 57664;
constexpr int kCmdManualDownload = 334;
constexpr int kCmdManualOpen = 335;
constexpr int kCmdManualOnline = 331;
constexpr int kCmdCheckForUpdates = 336;
// Saves the score as MusicXML beside its file and opens that in the desktop's program for MusicXML.
constexpr int kCmdOpenInNotationProgram = 32925;
// How the MIDI views show times and velocities (settings 0x502 and 0x503).
constexpr int kCmdMidiTimeAsBeats = 22417;
constexpr int kCmdMidiTimeAsTicks = 22416;
constexpr int kCmdMidiVelocityAsValue = 22414;
constexpr int kCmdMidiVelocityAsPercent = 22415;
// The PDF page's three driver buttons; each sets the PDF driver preference to its driver.
constexpr int kCmdInstallPdfDriverFirst = 33221;
constexpr int kCmdInstallPdfDriverLast = 33223;
// File > CD Writer: the open scores to the CD writer library.
constexpr int kCmdCdWriter = 34103;
// File > Scan Music: Select Scanner, and the choice between the program's scan dialog and the scanner's own.
constexpr int kCmdSelectScanner = 32868;
constexpr int kCmdScanOwnInterface = 32949;
constexpr int kCmdScanScannerInterface = 32950;

// The main window's own commands: its tool boxes, the palettes, the transport and the playback set-up.
constexpr int kCmdViewNavigator = 32912;
constexpr int kCmdViewImageToolBar = 32799;
constexpr int kCmdViewMainToolBar = 59392;
constexpr int kCmdViewScoreToolBar = 32838;
constexpr int kCmdViewMiniConsole = 32935;
constexpr int kCmdViewFirstPalette = 16384;  // View > Palettes > Notes and the six after: bar id 0x4000 + i
constexpr int kCmdPalettesShowAll = 32897;
constexpr int kCmdPalettesHideAll = 32898;
constexpr int kCmdPalettesRecycle = 99;
constexpr int kCmdPalettesReset = 32877;
constexpr int kCmdTransportToBeginning = 1171;
constexpr int kCmdTransportStop = 1172;
constexpr int kCmdTransportPlayPause = 1173;
constexpr int kCmdTransportRecord = 1174;
constexpr int kCmdTempoSlider = 1175;
constexpr int kCmdEchoToOutputs = 22452;
constexpr int kCmdMidiDevices = 22433;
constexpr int kCmdMidiPanic = 22444;
constexpr int kCmdVstPlaybackSetup = 22443;
constexpr int kCmdVstEditor = 32809;
constexpr int kCmdInstrumentSettings = 22468;
constexpr int kCmdJukebox = 22445;
constexpr int kCmdExternalTimer = 22450;
constexpr int kCmdSynchroStart = 22451;
constexpr int kCmdMetronome = 22453;
// The document's playback, recording and MIDI-view commands.
constexpr int kCmdPlaybackRewind = 32871;
constexpr int kCmdPlaybackSpace = 32922;
constexpr int kCmdPlaybackSetPlayRange = 32881;
constexpr int kCmdPlaybackConsole = 32872;
constexpr int kCmdPlaybackRandomizer = 32800;
constexpr int kCmdPlaybackSwing = 32794;
constexpr int kCmdOpenMidiOverview = 33133;
constexpr int kCmdOpenKaraokeView = 33134;
constexpr int kCmdOpenPianoRollView = 33131;
constexpr int kCmdOpenEventListView = 33132;
constexpr int kCmdNewMidiView = 22411;
constexpr int kCmdRecord = 22442;
constexpr int kCmdRecordNewTrack = 33176;
constexpr int kCmdStepTimeRecording = 22459;
constexpr int kCmdRecordDrumKit = 32883;
// The MIDI views' shuttle switch, one for the whole program.
constexpr int kCmdToggleShuttle = 32924;
// The metronome and recording settings dialog.
constexpr int kCmdMetronomeSettings = 22474;

// One-shot requests a command leaves for the document it is about to create or open.
namespace RequestFlags {
constexpr std::uint32_t kRecognize = 0x1;
constexpr std::uint32_t kMidiToScore = 0x2;
constexpr std::uint32_t kKeepOpenFilter = 0x4;
constexpr std::uint32_t kQuiet = 0x400;
constexpr std::uint32_t kScanningAvailable = 0x1000;
constexpr std::uint32_t kReopenAutosave = 0x10000;
constexpr std::uint32_t kNewMidi = 0x20000;
constexpr std::uint32_t kMidiInput = 0x40000;
constexpr std::uint32_t kOpenMidiFollowUp = 0x80000;
constexpr std::uint32_t kDrumScore = 0x100000;
constexpr std::uint32_t kDrumMidi = 0x200000;
// The new document is a copy of a part of an open score (the System Manager's "Apply to New").
constexpr std::uint32_t kCopyOfPart = 0x400000;
}  // namespace RequestFlags

// Document kinds: the bit of each template in registration order.
constexpr int kDocKindScore = 1;
constexpr int kDocKindMidi = 2;
constexpr int kDocKindImage = 4;

}  // namespace corv
