// A stand-in for the CD writer library, loaded by the program as the real one is: its run records the list it
// was given, asks the program for every listed score and then for one path of its own as MIDI files, and records
// each answer. Where it writes (set by the test through the environment):
//   CORV_CDWRITER_LOG          the record, one line per event, appended
//   CORV_CDWRITER_MIDI_FOLDER  the folder of the MIDI files it asks for (track1.mid, track2.mid, ...)
//   CORV_CDWRITER_ASK          the path of its own (none when unset)
// Built a second time without its run export, as a damaged library.

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/CdWriterAbi.h"

namespace {

void Record(const std::string& line) {
    if (const char* log = std::getenv("CORV_CDWRITER_LOG"))
        std::ofstream(log, std::ios::app) << line << '\n';
}

}  // namespace

#ifndef CORV_WITHOUT_RUN_EXPORT
extern "C" __attribute__((visibility("default"))) void CVCD_Run(void* hostWindow, const char* const* paths,
                                                                corv::TCdWriterExportMidi exportMidi, void* context) {
    Record(std::string("host ") + (hostWindow != nullptr ? "window" : "none"));
    const char* folder = std::getenv("CORV_CDWRITER_MIDI_FOLDER");
    int track = 0;
    const auto ask = [&](const char* score) {
        const std::string midi =
            std::string(folder != nullptr ? folder : "/tmp") + "/track" + std::to_string(++track) + ".mid";
        const int answer = exportMidi != nullptr ? exportMidi(context, score, midi.c_str()) : -1;
        Record(std::string("ask ") + score + " -> " + std::to_string(answer) + " " + midi);
    };
    if (paths == nullptr) {
        Record("list null");
    } else {
        int count = 0;
        while (paths[count] != nullptr)
            ++count;
        Record("list " + std::to_string(count));
        for (int i = 0; i < count; ++i)
            Record(std::string("path ") + paths[i]);
        for (int i = 0; i < count; ++i)
            ask(paths[i]);
    }
    if (const char* own = std::getenv("CORV_CDWRITER_ASK"))
        ask(own);
}
#else
extern "C" __attribute__((visibility("default"))) int CVCD_DefaultSettings() {
    return 0;
}
#endif
