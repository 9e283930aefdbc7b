#pragma once
// File > CD Writer without windows: the list of score files handed to the CD writer, and the writer's library
// loaded by absolute path from the program's library folder, run, and unloaded. The list and the library are
// released on every path.

#include <string>
#include <vector>

#include "platform/CdWriterAbi.h"

namespace corv {

// The open scores' files as the writer reads them: every path given, then a null entry. Without an open score the
// writer gets a null list; with open scores that all lack a path it gets a list holding only the null entry.
class CCdWriterPathList {
public:
    // `openScores`: how many score documents are open; `paths`: the files of those that have one, in order.
    CCdWriterPathList(int openScores, std::vector<std::string> paths);
    CCdWriterPathList(const CCdWriterPathList&) = delete;
    CCdWriterPathList& operator=(const CCdWriterPathList&) = delete;

    const char* const* Data() const { return m_entries.empty() ? nullptr : m_entries.data(); }

private:
    std::vector<std::string> m_paths;
    std::vector<const char*> m_entries;
};

enum class ECdWriterLaunch {
    Ran,          // the writer's window ran and closed
    Missing,      // no library file in the folder, or it would not load
    NoRunExport,  // the library has no run export
};

// Loads the writer from `libraryFolder` (an absolute path; nothing is looked for on the search path), runs it over
// the host window and the list with the export callback, and unloads it.
ECdWriterLaunch RunCdWriterLibrary(const std::string& libraryFolder, void* hostWindow, const CCdWriterPathList& paths,
                                   TCdWriterExportMidi exportMidi, void* context);

// The message of a launch that did not run: string 34104 or 34105 naming the library file; empty for Ran.
std::string CdWriterLaunchMessage(ECdWriterLaunch result);

}  // namespace corv
