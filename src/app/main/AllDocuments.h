#pragma once
// Work done on every open document at once: recomputing the scores' event times after the playback set-up
// changed, and handing each document's instruments to the MIDI devices again after the devices changed. The
// main window's playback commands and the device dialogs call them with the application's documents.

#include <functional>
#include <vector>

namespace corv {

class CCorvanelle4Doc;
class CMidiDeviceManager;

// Every score document recomputes the event times of each measure of its score.
void RecalcAllScores(const std::vector<CCorvanelle4Doc*>& documents);

// Every score or MIDI document sends the set-up of each of its instruments (program, volume, pan, transposition)
// to the devices; then `refreshConsole` tells the playback console to show the new state. Without devices only
// the console is refreshed.
void ReassignAllInstruments(const std::vector<CCorvanelle4Doc*>& documents, CMidiDeviceManager* devices,
                            const std::function<void()>& refreshConsole);

}  // namespace corv
