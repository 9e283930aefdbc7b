/*
 * Decides from a path's extension which template and reader handle it, and from a Save As choice
 * which type and extension apply. The save side is tied together by position: the order of
 * SaveFilters, the numbers from SaveTypeForFilterIndex and the extension array in
 * WithSaveTypeExtension must agree. The tables are built on first use and live until the program
 * ends, so callers may hold the returned references.
 */
#include "app/shell/FileTypes.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace corv {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::string PathExtension(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot in a folder name does not count: in "v1.2/song" it lies before the slash, so the
    // result is empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return std::string(path.substr(dot));
}

EMatchConfidence MatchExtensionList(std::string_view extensionList, std::string_view path) {
    const std::string extension = Lower(PathExtension(path));
    if (extension.empty() || extensionList.empty())
        return EMatchConfidence::YesAttemptForeign;
    std::size_t start = 0;
    while (start <= extensionList.size()) {
        // Without a further ';' the end is the list's size, and the next start lies past it, which
        // ends the loop. The pieces of ".mid;.midi;.rmi" start at 0, 5 and 11.
        const auto end = std::min(extensionList.find(';', start), extensionList.size());
        if (Lower(extensionList.substr(start, end - start)) == extension)
            return EMatchConfidence::YesAttemptNative;
        start = end + 1;
    }
    return EMatchConfidence::YesAttemptForeign;
}

const std::vector<std::string>& TemplateExtensionLists() {
    static const std::vector<std::string> lists = {".diz", ".mid;.midi;.rmi", ".tif;.tiff;.bmp;.pdf"};
    return lists;
}

int TemplateIndexForPath(std::string_view path) {
    const auto& lists = TemplateExtensionLists();
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (MatchExtensionList(lists[i], path) == EMatchConfidence::YesAttemptNative)
            return static_cast<int>(i);
    // Paths ending in ".nif" or ".xml" are in no list and land here too; ReaderForPath tells them
    // apart.
    return 0;
}

EOpenReader ReaderForPath(std::string_view path) {
    const auto dot = path.find_last_of('.');
    const std::string extension = Lower(dot == std::string_view::npos ? path : path.substr(dot + 1));
    if (extension == "mid" || extension == "midi" || extension == "rmi")
        return EOpenReader::Midi;
    if (extension == "nif")
        return EOpenReader::Niff;
    if (extension == "diz")
        return EOpenReader::Diz;
    if (extension == "xml")
        return EOpenReader::MusicXml;
    return EOpenReader::Unsupported;
}

int SaveTypeForFilterIndex(bool scoreDocument, int filterIndex) {
    // Score index 1 becomes type 0, but a MIDI document has no DIZ filter, so its index 1 already
    // equals type 1.
    if (scoreDocument)
        return filterIndex >= 1 && filterIndex <= 5 ? filterIndex - 1 : -1;
    return filterIndex >= 1 && filterIndex <= 2 ? filterIndex : -1;
}

std::string WithSaveTypeExtension(const std::string& path, int type) {
    static constexpr const char* kExtensions[] = {".diz", ".mid", ".mid", ".xml", ".nif"};
    // The type indexes the array in ESaveType order, and both MIDI formats share one extension.
    if (type < 0 || type >= static_cast<int>(std::size(kExtensions)) || !PathExtension(path).empty())
        return path;
    const auto slash = path.find_last_of('/');
    if (path.empty() || slash == path.size() - 1)
        return path;  // a folder is no file name
    return path + kExtensions[type];
}

const std::vector<TFileFilter>& OpenFilters() {
    static const std::vector<TFileFilter> filters = {
        {"Corvanelle Files", "*.diz"},
        {"MIDI Files", "*.rmi;*.mid"},
        {"Image Files", "*.tif;*.tiff;*.pdf;*.bmp"},
        {"NIFFs", "*.nif"},
        {"Music XML", "*.xml"},
        {"All files (*.*)", "*"},
    };
    return filters;
}

const std::vector<TFileFilter>& SaveFilters(bool scoreDocument) {
    // Moving or adding a row needs a matching change in SaveTypeForFilterIndex, which knows only
    // positions.
    static const std::vector<TFileFilter> score = {
        {"DIZ File (*.diz)", "*.diz"},  {"MIDI Format 0 (*.mid)", "*.mid"}, {"MIDI Format 1 (*.mid)", "*.mid"},
        {"Music XML (*.xml)", "*.xml"}, {"NIFF (*.nif)", "*.nif"},
    };
    static const std::vector<TFileFilter> midi = {
        {"MIDI Format 0 (*.mid)", "*.mid"},
        {"MIDI Format 1 (*.mid)", "*.mid"},
    };
    return scoreDocument ? score : midi;
}

}  // namespace corv
