#pragma once
// Which template, reader and writer a file goes to: the templates' extension lists and how a path matches them,
// the reader picked by a document's open, and the save types behind the Save As filters.

#include <string>
#include <string_view>
#include <vector>

namespace corv {

// How well a template fits a path, best last.
enum class EMatchConfidence {
    NoAttempt = 0,
    MaybeAttemptForeign = 1,
    MaybeAttemptNative = 2,
    YesAttemptForeign = 3,
    YesAttemptNative = 4,
    YesAlreadyOpen = 5,
};

// The extension from the path's last dot (dot included) in its last component; empty when it has none.
std::string PathExtension(std::string_view path);

// YesAttemptNative when the path's extension is one of the ';'-separated list (".mid;.midi;.rmi"), compared
// ignoring case; YesAttemptForeign otherwise.
EMatchConfidence MatchExtensionList(std::string_view extensionList, std::string_view path);

// The three templates' extension lists in registration order: score, MIDI, page image.
const std::vector<std::string>& TemplateExtensionLists();

// Index of the first template whose list matches natively; the score template (0) otherwise.
int TemplateIndexForPath(std::string_view path);

// The reader a score or MIDI document uses for a path.
enum class EOpenReader { Unsupported, Midi, Diz, Niff, MusicXml };

// By the lower-cased text after the path's last full stop (the whole path when it has none).
EOpenReader ReaderForPath(std::string_view path);

// Save types: the values Save As maps its filter index to.
enum class ESaveType { Diz = 0, MidiFormat0 = 1, MidiFormat1 = 2, MusicXml = 3, Niff = 4 };

// The save type of a 1-based Save As filter index for a score or a MIDI document; -1 for an index out of range.
int SaveTypeForFilterIndex(bool scoreDocument, int filterIndex);

// The path with the extension of the save type appended when its last component has none (the user typed "Song"
// with the DIZ type chosen: "Song.diz"); any other path as it is.
std::string WithSaveTypeExtension(const std::string& path, int type);

struct TFileFilter {
    std::string name;
    std::string patterns;  // "*.rmi;*.mid"
};

// File > Open's filters (index 1 first) and the Save As filters of each document kind.
const std::vector<TFileFilter>& OpenFilters();
const std::vector<TFileFilter>& SaveFilters(bool scoreDocument);

}  // namespace corv
