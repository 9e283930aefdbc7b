#pragma once
// What the undo tests of the MIDI model share: a document that hands the recorder the model as its MIDI root,
// a text dump of the whole model that an exact undo must give back, and the check of one edit's undo and redo
// against it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/IEditDocument.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiDurationEvent.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiFileBuffer.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"

namespace corv::test {

// The whole model as text: what an exact undo must give back.
inline std::string DumpModel(CMidi& midi) {
    std::ostringstream out;
    out << "division " << midi.GetDivision() << '\n';
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart& part = *midi.GetPart(p);
        for (int s = 0; s < part.GetSystemCount(); ++s) {
            const CMidiSystem& system = *part.GetSystem(s);
            const TMidiTimeSignature signature = system.GetTimeSignature();
            out << "system #" << system.GetId() << " at " << system.GetStartTick() << " in " << signature.numerator
                << '/' << signature.denominator << ' ' << signature.clocksPerClick << ' '
                << signature.thirtySecondsPerQuarter << '\n';
        }
        for (int t = 0; t < part.GetTrackCount(false); ++t) {
            const CMidiTrack& track = *part.GetTrack(t);
            out << "track #" << track.GetId() << " '" << track.GetName() << "'\n";
            for (int s = 0; s < part.GetSystemCount(); ++s) {
                const CMidiMeasure* measure = part.GetSystem(s)->GetMeasureForTrack(&track);
                if (!measure)
                    continue;
                out << " measure #" << measure->GetId() << " in " << s << '\n';
                // In the measure's order: a file written from the model keeps it, and so must an undo.
                for (const CMidiTrackEvent* event : measure->GetEvents()) {
                    std::ostringstream line;
                    // An end event is made afresh with its note: it is known by its note.
                    if (const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(event)) {
                        line << "  end of #" << (end->GetOwner() ? end->GetOwner()->GetId() : 0) << " at "
                             << end->GetOffset() << '/' << end->GetNotatedOffset();
                        out << line.str() << '\n';
                        continue;
                    }
                    line << "  #" << event->GetId() << " status " << event->GetStatusByte() << " at "
                         << event->GetOffset() << '/' << event->GetNotatedOffset() << " bytes";
                    CMidiFileBuffer buffer;
                    if (event->WriteToFile(buffer, kModePerformed)) {
                        for (const std::uint8_t byte : buffer.GetBytes())
                            line << ' ' << static_cast<int>(byte);
                    }
                    if (const auto* channelEvent = dynamic_cast<const CMidiEvent*>(event)) {
                        const CMidiInstrument* instrument = channelEvent->GetInstrument();
                        line << " instrument " << (instrument ? instrument->GetId() : 0);
                    }
                    out << line.str() << '\n';
                }
            }
        }
    }
    if (const CInstrumentList* list = midi.GetInstrumentList()) {
        for (const auto& instrument : list->Instruments()) {
            const CMidiInstrument& i = *instrument;
            out << "instrument #" << i.GetId() << " program " << int(i.GetProgram()) << " port " << i.GetPort()
                << " channel " << int(i.GetChannel()) << " fixed " << i.IsFixedChannel() << " percussion "
                << i.IsPercussion() << " transposition " << i.GetTransposition() << " pan " << int(i.GetPan()) << '/'
                << i.IsPanSetByUser() << " volume " << int(i.GetVolume()) << '/' << i.IsVolumeSetByUser() << " mute "
                << i.IsMuted() << " solo " << i.IsSolo() << " '" << i.GetName() << "' uses " << i.GetUseCount() << '\n';
        }
    }
    return out.str();
}

// The first line where two dumps differ, for a failure message.
inline std::string FirstDifference(const std::string& got, const std::string& wanted) {
    std::istringstream a(got);
    std::istringstream b(wanted);
    std::string lineA;
    std::string lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            return "no difference";
        if (lineA != lineB || moreA != moreB)
            return "line " + std::to_string(line) + ": '" + lineA + "' instead of '" + lineB + "'";
    }
}

class CMidiEditDocument : public IEditDocument {
public:
    explicit CMidiEditDocument(CMidi& midi) : m_midi(midi) {}
    CMidi* GetMidi() override { return &m_midi; }
    IMidiPathRoot* GetMidiPathRoot() override { return &m_midi; }

private:
    CMidi& m_midi;
};

// Runs one edit in its own undo step and checks undo and redo against the dumps; leaves the edit done.
inline void CheckMidiEdit(CMidi& midi, COperationRecorder& recorder, COperationHistory& history,
                          const std::string& name, const std::function<bool(COperationRecorder&)>& edit) {
    SCOPED_TRACE(name);
    const std::string before = DumpModel(midi);
    recorder.Begin(44164);
    ASSERT_TRUE(edit(recorder));
    ASSERT_TRUE(recorder.End());
    const std::string after = DumpModel(midi);
    EXPECT_NE(after, before);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(DumpModel(midi), before);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(DumpModel(midi), after);
}

}  // namespace corv::test
