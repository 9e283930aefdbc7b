#pragma once
// String-table ids of the texts the shell shows.

namespace corv {

constexpr int kStrReloadModified = 26;
constexpr int kStrDoNotDisplayAgain = 30;
// The recovery of autosaved copies: the question at start, the reminder on the retrieved document, and where a
// copy that could not be opened was kept.
constexpr int kStrRetrieveLatestJob = 36;
constexpr int kStrRetrievedFileSave = 50036;
constexpr int kStrRecoveryKeptAside = 90125;
constexpr int kStrInvalidImageAssociations = 77;
constexpr int kStrMusicFontOld = 105;
constexpr int kStrCursorLibraryMissing = 166;
constexpr int kStrRecognitionFinishing = 272;
constexpr int kStrArticulationQuestion = 303;
constexpr int kStrRemoveArticulations = 304;
constexpr int kStrLeaveArticulations = 305;
constexpr int kStrMidiOpenError = 313;
constexpr int kStrMidiFileCaption = 314;
constexpr int kStrMidiAtPosition = 315;
constexpr int kStrCriticalError = 1176;
// The user manual in the program folder (two spellings), and the maker's pages for the manual and for updates.
constexpr int kStrManualFile = 1177;
constexpr int kStrManualOnline = 1178;
constexpr int kStrManualFileOther = 1202;
constexpr int kStrUpdatesPage = 63042;
constexpr int kStrDownloadManualOffer = 90905;
constexpr int kStrEnterInteger = 90906;
constexpr int kStrEnterNumber = 90907;
constexpr int kStrNiffPartFiles = 24719;
constexpr int kStrMusicXmlPartFiles = 24763;
constexpr int kStrAppTitle = 57344;
constexpr int kStrCongratulations = 57349;
constexpr int kStrUnnamedDiz = 63527;
constexpr int kStrSampleFilesFolder = 63539;
constexpr int kStrCannotSaveFile = 90120;
constexpr int kStrCannotOpenFile = 90121;
constexpr int kStrFormatUnavailable = 90122;

}  // namespace corv
