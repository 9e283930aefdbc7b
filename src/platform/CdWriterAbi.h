#pragma once
// What the program and its CD writer (a shared library of its own) share: the library's file name, its run
// export's name and signature, and the callback through which the writer asks the program for a score as a MIDI
// file. The program loads the library by absolute path from its library folder and never links it.

namespace corv {

constexpr const char* kCdWriterFileName = "libcorvcd.so";
constexpr const char* kCdWriterRunExport = "CVCD_Run";

// The writer's request for the score at `scorePath` as a Standard MIDI File at `midiPath` (a temporary file of
// the writer's choosing): non-zero when the program wrote it, 0 otherwise. Called on the program's UI thread
// while the run function runs; `context` is the one the program passed to the run function.
using TCdWriterExportMidi = int (*)(void* context, const char* scorePath, const char* midiPath);

// Runs the CD writer's modal window over the host window (null: none; else the program's main window as a
// QWidget pointer, in the program's own QApplication) and returns when it closes. `paths` lists
// the open scores' files, ending with a null entry, or is null when no score is open; the writer only reads it
// during the call.
using TCdWriterRun = void (*)(void* hostWindow, const char* const* paths, TCdWriterExportMidi exportMidi,
                              void* context);

}  // namespace corv
