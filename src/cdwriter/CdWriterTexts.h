#pragma once
// The CD writer's own string table, in English and German under the same ids, and the helpers that fill a text's
// "%s" with a path. The language follows the locale of the process (LC_ALL, LC_MESSAGES, LANG).

#include <string>
#include <string_view>

namespace corv::cdwriter {

enum ECdText : int {
    kTxtColumnFile = 129,
    kTxtColumnTime = 130,
    kTxtColumnNo = 131,
    kTxtFileCorrupted = 132,
    kTxtFileAccess = 133,
    kTxtFileRead = 134,
    kTxtMono = 136,
    kTxtStereo = 137,
    kTxtChooseFolder = 138,
    kTxtNotAudio = 139,
    kTxtOpenFilter = 140,
    kTxtProperties = 141,
    kTxtPageFile = 142,
    kTxtPageWave = 143,
    kTxtPageInfo = 144,
    kTxtSettings = 145,
    kTxtExclamation = 147,
    kTxtDriveNotTested = 148,
    kTxtBurnerInit = 149,
    kTxtNotAvailable = 150,
    kTxtDriveCdRom = 151,
    kTxtDriveCdR = 152,
    kTxtDriveCdRw = 153,
    kTxtDriveDvdRom = 154,
    kTxtDriveDvdRw = 155,
    kTxtDriveCd = 156,
    kTxtDriveDvdR = 157,
    kTxtDiscWriteOnce = 158,
    kTxtDiscErasable = 159,
    kTxtDiscDvdRam = 160,
    kTxtNoDisc = 161,
    kTxtBlank = 162,
    kTxtAppendable = 163,
    kTxtWriteProtected = 164,
    kTxtUnknownStatus = 165,
    kTxtNoFiles = 166,
    kTxtSearching = 167,
    kTxtNoOptimalSpeed = 168,
    kTxtAskFullErase = 169,
    kTxtAskQuickErase = 170,
    kTxtBurnComplete = 171,
    kTxtEraseComplete = 172,
    kTxtFillBuffer = 173,
    kTxtBurnTrack = 174,
    kTxtCloseTrack = 175,
    kTxtFinalizeDisc = 176,
    kTxtEraseDisc = 177,
    kTxtOperationFailed = 178,
    kTxtOutOfMemory = 179,
    kTxtInvalidParameter = 180,
    kTxtTimeout = 181,
    kTxtNotFit = 182,
    kTxtUnderrun = 185,
    kTxtDriveBusy = 187,
    kTxtAskBurn = 188,
    kTxtNoRenderer = 189,
    kTxtRendererMissing = 190,
    kTxtRendererDamaged = 191,
    kTxtConversionDisabled = 192,
    kTxtWaveFilter = 193,
    kTxtAskConvert = 194,
    kTxtMidiUnreadable = 195,
    kTxtWaveUnwritable = 196,
    kTxtConversionStopped = 197,
    kTxtConversionFailed = 198,
    kTxtAlreadyListed = 199,
    kTxtScoreToMidiFailed = 200,
    kTxtQuestion = 201,
    kTxtCloseSession = 202,
    kTxtCaption = 1000,
    kTxtInitializing = 1001,
    kTxtPleaseWait = 1002,
    kTxtDontShowAgain = 1003,
    kTxtContinue = 1004,
    kTxtCancel = 1005,
    kTxtSpeedCaption = 1006,
    kTxtAuto = 1007,
    kTxtDiscImage = 1008,
    kTxtAskReplaceWave = 1009,
};

// True when the locale of the process asks for German.
bool GermanLocale();
// Chooses the language for the rest of the run (tests; the library starts with the locale's).
void SetGerman(bool german);

std::string_view CdText(int id);
// A label of the windows by its English text: the German one when German is chosen, else the text itself.
std::string_view UiText(std::string_view english);
// The text of `id` with its first "%s" replaced by `value`.
std::string CdTextWith(int id, std::string_view value);

}  // namespace corv::cdwriter

#include <functional>

namespace corv::cdwriter {

// `text` shortened from its end and ended with "..." until its width plus `offset` fits `width` (as `measure`
// gives widths); a text that fits is returned as it is.
std::string ShortenWithEllipsis(const std::string& text, int width, int offset,
                                const std::function<int(const std::string&)>& measure);

}  // namespace corv::cdwriter
