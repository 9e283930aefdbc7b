/*
 * Runs a SANE scanner through a ladder of states named after TWAIN's, from an unloaded manager up
 * to a running transfer. m_state is shared by the methods: opening steps climb it, closing steps
 * descend it, and a closing step does nothing outside its own state, so cleanup can be repeated.
 * OpenScanSession climbs to an open source and sets defaults, callers then adjust options in that
 * state, AcquireNative reads one image and returns to it, and CloseScanSession unwinds the rest.
 * m_error holds the first failure until the next acquisition. CropBackToFrame later cuts an
 * oversized scan to the requested frame.
 */
#include "imaging/CScanSession.h"

#include "imaging/RasterCrop.h"
#include "imaging/RasterDiagnostics.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace corv {

// Pairs the index that sane_control_option needs with the descriptor that gives type, size and
// limits. SANE owns the descriptor and it dies with the device handle, so options are looked up
// when needed.
struct CScanSession::COption {
    SANE_Int index = 0;
    const SANE_Option_Descriptor* descriptor = nullptr;
};

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr std::size_t kReadChunk = 64 * 1024;

SANE_Handle Device(void* device) {
    return static_cast<SANE_Handle>(device);
}

bool ListHas(const SANE_Option_Descriptor* descriptor, const char* value) {
    // The constraint is a union, so string_list may be read only after its type has been checked.
    // The list ends with a null pointer.
    if (descriptor->type != SANE_TYPE_STRING || descriptor->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return false;
    for (const SANE_String_Const* item = descriptor->constraint.string_list; *item; ++item)
        if (std::strcmp(*item, value) == 0)
            return true;
    return false;
}

bool WordListHas(const SANE_Option_Descriptor* descriptor, SANE_Word value) {
    if (descriptor->constraint_type != SANE_CONSTRAINT_WORD_LIST)
        return false;
    // A SANE word list begins with its own length: {3, 75, 150, 300} has its values at indexes 1
    // to 3.
    const SANE_Word* words = descriptor->constraint.word_list;
    return std::find(words + 1, words + 1 + words[0], value) != words + 1 + words[0];
}

// The allowed word nearest to `word`: clamped into a range and onto its steps, or the closest of a list.
SANE_Word Allowed(const SANE_Option_Descriptor* descriptor, SANE_Word word) {
    if (descriptor->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range* range = descriptor->constraint.range;
        // 64-bit arithmetic keeps the subtraction and rounding below from overflowing a 32-bit
        // word.
        std::int64_t value = std::clamp<std::int64_t>(word, range->min, range->max);
        if (range->quant > 0) {
            // Adding half a step rounds to the nearest one: with minimum 0 and step 100, 149 gives
            // 1 step (100) and 150 gives 2 (200).
            const std::int64_t steps = (value - range->min + range->quant / 2) / range->quant;
            // Rounding up can pass the end when the range is no whole number of steps: 250 in
            // 0..250 by 100 rounds to 300 and is cut back to 250.
            value = std::min<std::int64_t>(range->min + steps * range->quant, range->max);
        }
        return static_cast<SANE_Word>(value);
    }
    if (descriptor->constraint_type == SANE_CONSTRAINT_WORD_LIST && descriptor->constraint.word_list[0] > 0) {
        const SANE_Word* words = descriptor->constraint.word_list;
        // The comparison below is strict, so the earlier entry wins a tie: 150 against the list
        // 100, 200 gives 100.
        SANE_Word best = words[1];
        for (SANE_Int i = 1; i <= words[0]; ++i)
            if (std::llabs(static_cast<long long>(words[i]) - word) < std::llabs(static_cast<long long>(best) - word))
                best = words[i];
        return best;
    }
    // An option without a range or a filled word list gets the word unchanged.
    return word;
}

const char* ErrorTextOf(ScanError error) {
    switch (error) {
        case ScanError::None:
            return "[no details available]";
        case ScanError::CapabilityGetFailed:
            return "DAT_CAPABILITY/MSG_GET failed";
        case ScanError::CapabilitySetFailed:
            return "DAT_CAPABILITY/MSG_SET failed";
        case ScanError::ManagerFailed:
            return "Source Manager operation failed";
        case ScanError::SourceFailed:
            return "DataSource operation failed";
        case ScanError::NotSourceOpen:
            return "TWAIN session not in State 4 (Source Open)";
        case ScanError::NoCommonValues:
            return "App and source found NO values in common";
    }
    return "";
}

}  // namespace

CScanSession::CScanSession() = default;

CScanSession::~CScanSession() {
    // Unwinds from whatever state the session is in, so an open device is released without an
    // explicit close.
    CloseScanSession();
}

bool CScanSession::LoadSourceManager() {
    // Nothing is loaded here; only the state moves. SANE itself starts in OpenSourceManager.
    if (m_state == ScanState::ManagerNotLoaded)
        m_state = ScanState::ManagerLoaded;
    return true;
}

bool CScanSession::UnloadSourceManager() {
    if (m_state == ScanState::ManagerLoaded)
        m_state = ScanState::ManagerNotLoaded;
    // False while SANE is still open: CloseSourceManager must come first.
    return m_state == ScanState::ManagerNotLoaded;
}

bool CScanSession::OpenSourceManager() {
    LoadSourceManager();
    if (m_state == ScanState::ManagerLoaded) {
        SANE_Int version = 0;
        // SANE requires this call before its others. The null argument means that no authorisation
        // callback is offered, so a device asking for a password gets none.
        const SANE_Status status = sane_init(&version, nullptr);
        if (status == SANE_STATUS_GOOD)
            m_state = ScanState::ManagerOpen;
        else
            RecordError(ScanError::ManagerFailed, status);
    }
    // Also true when the session was already open or further up the ladder.
    return m_state > ScanState::ManagerLoaded;
}

bool CScanSession::CloseSourceManager() {
    // A device handle does not survive sane_exit, so the source is closed first.
    CloseSource();
    if (m_state == ScanState::ManagerOpen) {
        sane_exit();
        m_state = ScanState::ManagerLoaded;
    }
    return m_state < ScanState::ManagerOpen;
}

std::vector<CScanSource> CScanSession::ListSources() {
    std::vector<CScanSource> sources;
    // Starts SANE if needed and leaves it running, so a listing needs a later close.
    if (!OpenSourceManager())
        return sources;
    const SANE_Device** devices = nullptr;
    // SANE_FALSE asks for remote devices as well as local ones. SANE owns the returned array,
    // which ends with a null pointer and is valid only until the next listing or sane_exit.
    if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices)
        return sources;
    for (const SANE_Device** device = devices; *device; ++device)
        sources.push_back({(*device)->name ? (*device)->name : "", (*device)->vendor ? (*device)->vendor : "",
                           (*device)->model ? (*device)->model : ""});
    return sources;
}

bool CScanSession::OpenDefaultSource() {
    // Succeeds at once if the source is already open; an enabled or scanning source gives false,
    // as does a manager not yet open.
    if (m_state != ScanState::ManagerOpen)
        return m_state == ScanState::SourceOpen;
    std::string name = m_selectedSource;
    if (name.empty()) {
        const std::vector<CScanSource> sources = ListSources();
        if (!sources.empty())
            name = sources.front().name;
    }
    SANE_Handle device = nullptr;
    // With no name and no listed device, an invalid-argument status takes the place of the open
    // call, so both cases report the same kind of error.
    const SANE_Status status = name.empty() ? SANE_STATUS_INVAL : sane_open(name.c_str(), &device);
    if (status == SANE_STATUS_GOOD) {
        m_device = device;
        m_state = ScanState::SourceOpen;
    } else {
        RecordError(ScanError::ManagerFailed, status);
    }
    return m_state == ScanState::SourceOpen;
}

bool CScanSession::CloseSource() {
    // These two steps bring a running scan down to SourceOpen, the only state in which the device
    // is closed below.
    EndTransfer();
    DisableSource();
    if (m_state == ScanState::SourceOpen) {
        sane_close(Device(m_device));
        m_device = nullptr;
        m_state = ScanState::ManagerOpen;
    }
    return m_state < ScanState::SourceOpen;
}

// A source's own user interface does not exist with SANE: the show-UI flag has nothing to show.
bool CScanSession::EnableSource() {
    if (m_state != ScanState::SourceOpen)
        return false;
    // No SANE call is made: the scan itself starts with sane_start in ReadImage.
    m_state = ScanState::SourceEnabled;
    return true;
}

bool CScanSession::DisableSource() {
    if (m_state == ScanState::SourceEnabled)
        m_state = ScanState::SourceOpen;
    return m_state < ScanState::SourceEnabled;
}

bool CScanSession::EndTransfer() {
    if (m_state == ScanState::Transferring || m_state == ScanState::TransferReady) {
        sane_cancel(Device(m_device));  // also ends a completed scan, as SANE asks
        m_state = ScanState::SourceEnabled;
    }
    return m_state < ScanState::TransferReady;
}

bool CScanSession::FindOption(const char* name, COption& option) {
    if (m_state < ScanState::SourceOpen)
        return false;
    // Option 0 holds the number of options, so the search starts at 1. A null descriptor marks the
    // end of the list and ends the loop.
    for (SANE_Int index = 1;; ++index) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(Device(m_device), index);
        if (!descriptor)
            return false;
        if (descriptor->name && std::strcmp(descriptor->name, name) == 0) {
            // An inactive or read-only option counts as missing, which lets callers fall back on
            // another one, as the resolution setters do.
            if (!SANE_OPTION_IS_ACTIVE(descriptor->cap) || !SANE_OPTION_IS_SETTABLE(descriptor->cap))
                return false;
            option = {index, descriptor};
            return true;
        }
    }
}

bool CScanSession::SetWord(const COption& option, int word) {
    SANE_Word value = word;
    SANE_Int info = 0;
    // A backend may round the value it is given. SetImageLayout reads its options back for that
    // reason.
    const SANE_Status status =
        sane_control_option(Device(m_device), option.index, SANE_ACTION_SET_VALUE, &value, &info);
    if (status != SANE_STATUS_GOOD) {
        RecordError(ScanError::CapabilitySetFailed, status);
        return false;
    }
    return true;
}

int CScanSession::SetCapClamped(const char* name, double value) {
    // Options are set only between opening and enabling the source, so a running scan is never
    // reconfigured.
    if (m_state != ScanState::SourceOpen) {
        PrintMessage("Scan", 1, "Attempt to set capability outside State 4.");
        RecordError(ScanError::NotSourceOpen, SANE_STATUS_GOOD);
        return -1;
    }
    COption option;
    // The size must be exactly one word: for an array option the backend would read past the
    // single value passed.
    if (!FindOption(name, option) || option.descriptor->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return -1;
    SANE_Word word;
    // Fixed-point words have 16 fraction bits, so the whole part must stay within 32767; 25.4
    // becomes 1664614. Integer options are rounded instead, and a switch is on for any value but
    // 0.
    if (option.descriptor->type == SANE_TYPE_FIXED)
        word = SANE_FIX(std::clamp(value, -32767.0, 32767.0));
    else if (option.descriptor->type == SANE_TYPE_INT)
        word = static_cast<SANE_Word>(std::lround(std::clamp(value, -2e9, 2e9)));
    else if (option.descriptor->type == SANE_TYPE_BOOL)
        word = value != 0 ? SANE_TRUE : SANE_FALSE;
    else
        return -1;
    // Limits are applied after the conversion because the descriptor states them in the same
    // words.
    return SetWord(option, Allowed(option.descriptor, word)) ? 0 : -1;
}

bool CScanSession::SetSourceOption(const char* name, const std::string& value) {
    COption option;
    if (m_state != ScanState::SourceOpen || !FindOption(name, option))
        return false;
    // A listed value, or any text that fits an option without a list (such as the file a file backend reads).
    const bool freeText = option.descriptor->type == SANE_TYPE_STRING &&
                          option.descriptor->constraint_type == SANE_CONSTRAINT_NONE &&
                          static_cast<SANE_Int>(value.size()) < option.descriptor->size;
    // SANE counts the closing null in the option's size, so free text must be shorter than that
    // size. Text that is too long is refused, not cut.
    if (!freeText && !ListHas(option.descriptor, value.c_str()))
        return false;
    // The buffer has the option's full size, not the text's, because a backend may write the value
    // it settled on back into it. The minimum of 1 keeps size() - 1 below from wrapping around.
    std::vector<char> text(static_cast<std::size_t>(std::max<SANE_Int>(option.descriptor->size, 1)), '\0');
    // Copies at most all but the last byte, which stays zero and closes the string.
    std::strncpy(text.data(), value.c_str(), text.size() - 1);
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(Device(m_device), option.index, SANE_ACTION_SET_VALUE, text.data(), &info);
    if (status != SANE_STATUS_GOOD) {
        RecordError(ScanError::CapabilitySetFailed, status);
        return false;
    }
    return true;
}

bool CScanSession::SetPixelType(int pixelType) {
    COption mode;
    if (!FindOption(SANE_NAME_SCAN_MODE, mode))
        return false;
    if (pixelType == kScanBlackAndWhite && ListHas(mode.descriptor, SANE_VALUE_SCAN_MODE_LINEART))
        return SetSourceOption(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_LINEART);
    // Without a line-art mode, black and white is gray at one bit (SetBitDepth).
    return SetSourceOption(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_GRAY);
}

bool CScanSession::SetUnits(int units) {
    // Sends nothing to the device; 0 is the one unit code accepted, and only while the source is
    // open.
    return m_state == ScanState::SourceOpen && units == 0;
}

bool CScanSession::SetBitDepth(int bits) {
    COption depth;
    // The state is tested first so that a closed session falls through to SetCapClamped, which
    // records the wrong state.
    if (m_state == ScanState::SourceOpen && !FindOption(SANE_NAME_BIT_DEPTH, depth))
        return bits == 1 || bits == 8;  // a source without the option scans its mode's natural depth
    return SetCapClamped(SANE_NAME_BIT_DEPTH, bits) == 0;
}

bool CScanSession::SetXResolution(double dpi) {
    COption option;
    // Uses the axis's own option where it can be set, otherwise the common resolution. On a source
    // with only the common one, setting X and then Y writes the same option twice and the later
    // value stays.
    return SetCapClamped(FindOption(SANE_NAME_SCAN_X_RESOLUTION, option) ? SANE_NAME_SCAN_X_RESOLUTION
                                                                         : SANE_NAME_SCAN_RESOLUTION,
                         dpi) == 0;
}

bool CScanSession::SetYResolution(double dpi) {
    COption option;
    return SetCapClamped(FindOption(SANE_NAME_SCAN_Y_RESOLUTION, option) ? SANE_NAME_SCAN_Y_RESOLUTION
                                                                         : SANE_NAME_SCAN_RESOLUTION,
                         dpi) == 0;
}

// SANE has no common automatic-brightness option.
bool CScanSession::SetAutoBright(bool) {
    return false;
}

bool CScanSession::SetBrightness(int value) {
    return SetCapClamped(SANE_NAME_BRIGHTNESS, value) == 0;
}

bool CScanSession::NegotiatePixelTypes(unsigned mask) {
    if (m_state != ScanState::SourceOpen) {
        RecordError(ScanError::NotSourceOpen, SANE_STATUS_GOOD);
        return false;
    }
    // An empty mask asks for no type, so there is nothing to fail.
    if (mask == 0)
        return true;
    COption mode;
    if (!FindOption(SANE_NAME_SCAN_MODE, mode)) {
        RecordError(ScanError::CapabilityGetFailed, SANE_STATUS_UNSUPPORTED);
        return false;
    }
    COption depth;
    // Gray at one bit counts as black and white only when the depth option lists 1 among its
    // values.
    const bool oneBit = FindOption(SANE_NAME_BIT_DEPTH, depth) && WordListHas(depth.descriptor, 1);
    const bool gray = ListHas(mode.descriptor, SANE_VALUE_SCAN_MODE_GRAY);
    const bool blackAndWhite = ListHas(mode.descriptor, SANE_VALUE_SCAN_MODE_LINEART) || (gray && oneBit);
    // The mask has one bit per pixel type, at the position of the type's number; one type both
    // sides know is enough.
    const bool common = ((mask & (1u << kScanBlackAndWhite)) && blackAndWhite) || ((mask & (1u << kScanGray)) && gray);
    if (!common)
        RecordError(ScanError::NoCommonValues, SANE_STATUS_GOOD);
    return common;
}

int CScanSession::SetImageLayout(const CScanFrame& requested, CScanFrame& inEffect) {
    // Starts as the request, so that sides not reached before an early -1 still hold defined
    // values.
    inEffect = requested;
    const char* names[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
    const double inches[] = {requested.left, requested.top, requested.right, requested.bottom};
    double* effect[] = {&inEffect.left, &inEffect.top, &inEffect.right, &inEffect.bottom};
    for (int i = 0; i < 4; ++i) {
        COption option;
        // Only sides in fixed-point millimetres can be converted from inches; a source measuring
        // in pixels gives -1.
        if (!FindOption(names[i], option) || option.descriptor->type != SANE_TYPE_FIXED ||
            option.descriptor->unit != SANE_UNIT_MM)
            return -1;
        // For example, 8.5 inches are sent as 215.9 mm.
        if (SetCapClamped(names[i], inches[i] * kMillimetresPerInch) != 0)
            return -1;
        SANE_Word value = 0;
        // The value is read back because the limits or the backend may have moved it.
        if (sane_control_option(Device(m_device), option.index, SANE_ACTION_GET_VALUE, &value, nullptr) !=
            SANE_STATUS_GOOD)
            return -1;
        *effect[i] = SANE_UNFIX(value) / kMillimetresPerInch;
    }
    // Compared once all four sides are set. The tolerance of 0.0001 inch absorbs fixed-point
    // rounding, which is below a millionth of an inch, yet shows a real change: 32767 inches asked
    // of a bed 215.9 mm wide comes back as 8.5 and returns 1.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(*effect[i] - inches[i]) > 1e-4)
            return 1;
    return 0;
}

std::unique_ptr<RasterImage> CScanSession::AcquireNative() {
    // Errors left by the option settings are dropped here, so that what is recorded afterwards
    // belongs to this scan.
    m_error = ScanError::None;
    m_cancelled = false;
    if (!EnableSource()) {
        RecordError(ScanError::SourceFailed, SANE_STATUS_INVAL);
        PrintMessage("Scan", 1, "Failed to enable Data Source.");
        return nullptr;
    }
    std::unique_ptr<RasterImage> image = ReadImage();
    // Runs after success and failure alike, bringing the state back to SourceOpen so that options
    // can be set or another page scanned.
    EndTransfer();
    DisableSource();
    return image;
}

std::unique_ptr<RasterImage> CScanSession::ReadImage() {
    SANE_Handle device = Device(m_device);
    SANE_Status status = sane_start(device);
    if (status != SANE_STATUS_GOOD) {
        // A cancel is kept as a flag, not as an error, so the caller can tell it from a failure.
        m_cancelled = status == SANE_STATUS_CANCELLED;
        if (!m_cancelled)
            RecordError(ScanError::SourceFailed, status);
        return nullptr;
    }
    // From this state on EndTransfer calls sane_cancel, so the early returns below need no cleanup
    // of their own.
    m_state = ScanState::TransferReady;
    SANE_Parameters parameters{};
    // SANE guarantees exact parameters only after sane_start, so they are not asked for earlier.
    if (sane_get_parameters(device, &parameters) != SANE_STATUS_GOOD)
        return nullptr;
    // Scanners that send red, green and blue as separate frames get 0 here and are refused below.
    const int channels = parameters.format == SANE_FRAME_GRAY ? 1 : parameters.format == SANE_FRAME_RGB ? 3 : 0;
    const int depth = parameters.depth;
    const int width = parameters.pixels_per_line;
    // Held in 64 bits so that line count times line length cannot overflow.
    const std::int64_t bytesPerLine = parameters.bytes_per_line;
    // One frame in one pass; a line holds at least its pixels; sizes stay within the library's limits.
    if (channels == 0 || !parameters.last_frame || (depth != 1 && depth != 8 && depth != 16) ||
        (channels == 3 && depth == 1) || width < 1 || width > kMaxImageSide || parameters.lines > kMaxImageSide ||
        bytesPerLine < (static_cast<std::int64_t>(width) * depth * channels + 7) / 8) {
        RecordError(ScanError::SourceFailed, SANE_STATUS_UNSUPPORTED);
        return nullptr;
    }
    m_state = ScanState::Transferring;
    // Bounds the memory when the source does not announce a line count, since the data then ends
    // only at its end-of-file status.
    const std::int64_t maxBytes = bytesPerLine * kMaxImageSide;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> chunk(kReadChunk);
    for (;;) {
        // Reads and clears the request in one step, so one request stops one scan and does not
        // linger for the next.
        if (m_cancelRequested.exchange(false)) {
            sane_cancel(device);
            m_cancelled = true;
            return nullptr;
        }
        SANE_Int length = 0;
        status = sane_read(device, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
        // End of file is the normal end of a frame; whether enough data came is checked after the
        // loop.
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            m_cancelled = status == SANE_STATUS_CANCELLED;
            if (!m_cancelled)
                RecordError(ScanError::SourceFailed, status);
            return nullptr;
        }
        // A read may deliver less than the buffer holds, so only `length` bytes are counted and
        // appended.
        if (static_cast<std::int64_t>(data.size()) + length > maxBytes) {
            RecordError(ScanError::SourceFailed, SANE_STATUS_NO_MEM);
            return nullptr;
        }
        try {
            data.insert(data.end(), chunk.begin(), chunk.begin() + length);
        } catch (const std::bad_alloc&) {
            RecordError(ScanError::SourceFailed, SANE_STATUS_NO_MEM);
            return nullptr;
        }
    }
    // A negative count means that the height was unknown in advance. It then follows from the
    // data, and a partial last line is dropped: 1050 bytes at 100 per line make 10 lines.
    const std::int64_t lines =
        parameters.lines >= 0 ? parameters.lines : static_cast<std::int64_t>(data.size()) / bytesPerLine;
    // Fewer bytes than the announced lines need fail the scan, so the copy below cannot read past
    // the data; surplus bytes are ignored.
    if (lines < 1 || static_cast<std::int64_t>(data.size()) < lines * bytesPerLine) {
        RecordError(ScanError::SourceFailed, SANE_STATUS_IO_ERROR);
        return nullptr;
    }
    auto image = std::make_unique<RasterImage>();
    // 16-bit samples have no type of their own here and are stored as 8-bit ones.
    const int type = depth == 1 ? IMG_BILEVEL : channels == 1 ? IMG_GRAY8 : IMG_RGB24;
    if (CreateImage(*image, static_cast<int>(lines), width, type) != kRasterOk) {
        RecordError(ScanError::SourceFailed, SANE_STATUS_NO_MEM);
        return nullptr;
    }
    const int samples = width * channels;
    for (std::int64_t y = 0; y < lines; ++y) {
        // Steps by the scanner's line length, which may include padding; only the pixel bytes are
        // copied to the row.
        const std::uint8_t* in = data.data() + y * bytesPerLine;
        std::uint8_t* out = GetImageRow(*image, static_cast<int>(y));
        if (depth == 1) {
            // SANE's one-bit lines: a set bit is black, as in the library.
            std::memcpy(out, in, static_cast<std::size_t>((width + 7) / 8));
            continue;
        }
        for (int s = 0; s < samples; ++s) {
            std::uint8_t value;
            if (depth == 8) {
                value = in[s];
            } else {
                std::uint16_t sample;  // host byte order
                // Copied bytewise because the buffer position need not be aligned for a 16-bit
                // read.
                std::memcpy(&sample, in + 2 * s, 2);
                // Keeps the high byte: 0xABCD becomes 0xAB.
                value = static_cast<std::uint8_t>(sample >> 8);
            }
            // The library keeps colour pixels blue, green, red.
            const int at = channels == 3 ? s - s % 3 + (2 - s % 3) : s;
            // In colour, the red sample at index 3 goes to 5, the green one at 4 stays, and the
            // blue one at 5 goes to 3.
            out[at] = value;
        }
    }
    COption resolution;
    SANE_Word dpi = 0;
    // Asks the device for the value in use, which may differ from the one requested, and applies
    // it to both axes. If it cannot be read, the scan still succeeds without these two settings.
    if (FindOption(SANE_NAME_SCAN_RESOLUTION, resolution) &&
        sane_control_option(device, resolution.index, SANE_ACTION_GET_VALUE, &dpi, nullptr) == SANE_STATUS_GOOD) {
        const int value = resolution.descriptor->type == SANE_TYPE_FIXED ? static_cast<int>(SANE_UNFIX(dpi)) : dpi;
        SetDpiX(*image, value);
        SetDpiY(*image, value);
    }
    return image;
}

bool CScanSession::WasScanCancelled() {
    // Reading clears the flag, so only the first call after a cancelled scan returns true.
    const bool cancelled = m_cancelled;
    m_cancelled = false;
    return cancelled;
}

// Each failure undoes the steps before it: -1 for loading, -2 for starting SANE, -3 for opening
// the device. After 0 the source is open and the caller must call CloseScanSession.
int CScanSession::OpenScanSession(bool gray) {
    if (!LoadSourceManager())
        return -1;
    if (!OpenSourceManager()) {
        UnloadSourceManager();
        return -2;
    }
    if (!OpenDefaultSource()) {
        CloseSourceManager();
        UnloadSourceManager();
        return -3;
    }
    // The outcome of each setting does not stop the session: the source scans with what it has.
    const int pixelType = gray ? kScanGray : kScanBlackAndWhite;
    NegotiatePixelTypes(1u << pixelType);
    // The mode comes before the depth because on many devices it decides which depths are offered
    // or whether the option is active.
    SetPixelType(pixelType);
    SetBitDepth(gray ? 8 : 1);
    SetUnits(0);
    // These are the session's own defaults; options the caller sets after opening, such as
    // AcquireScan's queue, replace them.
    SetXResolution(m_resolution);
    SetYResolution(m_resolution);
    if (m_autoBright) {
        SetAutoBright(true);
    } else {
        SetAutoBright(false);
        SetBrightness(m_brightness);
    }
    return 0;
}

void CScanSession::CloseScanSession() {
    CloseSource();
    CloseSourceManager();
    UnloadSourceManager();
}

void CScanSession::RecordError(ScanError error, int status) {
    // The first error wins, so a failure that follows from it does not hide the cause.
    if (m_error != ScanError::None)
        return;
    m_error = error;
    m_errorStatus = status;
}

std::string CScanSession::ErrorText(const std::string& callerText) const {
    std::string text = callerText + "\n" + ErrorTextOf(m_error);
    const int code = static_cast<int>(m_error);
    // Only these codes add a SANE status line. The test relies on the numbering of ScanError, so a
    // change to that enum must be matched here.
    if (code >= 2 && code <= 5)
        text += std::string("\nStatus: ") + sane_strstatus(static_cast<SANE_Status>(m_errorStatus));
    return text;
}

bool CropBackToFrame(std::unique_ptr<RasterImage>& image, const CScanFrame& requested, const CScanFrame& inEffect) {
    if (!image || !HasImageData(*image))
        return false;
    // Equal frames need no cut: the image stays untouched and the result is true.
    if (requested.left == inEffect.left && requested.top == inEffect.top && requested.right == inEffect.right &&
        requested.bottom == inEffect.bottom)
        return true;
    // Absolute values let a frame with swapped sides still give a positive size.
    const double effectWidth = std::fabs(inEffect.right - inEffect.left);
    const double effectHeight = std::fabs(inEffect.bottom - inEffect.top);
    // A degenerate frame in effect would divide by zero: keep the image as scanned.
    if (!(effectWidth > 0) || !(effectHeight > 0))
        return false;
    const double width = GetImageWidth(*image);
    const double height = GetImageHeight(*image);
    // Converting a double outside the range of int is undefined, so values are clamped before the
    // cast.
    const auto pixels = [](double value) { return static_cast<int>(std::clamp(value, -1e9, 1e9)); };
    // Inches are scaled by pixels per inch of the frame in effect. For a 2550-pixel image of 0 to
    // 8.5 inches and a request from 1 to 5, the cut starts at 2550 * 1 / 8.5 = 300 and is 2550 * 4
    // / 8.5 = 1200 wide.
    std::unique_ptr<RasterImage> cut =
        CropImage(*image, pixels(width * std::fabs(requested.left - inEffect.left) / effectWidth),
                  pixels(height * std::fabs(requested.top - inEffect.top) / effectHeight),
                  pixels(width * std::fabs(requested.right - requested.left) / effectWidth),
                  pixels(height * std::fabs(requested.bottom - requested.top) / effectHeight));
    if (!cut)
        return false;
    // The caller's image is replaced only once the cut exists; on failure it keeps the full scan.
    image = std::move(cut);
    return true;
}

}  // namespace corv
