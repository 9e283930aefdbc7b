// Reading a track's file status, audio format and tags.

#include "cdwriter/CCVCDTrackItem.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

#include "cdwriter/CdWriterTexts.h"

namespace corv::cdwriter {

namespace {

// Gathers what the track list shows about one sound file, in three independent readings: file
// status through stat, audio format through libsndfile, and tags through TagLib. Each reading sets
// its own valid flag, and PropertyPages turns those flags into the pages of the property sheet.
// The readings share the item's fields. The status should be read before the format, because the
// bit rate of compressed sound is worked out from the file size. The remaining functions turn
// stored numbers and error codes into text or message ids.
int BitsOfSubtype(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return 8;
        case SF_FORMAT_PCM_16:
            return 16;
        case SF_FORMAT_PCM_24:
            return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 32;
        case SF_FORMAT_DOUBLE:
            return 64;
        default:
            return 0;
    }
}

// Keeping only the type bits makes libsndfile look up the container's name, not the sample
// encoding's. An unknown format gives an empty string.
std::string MajorFormatName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) == 0 && info.name != nullptr)
        return info.name;
    return {};
}

// The true asks TagLib for UTF-8, so tag texts outside Latin-1 survive.
std::string TagText(const TagLib::String& text) {
    return text.to8Bit(true);
}

}  // namespace

bool CCVCDTrackItem::ReadFileStatus() {
    struct stat info {};
    // Only regular files count: a folder or device makes the status invalid even though stat
    // succeeds. On failure size and time keep their former values.
    statusValid = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (statusValid) {
        size = static_cast<std::uint64_t>(info.st_size);
        creationTime = info.st_mtime;
    }
    return statusValid;
}

// Decodes the whole file once, so the cost grows with its length. The format fields are assigned
// only after the last check, so an error return leaves their former values behind a false
// formatValid.
EAudioReadError CCVCDTrackItem::ReadAudioFormat() {
    formatValid = false;
    {
        // Opening the file plainly first tells a file that cannot be opened from one libsndfile
        // cannot parse. The inner scope closes the probe before sf_open.
        std::ifstream probe(path, std::ios::binary);
        if (!probe)
            return errno == EACCES ? kAudioAccessDenied : kAudioReadFailed;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // With no handle to ask, sf_error(nullptr) gives the error of the failed open.
        const int error = sf_error(nullptr);
        return error == SF_ERR_UNSUPPORTED_ENCODING ? kAudioUnsupported : kAudioCorrupted;
    }
    // Every frame the header promises must decode: a file cut short is damaged, not a shorter track.
    std::vector<float> block(4096 * static_cast<std::size_t>(std::max(info.channels, 1)));
    sf_count_t decoded = 0;
    for (;;) {
        // Counts are in frames, one sample per channel, so the block holds 4096 times the channel
        // count. Zero ends the loop both at the end of the file and on an error; sf_error below
        // tells them apart.
        const sf_count_t got = sf_readf_float(file, block.data(), 4096);
        if (got <= 0)
            break;
        decoded += got;
    }
    const int decodeError = sf_error(file);
    sf_close(file);
    if (info.samplerate <= 0 || info.channels <= 0)
        return kAudioCorrupted;
    if (decodeError != SF_ERR_NO_ERROR || decoded < info.frames)
        return kAudioCorrupted;
    // Multiplied in 64 bits before dividing: 1323000 frames at 44100 Hz give 30000 ms. Fewer
    // frames than one millisecond's worth, such as 44 at 44100 Hz, come to 0 and are refused,
    // which also keeps the bit rate's division by ms valid.
    const std::int64_t ms = static_cast<std::int64_t>(info.frames) * 1000 / info.samplerate;
    if (ms <= 0)
        return kAudioReadFailed;
    duration = static_cast<int>(ms);
    frequency = info.samplerate;
    channels = info.channels;
    samples = info.frames;
    bitsPerSample = BitsOfSubtype(info.format);
    // Sound with a known sample width uses the plain product: 44100 * 2 * 16 = 1411200 bit/s.
    // Otherwise the average comes from the file size: 4000000 bytes over 200000 ms give 160000
    // bit/s, or 0 if ReadFileStatus has not filled in size.
    bitRate = bitsPerSample > 0 ? frequency * channels * bitsPerSample
                                : static_cast<int>(static_cast<std::int64_t>(size) * 8 * 1000 / ms);
    format = MajorFormatName(info.format);
    formatValid = true;
    return kAudioReadOk;
}

bool CCVCDTrackItem::ReadTags() {
    tagsValid = false;
    // The false skips TagLib's audio properties, since ReadAudioFormat supplies those.
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || file.tag() == nullptr || file.tag()->isEmpty())
        return false;
    const TagLib::Tag& tag = *file.tag();
    title = TagText(tag.title());
    artist = TagText(tag.artist());
    album = TagText(tag.album());
    comments = TagText(tag.comment());
    genre = TagText(tag.genre());
    year = static_cast<int>(tag.year());
    const TagLib::PropertyMap properties = file.file()->properties();
    // A property may hold several values; the first is taken, and a missing one gives an empty
    // string.
    const auto first = [&properties](const char* key) {
        const auto found = properties.find(key);
        return found != properties.end() && !found->second.isEmpty() ? TagText(found->second.front()) : std::string();
    };
    copyright = first("COPYRIGHT");
    composer = first("COMPOSER");
    trackNumber = first("TRACKNUMBER");
    tagsValid = true;
    return true;
}

std::string CCVCDTrackItem::GetFileName() const {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CCVCDTrackItem::DurationText() const {
    return MinutesSeconds(duration);
}

// The default also catches kAudioReadOk, so callers must test for success before asking for a
// message.
int AudioErrorText(EAudioReadError error) {
    switch (error) {
        case kAudioAccessDenied:
            return kTxtFileAccess;
        case kAudioCorrupted:
        case kAudioUnsupported:
            return kTxtFileCorrupted;
        default:
            return kTxtFileRead;
    }
}

// The division drops the fraction: 11025 gives "11 kHz" and 88200 gives "88 kHz".
std::string FrequencyText(int hertz) {
    switch (hertz) {
        case 6000:
        case 8000:
        case 11025:
        case 12000:
        case 16000:
        case 22050:
        case 24000:
        case 32000:
        case 44100:
        case 48000:
        case 88200:
        case 96000:
            return std::to_string(hertz / 1000) + " kHz";
        default:
            return {};
    }
}

// Part seconds are dropped and minutes do not roll over into hours: 245900 ms gives "4:05",
// 3600000 ms gives "60:00".
std::string MinutesSeconds(int milliseconds) {
    const int seconds = milliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof(text), "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

}  // namespace corv::cdwriter

#include <ctime>

namespace corv::cdwriter {

// Pages come in the fixed order File, Wave, Info, and a reading that failed leaves its page out,
// so callers should go by kind and not by position.
std::vector<SPropertyPage> PropertyPages(const CCVCDTrackItem& item) {
    std::vector<SPropertyPage> pages;
    if (item.statusValid) {
        char size[64];
        std::snprintf(size, sizeof(size), "%llu KB   [%llu B]", static_cast<unsigned long long>(item.size / 1024),
                      static_cast<unsigned long long>(item.size));
        char created[128] = {};
        const std::time_t when = static_cast<std::time_t>(item.creationTime);
        std::tm local{};
        // If the time cannot be converted, the row stays with an empty value.
        if (::localtime_r(&when, &local) != nullptr)
            std::strftime(created, sizeof(created), "%x, %X", &local);
        pages.push_back({std::string(CdText(kTxtPageFile)),
                         {{"Full path:", item.path}, {"Size:", size}, {"Creation time: ", created}},
                         EPropertyPage::File});
    }
    if (item.formatValid) {
        const char* channels = item.channels == 1   ? CdText(kTxtMono).data()
                               : item.channels == 2 ? CdText(kTxtStereo).data()
                                                    : "";
        pages.push_back({std::string(CdText(kTxtPageWave)),
                         {{"Bitrate: ", std::to_string(item.bitRate / 1000) + " kbit"},
                          {"Bits per sample: ", std::to_string(item.bitsPerSample)},
                          {"Duration: ", item.DurationText()},
                          {"Format: ", item.format},
                          {"Frequency: ", FrequencyText(item.frequency)},
                          {"Channels: ", channels},
                          {"Samples: ", std::to_string(item.samples)}},
                         EPropertyPage::Wave});
    }
    // A year of 0 means the tag has none, so it is shown as blank.
    if (item.tagsValid)
        pages.push_back({std::string(CdText(kTxtPageInfo)),
                         {{"Title:", item.title},
                          {"Artist:", item.artist},
                          {"Album:", item.album},
                          {"Year: ", item.year != 0 ? std::to_string(item.year) : std::string()},
                          {"Genre: ", item.genre},
                          {"Copyright: ", item.copyright},
                          {"Comments:", item.comments}},
                         EPropertyPage::Info});
    return pages;
}

}  // namespace corv::cdwriter
