#pragma once
// One track of the CD writer's list: the file's status, its audio format (libsndfile) and its tags (TagLib).

#include <cstdint>
#include <string>

namespace corv::cdwriter {

// Errors of reading an audio file, as the list reports them.
enum EAudioReadError : int {
    kAudioReadOk = 0,
    kAudioAccessDenied = -18,
    kAudioCorrupted = -13,
    kAudioUnsupported = -12,
    kAudioReadFailed = -1,
};

class CCVCDTrackItem {
public:
    explicit CCVCDTrackItem(std::string path) : path(std::move(path)) {}

    bool ReadFileStatus();
    // The format and length; a file that cannot be read, is cut short or holds no sound gives an error code and
    // leaves the format invalid.
    EAudioReadError ReadAudioFormat();
    bool ReadTags();

    // The file name without its folder.
    std::string GetFileName() const;
    // "m:ss" of the duration.
    std::string DurationText() const;

    bool statusValid = false;
    std::string path;
    std::uint64_t size = 0;
    std::int64_t creationTime = 0;  // seconds since the epoch
    bool formatValid = false;
    int bitRate = 0;
    int bitsPerSample = 0;
    int duration = 0;  // milliseconds
    std::string format;
    int frequency = 0;
    int channels = 0;
    std::int64_t samples = 0;
    bool tagsValid = false;
    std::string title, artist, album, comments, copyright, genre;
    std::string composer, trackNumber;  // read and kept, shown nowhere
    int year = 0;
};

// The message id for a read error: 133 for access, 132 for a damaged or unsupported file, else 134.
int AudioErrorText(EAudioReadError error);
// "44 kHz" for the usual rates, empty for any other.
std::string FrequencyText(int hertz);
// "m:ss" of milliseconds.
std::string MinutesSeconds(int milliseconds);

}  // namespace corv::cdwriter

#include <utility>
#include <vector>

namespace corv::cdwriter {

// One page of a track's property sheet: its tab caption and its label/value rows. File when the status was read,
// Wave when the format was, Info when the tags were.
enum class EPropertyPage { File, Wave, Info };
struct SPropertyPage {
    std::string caption;
    std::vector<std::pair<std::string, std::string>> rows;
    EPropertyPage kind = EPropertyPage::File;
};
std::vector<SPropertyPage> PropertyPages(const CCVCDTrackItem& item);

}  // namespace corv::cdwriter
