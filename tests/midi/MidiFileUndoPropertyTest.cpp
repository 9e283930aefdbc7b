// Random edits of a MIDI file another program wrote, through every undoable edit of the MIDI model: every undo
// gives back the text dump of the model and the Standard MIDI File it writes from before its edit, every redo
// those from after it, no edit the
// walk offers fails, and every event names an instrument the model's list holds. One run replays a fixed seed;
// the other takes CORV_UNDO_SEED or a fresh seed and prints it. CORV_UNDO_TRACE names every step on stderr.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiFileReader.h"
#include "midi/CMidiFileWriter.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/COpMidiEventTimeChg.h"
#include "midi/COpMidiInstrumentBase.h"
#include "midi/COpMidiNoteChainDel.h"
#include "midi/COpMidiNoteChg.h"
#include "midi/COpMidiTimeSignatureChg.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"
#include "support/CUndoPropertyHarness.h"

namespace corv {
namespace {

using test::DumpModel;
using test::FirstDifference;

// The first event that names an instrument the model's list does not hold, as text; empty when there is none.
std::string UnlistedInstrument(const CMidi& midi) {
    // Goes through every part, although the walk edits part 0 alone. A missing track is skipped by
    // the null check in the measure loop.
    const CInstrumentList* list = midi.GetInstrumentList();
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart& part = *midi.GetPart(p);
        for (int t = 0; t < part.GetTrackCount(false); ++t) {
            const CMidiTrack* track = part.GetTrack(t);
            for (int m = 0; track && m < track->GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* event : track->GetMeasure(m)->GetEvents()) {
                    // Stays null for an event that is neither a channel event nor an
                    // instrument-name text, and for one that has no instrument, so neither is
                    // reported.
                    const CMidiInstrument* instrument = nullptr;
                    if (const auto* channelEvent = dynamic_cast<const CMidiEvent*>(event))
                        instrument = channelEvent->GetInstrument();
                    else if (const auto* named = dynamic_cast<const CMidiInstrumentNameText*>(event))
                        instrument = named->GetInstrument();
                    // Compares the object, not just the id: an event still pointing at an
                    // instrument whose id the list now gives to another object is reported too.
                    // With no list at all, any named instrument counts as unlisted.
                    if (instrument && (!list || list->FindById(instrument->GetId()) != instrument))
                        return "event " + std::to_string(event->GetId()) + " names instrument " +
                               std::to_string(instrument->GetId()) + ", which the list does not hold";
                }
            }
        }
    }
    return {};
}

// A model read from a file, with a recorder that keeps an undo history, and the random edits of the walk.
class CMidiFileWalk {
public:
    // An edit answers -1 when it found nothing to do (the model must be unchanged), else whether it succeeded.
    using TEdit = std::function<int(COperationRecorder&)>;

    // The seed feeds the one generator behind the whole walk. A failed read still gives a complete
    // object with both file sizes at 0, so the caller has to check WasRead() before it runs an
    // edit.
    CMidiFileWalk(const std::filesystem::path& file, std::uint32_t seed) : m_random(seed) {
        m_midi.SetDocument(&m_document);
        // As the document wires them: a program change that follows its instrument changes it through the model.
        m_document.m_instruments.SetDocumentModel(&m_midi);
        CMidiFileReader reader(file.string());
        m_read = reader.Read(m_midi);
        // The sizes as read from the file, taken before any edit. The growing edits measure the
        // part against them: with 40 systems in the file, an addition still runs at 80 systems and
        // is turned down from 81 on.
        m_fileSystems = m_read ? m_midi.GetPart(0)->GetSystemCount() : 0;
        m_fileTracks = m_read ? m_midi.GetPart(0)->GetTrackCount(false) : 0;
        m_history.SetDocument(&m_edit);
        // The registered lambdas capture this, so the walk must stay at the address where it was
        // built for as long as its edits are used.
        AddEdits();
    }
    // Runs before the members are destroyed, so the parts go while the document, its instruments
    // and the history still exist.
    ~CMidiFileWalk() { m_midi.RemoveAllParts(); }

    bool WasRead() const { return m_read; }
    CMidi& Midi() { return m_midi; }
    COperationHistory& History() { return m_history; }
    COperationRecorder& Recorder() { return m_recorder; }
    const std::vector<std::pair<std::string, TEdit>>& Edits() const { return m_edits; }
    // Gives 0 to count - 1. A count of 0 or less gives 0 without drawing, so a caller with an
    // empty range has to check for it itself. RunFileWalk chooses its steps through the same
    // generator: one draw more or less anywhere changes everything a seed does afterwards.
    int Pick(int count) { return count > 0 ? std::uniform_int_distribution<int>(0, count - 1)(m_random) : 0; }

private:
    // Every edit works on the first part. The reference is fetched anew each time, so nothing in
    // the walk keeps it across an undo.
    CMidiPart& Part() { return *m_midi.GetPart(0); }
    // A user track (the conductor track, in slot 0, is left to the event edits).
    CMidiTrack* AnyTrack() { return Part().GetTrack(1 + Pick(Part().GetTrackCount(false) - 1)); }
    // Null when the drawn track has no measures, even if another track has some. There is no
    // second draw; the calling edit answers -1 instead.
    CMidiMeasure* AnyMeasure() {
        CMidiTrack* track = AnyTrack();
        return track->GetMeasureCount() > 0 ? track->GetMeasure(Pick(track->GetMeasureCount())) : nullptr;
    }
    // Any event of the class in any track, the conductor track included; null when the model holds none.
    template <typename TEvent>
    TEvent* AnyEvent() {
        // Gathers the candidates anew on each call, because earlier edits, undos and redos add and
        // remove events. The choice is even among events, not tracks, so a track with many events
        // is hit more often.
        std::vector<TEvent*> found;
        for (int t = 0; t < Part().GetTrackCount(false); ++t) {
            CMidiTrack* track = Part().GetTrack(t);
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                for (CMidiTrackEvent* event : track->GetMeasure(m)->GetEvents()) {
                    // The cast also accepts derived classes: asking for CMidiTrackEvent gathers
                    // every event, and asking for CMidiEvent gathers notes along with the other
                    // channel events.
                    if (auto* wanted = dynamic_cast<TEvent*>(event))
                        found.push_back(wanted);
                }
            }
        }
        return found.empty() ? nullptr : found[static_cast<std::size_t>(Pick(static_cast<int>(found.size())))];
    }
    // A note that starts and ends in its measure.
    CMidiNote* AnyUntiedNote() {
        // One draw without a retry: the answer is also null when the drawn note is tied, although
        // untied notes may exist elsewhere.
        CMidiNote* note = AnyEvent<CMidiNote>();
        return note && !note->GetTieNext() && !note->GetTiePrevious() ? note : nullptr;
    }
    // A plain pointer to an entry the list goes on holding; null when the list is empty. Edits
    // that accept null as "no instrument" pass it straight on.
    CMidiInstrument* AnyInstrument() {
        const auto& list = m_document.m_instruments.Instruments();
        return list.empty() ? nullptr : list[static_cast<std::size_t>(Pick(static_cast<int>(list.size())))].get();
    }
    // One that no event plays through and no instrument-name text names (the deletion refuses those).
    CMidiInstrument* UnusedInstrument() {
        // The name texts are gathered separately because a use count of 0 is not taken as enough:
        // an instrument may have no event playing through it and still be named by a text.
        std::vector<const CMidiInstrument*> named;
        for (int t = 0; t < Part().GetTrackCount(false); ++t) {
            const CMidiTrack& track = *Part().GetTrack(t);
            for (int m = 0; m < track.GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
                    if (const auto* text = dynamic_cast<const CMidiInstrumentNameText*>(event))
                        named.push_back(text->GetInstrument());
                }
            }
        }
        // Takes the first match in list order rather than a random one, so this choice uses up no
        // random number.
        for (const auto& instrument : m_document.m_instruments.Instruments()) {
            if (instrument->GetUseCount() == 0 &&
                std::find(named.begin(), named.end(), instrument.get()) == named.end())
                return instrument.get();
        }
        return nullptr;
    }
    // One to six bytes, so never an empty block, each from 0 to 127. The high bit stays clear, as
    // MIDI requires of data bytes.
    std::vector<std::uint8_t> AnyBytes() {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(1 + Pick(6)));
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(Pick(128));
        return bytes;
    }
    // An edit of one event of the class; -1 when the model holds none.
    template <typename TEvent>
    void AddEventEdit(const std::string& name, std::function<bool(COperationRecorder&, TEvent&)> edit) {
        // Captures the edit by value, since the parameter is gone by the time the walk calls the
        // lambda. The event is looked up at the call, not at registration, and the bool becomes 1
        // or 0, which leaves -1 free to mean that no such event exists.
        m_edits.emplace_back(name, [this, edit](COperationRecorder& r) {
            TEvent* event = AnyEvent<TEvent>();
            return event ? int(edit(r, *event)) : -1;
        });
    }

    void AddEdits();
    void AddStructureEdits();
    void AddStructureEditsOfTheModel();
    void AddValueEdits();
    void AddKindInserts();
    // A tick within the part's systems, or up to two bars past its end.
    std::int32_t AnyTickNearTheEnd() {
        // With an end at 10240 and a last system of 1024 ticks, the draw covers 0 to 12287, so
        // about one in six falls past the end.
        const std::int32_t end = Part().GetEndTime();
        return Pick(end + 2 * Part().GetLastSystem()->GetLength());
    }

    // The order of the members matters: the edit document is built on the model, and the recorder
    // takes the addresses of the edit document and the history and the document's id counter.
    // Destruction runs the other way, so the recorder and history go before the model, and the
    // model before the document.
    std::mt19937 m_random;
    test::CMidiTestDocument m_document;
    CMidi m_midi;
    bool m_read = false;
    int m_fileSystems = 0;
    int m_fileTracks = 0;
    test::CMidiEditDocument m_edit{m_midi};
    COperationHistory m_history;
    COperationRecorder m_recorder{&m_edit, &m_history, m_document.GetIdCounter()};
    std::vector<std::pair<std::string, TEdit>> m_edits;
};

// The order of these calls, and of the entries within them, gives each edit the index that
// RunFileWalk draws. Adding, removing or reordering an edit makes a seed replay a different walk.
void CMidiFileWalk::AddEdits() {
    AddStructureEdits();
    AddStructureEditsOfTheModel();
    AddValueEdits();
    AddKindInserts();
}

// The model's own undoable structure and note edits, each in the named edit the MIDI editor records.
void CMidiFileWalk::AddStructureEditsOfTheModel() {
    // More than two tracks means the conductor and at least two others, so one track is left for
    // AnyTrack() afterwards. A track with tied notes is left alone and counts as nothing to do.
    m_edits.emplace_back("track removed", [this](auto& r) {
        CMidiTrack* track = AnyTrack();
        return Part().GetTrackCount(false) > 2 && !track->HasTiedNotes() ? int(track->RemoveWithUndo(&r)) : -1;
    });
    // The additions stop once the part holds twice the file's tracks or systems: a larger model only slows the
    // walk down.
    m_edits.emplace_back("track added with a measure in every system", [this](auto& r) {
        if (Part().GetTrackCount(false) > 2 * m_fileTracks)
            return -1;
        // The position runs from 1 to the track count: slot 0 stays with the conductor track, and
        // the highest value puts the new track at the end.
        return int(AddMidiTrackWithUndo(&r, Part(), 1 + Pick(Part().GetTrackCount(false)), "added") != nullptr);
    });
    m_edits.emplace_back("system added in the meter of the one before", [this](auto& r) {
        if (Part().GetSystemCount() > 2 * m_fileSystems)
            return -1;
        // Adding one to the count lets the index go from 0 to the number of systems, so the place
        // before the first system and the place after the last are both tried.
        return int(CMidiSystem::AddSystemWithUndo(&r, Part(), Pick(Part().GetSystemCount() + 1)) != nullptr);
    });
    m_edits.emplace_back("measure at a tick past the end", [this](auto& r) {
        if (Part().GetSystemCount() > 2 * m_fileSystems)
            return -1;
        // Most draws fall inside the part, where nothing may need to be added. RunFileWalk allows
        // for that: a success that leaves the undo count as it was gets no snapshot.
        return int(AnyTrack()->GetMeasureAtWithUndo(&r, AnyTickNearTheEnd(), false) != nullptr);
    });
    // Numerators run from 1 to 7, and the shift gives denominators of 2, 4 or 8. Success is judged
    // by reading the signature back from the system, so drawing the signature it already has
    // passes as well.
    m_edits.emplace_back("time signature through the system", [this](auto& r) {
        CMidiSystem& system = *Part().GetSystem(Pick(Part().GetSystemCount()));
        const std::int32_t numerator = 1 + Pick(7);
        const std::int32_t denominator = 1 << (1 + Pick(3));
        system.ChangeTimeSignatureWithUndo(&r, numerator, denominator);
        return int(system.GetNumerator() == numerator && system.GetDenominator() == denominator);
    });
    m_edits.emplace_back("key signature of a system", [this](auto& r) {
        CMidiSystem& system = *Part().GetSystem(Pick(Part().GetSystemCount()));
        // Pick(15) - 7 runs from -7 to 7, the range from seven flats to seven sharps that a
        // Standard MIDI File allows; the second draw is the 0 or 1 of its major or minor flag.
        return int(system.SetKeySignatureWithUndo(&r, Pick(15) - 7, Pick(2)));
    });
    m_edits.emplace_back("key signature of a measure", [this](auto& r) {
        CMidiMeasure* measure = AnyMeasure();
        return measure ? int(measure->SetKeySignatureWithUndo(&r, Pick(15) - 7, Pick(2))) : -1;
    });
    m_edits.emplace_back("program of an instrument", [this](auto& r) {
        // One that an event plays through: the change reaches the tracks that use it.
        CMidiEvent* event = AnyEvent<CMidiEvent>();
        CMidiInstrument* instrument = event ? event->GetInstrument() : nullptr;
        return instrument ? int(m_midi.ChangeProgramWithUndo(r, *instrument, Pick(128))) : -1;
    });
    AddEventEdit<CMidiNote>("note key and velocity through the note", [this](auto& r, auto& note) {
        // Keys from 30 to 89 and velocities from 1 to 126. Velocity 0 is left out because MIDI
        // reads a note-on with velocity 0 as a note-off.
        return note.SetKeyAndVelocityWithUndo(&r, 30 + Pick(60), 1 + Pick(126));
    });
    // While the part is small enough, the chain gets 1 tick to three bars, which is 1 to 3072 in
    // bars of 1024 ticks, so it can be made to cross bar lines. Once the part has more than twice
    // the file's systems, the length is halved instead, which cannot push the end of the part
    // further out.
    AddEventEdit<CMidiNote>("note chain length", [this](auto& r, auto& note) {
        if (Part().GetSystemCount() > 2 * m_fileSystems)
            return note.SetChainDurationWithUndo(&r, note.GetTieChainLength(kModePerformed) / 2);
        return note.SetChainDurationWithUndo(&r, 1 + Pick(3 * note.GetMidiMeasure()->GetLength()));
    });
    m_edits.emplace_back("note time and length", [this](auto& r) {
        CMidiNote* note = AnyEvent<CMidiNote>();
        // A note with a tie to an earlier one is passed over, so the edit starts from the head of
        // a chain or from an untied note.
        if (!note || note->GetTiePrevious() || Part().GetSystemCount() > 2 * m_fileSystems)
            return -1;
        // The start can be any tick of the part and the length goes up to four quarter notes: 1 to
        // 1024 ticks at a division of 256. A late start may therefore reach past the last system,
        // which is why the size check above applies here too.
        return int(note->SetTimeAndDurationWithUndo(&r, Pick(Part().GetEndTime()), 1 + Pick(4 * m_midi.GetDivision())));
    });
    m_edits.emplace_back("note copied with a length", [this](auto& r) {
        CMidiNote* note = AnyEvent<CMidiNote>();
        CMidiMeasure* measure = AnyMeasure();
        if (!note || !measure)
            return -1;
        const std::int32_t offset = Pick(measure->GetLength());
        // Within the systems the part has: the copy appends none.
        const std::int32_t room = Part().GetEndTime() - measure->GetStartTick() - offset;
        return int(note->InsertCopyWithDuration(&r, *measure, offset, 1 + Pick(std::max(1, room - 1))) != nullptr);
    });
}

// Every kind's insertion with its values.
void CMidiFileWalk::AddKindInserts() {
    // Wraps an insertion so that the lambdas below supply just the values: the measure and an
    // offset from 0 to its length - 1 are drawn here. A null result becomes 0, which RunFileWalk
    // treats as a failed edit.
    const auto insert = [this](const std::string& name,
                               std::function<bool(COperationRecorder&, CMidiMeasure&, std::int32_t)> make) {
        m_edits.emplace_back(name, [this, make](COperationRecorder& r) {
            // AnyMeasure() leaves out the track in slot 0, so one time in four the measure is the
            // first one of a random system instead, whichever track it belongs to.
            CMidiMeasure* measure =
                Pick(4) == 0 ? Part().GetSystem(Pick(Part().GetSystemCount()))->GetFirstMeasure() : AnyMeasure();
            return measure ? int(make(r, *measure, Pick(measure->GetLength()))) : -1;
        });
    };
    insert("meta data inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        return CMidiMetaData::InsertWithUndo(&r, 0x0A, measure, offset, AnyBytes()) != nullptr;
    });
    insert("meta number inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        const int type = Pick(2) == 0 ? kMetaSequenceNumber : kMetaChannelPrefix;
        // Values from 0 to 15 suit both types: a channel prefix names one of sixteen channels, and
        // a sequence number has room for far more.
        return CMidiMetaNumber::InsertWithUndo(&r, type, measure, offset, static_cast<std::uint32_t>(Pick(16))) !=
               nullptr;
    });
    insert("SMPTE offset inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        // One byte for each field, lowest first: 0 to 23, 0 to 59, 0 to 59 and 0 to 29. Draws of
        // 5, 10, 20 and 3 pack to 0x03140A05. The 0 to 99 passed separately is the fifth field of
        // an SMPTE offset, the hundredths of a frame.
        const auto packed = static_cast<std::uint32_t>(Pick(24) | Pick(60) << 8 | Pick(60) << 16 | Pick(30) << 24);
        return CMidiMetaSMPTE::InsertWithUndo(&r, measure, offset, packed, Pick(100)) != nullptr;
    });
    insert("text inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        // Not a track name: the track takes the name of its first one, and keeps it when that one goes.
        const int types[] = {kMetaText, kMetaCopyright, kMetaLyric, kMetaMarker};
        // The bound of 4 has to match the number of types in the array; a type added there is not
        // drawn until the bound grows with it.
        return CMidiMetaText::InsertWithUndo(&r, types[Pick(4)], measure, offset, "new " + std::to_string(Pick(99))) !=
               nullptr;
    });
    insert("key signature inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        return CMidiMetaKeySignature::InsertWithUndo(&r, measure, offset, Pick(15) - 7, Pick(2)) != nullptr;
    });
    insert("tempo inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        // From 200000 to 999999, which as microseconds per quarter note is 300 down to just over
        // 60 beats a minute.
        return CMidiTempo::InsertWithUndo(&r, measure, offset, 200000 + Pick(800000)) != nullptr;
    });
    insert("time signature inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        const TMidiTimeSignature signature{1 + Pick(7), 1 << (1 + Pick(3)), 24, 8};
        return CMidiTimeSignature::InsertWithUndo(&r, measure, offset, signature) != nullptr;
    });
    insert("system exclusive inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        return CMidiSysExEvent::InsertWithUndo(&r, measure, offset, AnyBytes()) != nullptr;
    });
    insert("event copied", [this](auto& r, auto& measure, std::int32_t offset) {
        CMidiTrackEvent* event = AnyEvent<CMidiTrackEvent>();
        // A note copied with its length: within the systems the part has.
        auto* note = dynamic_cast<CMidiNote*>(event);
        // These lambdas answer bool and cannot say -1, so a case with nothing to copy answers
        // true. The undo count then stays as it was and RunFileWalk records no edit. A note is
        // passed over when the copy would reach the end of the part or go beyond it.
        if (!event || (note && measure.GetStartTick() + offset + note->GetDuration() >= Part().GetEndTime()))
            return true;
        // Note-offs and end-of-track events are not copied on their own; drawing one of them also
        // counts as a success without an edit.
        const bool copies = event->GetStatusByte() != kMidiNoteOff &&
                            !(event->GetStatusByte() == kMidiMeta && event->GetSubType() == kMetaEndOfTrack);
        return !copies || event->InsertCopyAt(&r, measure, offset) != nullptr;
    });
    m_edits.emplace_back("instrument of the program change in force", [this](auto& r) {
        CMidiTrackEvent* event = AnyEvent<CMidiTrackEvent>();
        return event ? int(event->RefreshInstrument(&r)) : -1;
    });
    insert("system common inserted", [this](auto& r, auto& measure, std::int32_t offset) {
        // The status is 0xF1, 0xF2 or 0xF3, the system common messages that carry data in MIDI.
        return CMidiSysCommon::InsertWithUndo(&r, 0xF1 + Pick(3), measure, offset, AnyBytes()) != nullptr;
    });
}

// Notes, instruments, tracks, systems, measures, events and time signatures.
void CMidiFileWalk::AddStructureEdits() {
    m_edits.emplace_back("note key and velocity", [this](auto& r) {
        CMidiNote* note = AnyEvent<CMidiNote>();
        // Hands the operation to the recorder directly, where the edit named "note key and
        // velocity through the note" goes through the note's own method. Both paths draw from the
        // same ranges and have to undo equally well.
        return note ? int(r.Do(std::make_unique<COpMidiNoteChg>(*note, 30 + Pick(60), 1 + Pick(126)))) : -1;
    });
    m_edits.emplace_back("note length within its bar", [this](auto& r) {
        CMidiNote* note = AnyUntiedNote();
        if (!note)
            return -1;
        // A note at offset 1000 in a bar of 1024 ticks has room 24 and gets a length of 1 to 23,
        // so it stays untied. With room 1 there is no length to choose from and the edit answers
        // -1.
        const std::int32_t room = note->GetMidiMeasure()->GetLength() - note->GetOffset();
        return room > 1 ? int(r.Do(std::make_unique<COpMidiEventDurationChg>(*note, 1 + Pick(room - 1)))) : -1;
    });
    m_edits.emplace_back("note moved within its bar", [this](auto& r) {
        CMidiNote* note = AnyUntiedNote();
        if (!note)
            return -1;
        CMidiMeasure* measure = note->GetMidiMeasure();
        // The tick is drawn first because it limits the length: the note has to end before the bar
        // does. On the last tick of the bar the length comes out as 0, so zero-length notes are
        // part of what the walk covers.
        const std::int32_t tick = measure->GetStartTick() + Pick(measure->GetLength());
        return int(
            r.Do(std::make_unique<COpMidiEventTimeDurationChg>(*note, tick, Pick(measure->GetEndTick() - tick))));
    });
    m_edits.emplace_back("note deleted", [this](auto& r) {
        CMidiNote* note = AnyUntiedNote();
        return note ? int(note->DeleteWithUndo(&r)) : -1;
    });
    m_edits.emplace_back("tie chain deleted", [this](auto& r) {
        CMidiNote* note = AnyEvent<CMidiNote>();
        // Starts at the head of the chain, so the whole chain goes whichever of its notes was
        // drawn.
        return note ? int(r.Do(std::make_unique<COpMidiNoteChainDel>(*note->GetTieHead()))) : -1;
    });
    m_edits.emplace_back("event moved", [this](auto& r) {
        CMidiTrackEvent* event = AnyEvent<CMidiTrackEvent>();
        if (!event || event->GetStatusByte() == kMidiNoteOff)
            return -1;
        // Into one of the track's measures: where it has none, the move is refused.
        CMidiTrack* track = event->GetTrack();
        // The track has at least one measure, the one that holds the event, so this draw always
        // has something to choose from. Events of the conductor track take part and stay in that
        // track.
        const CMidiMeasure* measure = track->GetMeasure(Pick(track->GetMeasureCount()));
        return int(event->SetTimeWithUndo(&r, measure->GetStartTick() + Pick(measure->GetLength())));
    });
    m_edits.emplace_back("event deleted", [this](auto& r) {
        CMidiTrackEvent* event = AnyEvent<CMidiTrackEvent>();
        // Notes have deletion edits of their own, above, that take ties into account, and a
        // note-off is not deleted by itself.
        if (!event || event->GetStatusByte() == kMidiNoteOff || dynamic_cast<CMidiNote*>(event))
            return -1;
        return int(event->DeleteWithUndo(&r));
    });
    m_edits.emplace_back("event inserted", [this](auto& r) {
        // As in the insertions with values, one draw in four takes a system's first measure,
        // because AnyMeasure() leaves out slot 0.
        CMidiMeasure* measure =
            Pick(4) == 0 ? Part().GetSystem(Pick(Part().GetSystemCount()))->GetFirstMeasure() : AnyMeasure();
        // Every row of the factory that makes an event.
        const std::pair<int, int> kinds[] = {
            {kMidiNoteOn, 0},
            {kMidiKeyPressure, 0},
            {kMidiControlChange, 7},
            {kMidiControlChange, 1},
            {kMidiProgramChange, 0},
            {kMidiChannelPressure, 0},
            {kMidiPitchBend, 0},
            {kMidiSysEx, 0xF0},
            {kMidiSysCommon, 0xF2},
            {kMidiMeta, kMetaText},
            {kMidiMeta, kMetaInstrumentName},
            {kMidiMeta, kMetaSequenceNumber},
            {kMidiMeta, kMetaTempo},
            {kMidiMeta, kMetaSmpteOffset},
            {kMidiMeta, kMetaKeySignature},
            {kMidiMeta, kMetaTimeSignature},
            {kMidiMeta, 0x0A},
            {kMidiMeta, kMetaChannelPrefix},
        };
        // The bound comes from the array, so a row added to the table is drawn without further
        // change. The second number of a row narrows down its status, for example the controller
        // of a control change or the type of a meta event.
        const auto& [status, type] = kinds[Pick(static_cast<int>(std::size(kinds)))];
        return measure ? int(CMidiTrackEvent::InsertWithUndo(&r, *measure, Pick(measure->GetLength()), status, type) !=
                             nullptr)
                       : -1;
    });
    m_edits.emplace_back("channel", [this](auto& r) {
        auto* event = AnyEvent<CMidiEvent>();
        return event && event->GetInstrument() ? int(event->SetChannelWithUndo(&r, Pick(16))) : -1;
    });
    m_edits.emplace_back("instrument of an event", [this](auto& r) {
        auto* event = AnyEvent<CMidiEvent>();
        // One time in five the instrument is taken away instead of replaced. An empty instrument
        // list has the same effect, since AnyInstrument() then gives null.
        return event ? int(event->SetInstrumentWithUndo(&r, Pick(5) == 0 ? nullptr : AnyInstrument())) : -1;
    });
    m_edits.emplace_back("instrument of a name text", [this](auto& r) {
        auto* text = AnyEvent<CMidiInstrumentNameText>();
        return text ? int(text->SetInstrumentWithUndo(&r, Pick(3) == 0 ? nullptr : AnyInstrument())) : -1;
    });
    m_edits.emplace_back("instrument program", [this](auto& r) {
        // Drawn from the list, so it may be one that no event uses, unlike in the edit that
        // changes the program of an instrument through the model.
        CMidiInstrument* instrument = AnyInstrument();
        return instrument ? int(r.Do(std::make_unique<COpMidiInstrumentChg>(*instrument, Pick(128)))) : -1;
    });
    m_edits.emplace_back("instrument deleted", [this](auto& r) {
        CMidiInstrument* instrument = UnusedInstrument();
        return instrument ? int(r.Do(std::make_unique<COpMidiInstrumentDel>(*instrument))) : -1;
    });
    m_edits.emplace_back("instrument inserted", [this](auto& r) {
        return int(InsertInstrumentWithUndo(&r, m_midi, Pick(128), 0, Pick(16), Pick(2) == 1, false) != nullptr);
    });
    m_edits.emplace_back("track inserted", [this](auto& r) {
        return int(Part().InsertTrackWithUndo(&r, 1 + Pick(Part().GetTrackCount(false)), "new") != nullptr);
    });
    m_edits.emplace_back("track deleted", [this](auto& r) {
        CMidiTrack* track = AnyTrack();
        // The same conditions as for the track removed through RemoveWithUndo(): one track besides
        // the conductor has to remain, and no note may be tied.
        return Part().GetTrackCount(false) > 2 && !track->HasTiedNotes() ? int(track->DeleteWithUndo(&r)) : -1;
    });
    m_edits.emplace_back("system inserted", [this](auto& r) {
        return int(Part().InsertSystemWithUndo(&r, Pick(Part().GetSystemCount() + 1)) != nullptr);
    });
    m_edits.emplace_back("measure emptied and deleted", [this](auto& r) {
        CMidiMeasure* measure = AnyMeasure();
        // A tie joins notes across a bar line, so a measure with tied notes is passed over rather
        // than cutting a chain apart.
        return measure && !measure->HasTiedNotes() ? int(measure->DeleteWithUndo(&r)) : -1;
    });
    m_edits.emplace_back("measure inserted", [this](auto& r) {
        CMidiTrack* track = AnyTrack();
        // Fills the first gap of the drawn track, such as one that a deleted measure left behind.
        // A track with a measure in every system has none, and the edit answers -1.
        for (int s = 0; s < Part().GetSystemCount(); ++s) {
            if (!Part().GetSystem(s)->GetMeasureForTrack(track))
                return int(CMidiMeasure::InsertMeasureWithUndo(&r, *track, *Part().GetSystem(s)) != nullptr);
        }
        return -1;
    });
    m_edits.emplace_back("time signature of a system", [this](auto& r) {
        const CMidiSystem& system = *Part().GetSystem(Pick(Part().GetSystemCount()));
        const TMidiTimeSignature signature{1 + Pick(7), 1 << (1 + Pick(3)), 24, 8};
        // Drawing the signature the system already has would change nothing, so it is reported as
        // nothing to do and the model is checked to be unchanged.
        if (signature == system.GetTimeSignature())
            return -1;
        return int(r.Do(std::make_unique<COpMidiTimeSignatureChg>(system, signature)));
    });
    AddEventEdit<CMidiTimeSignature>("time signature event", [this](auto& r, auto& event) {
        // The third value becomes 24 or 48, so an edit can also change a signature whose numerator
        // and denominator stay the same.
        return event.SetWithUndo(&r, TMidiTimeSignature{1 + Pick(7), 1 << (1 + Pick(3)), 24 * (1 + Pick(2)), 8});
    });
    m_edits.emplace_back("division", [this](auto& r) {
        // Coarser and finer time bases than the file's 256, an odd one among them, so that ticks fall between the
        // new grid's. Events keep their ticks, so a finer grid appends systems, and events moved into them and a
        // finer grid again would multiply them: once the part holds twice the file's systems, only coarser ones.
        const std::int32_t divisions[] = {128, 192, 255, 256, 384, 512, 960};
        const std::int32_t division = divisions[Pick(static_cast<int>(std::size(divisions)))];
        // Ticks stay put while the bars change size: a 4/4 bar has 1024 ticks at 256 but 512 at
        // 128, so the same events need twice as many bars. In a grown part at 256, the divisions
        // 128, 192 and 255 are therefore turned down, while 384, 512 and 960 still go ahead.
        const bool grown = Part().GetSystemCount() > 2 * m_fileSystems;
        if (division == m_midi.GetDivision() || (grown && division < m_midi.GetDivision()))
            return -1;
        return int(m_midi.ChangeDivisionWithUndo(&r, division));
    });
}

// The values every kind of event keeps.
void CMidiFileWalk::AddValueEdits() {
    AddEventEdit<CMidiTempo>(
        "tempo", [this](auto& r, auto& event) { return event.SetTempoWithUndo(&r, 200000 + Pick(800000)); });
    // Any controller from 0 to 127 may get a value across the full 14 bits, 0 to 16383.
    AddEventEdit<CMidiControlEvent>(
        "control", [this](auto& r, auto& event) { return event.SetControlWithUndo(&r, Pick(128), Pick(0x4000)); });
    // Gives -8192 to 8191, the 14-bit bend range centred on 0.
    AddEventEdit<CMidiPitchBend>(
        "pitch bend", [this](auto& r, auto& event) { return event.SetBendWithUndo(&r, Pick(0x4000) - 0x2000); });
    AddEventEdit<CMidiChannelPressure>(
        "pressure", [this](auto& r, auto& event) { return event.SetPressureWithUndo(&r, Pick(128)); });
    AddEventEdit<CMidiKeyPressure>("key of a key pressure",
                                   [this](auto& r, auto& event) { return event.SetKeyWithUndo(&r, Pick(128)); });
    m_edits.emplace_back("program change", [this](auto& r) {
        // One that follows its instrument has the instrument's program, which the instrument edits change.
        auto* event = AnyEvent<CMidiProgramChange>();
        return event && !event->FollowsInstrument() ? int(event->SetProgramWithUndo(&r, Pick(128))) : -1;
    });
    AddEventEdit<CMidiSysExEvent>("system exclusive data",
                                  [this](auto& r, auto& event) { return event.SetDataWithUndo(&r, AnyBytes()); });
    AddEventEdit<CMidiMetaData>("meta data",
                                [this](auto& r, auto& event) { return event.SetDataWithUndo(&r, AnyBytes()); });
    AddEventEdit<CMidiMetaNumber>("meta number", [this](auto& r, auto& event) {
        // The value covers 16 bits, 0 to 65535, and is drawn without regard to which type of meta
        // number the event is.
        return event.SetValueWithUndo(&r, static_cast<std::uint32_t>(Pick(0x10000)));
    });
    AddEventEdit<CMidiMetaSMPTE>("SMPTE offset", [this](auto& r, auto& event) {
        const auto packed = static_cast<std::uint32_t>(Pick(24) | Pick(60) << 8 | Pick(60) << 16 | Pick(30) << 24);
        return event.SetOffsetWithUndo(&r, packed, Pick(100));
    });
    AddEventEdit<CMidiMetaText>("text", [this](auto& r, auto& event) {
        return event.SetTextWithUndo(&r, "text " + std::to_string(Pick(1000)));
    });
    // Goes two steps past seven flats and seven sharps on either side: draws of 0 and 18 give -9
    // and 9. The edit must still report success for these.
    AddEventEdit<CMidiMetaKeySignature>(
        "key signature", [this](auto& r, auto& event) { return event.SetWithUndo(&r, Pick(19) - 9, Pick(2)); });
}

// The model's dump followed by the Standard MIDI File the model writes for playback, in hex.
std::string Snapshot(CMidi& midi) {
    // Two views in one string: the dump shows state that the file may leave out, and the file
    // bytes show what the writer makes of that state. A change in either makes two snapshots
    // differ.
    std::string text = DumpModel(midi);
    CMidiFileWriter writer(midi);
    // A model that cannot be written still gives a snapshot, so an undo back to such a state
    // compares equal, while a change between writable and not writable shows up as a difference.
    if (!writer.Build(kModePerformed))
        return text + "no file\n";
    static const char kDigits[] = "0123456789abcdef";
    text += "file ";
    for (const std::uint8_t byte : writer.GetBytes()) {
        // High half of the byte first, so 0x4d becomes "4d".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text + '\n';
}

// With CORV_UNDO_FILES=PREFIX a failure writes the dump wanted to PREFIX.want and the one found to PREFIX.got.
std::string Mismatch(const std::string& got, const std::string& wanted) {
    // Called from the message of a failed assertion, which googletest evaluates just when the
    // check fails, so a passing step writes no files and does not build a second snapshot.
    if (const char* prefix = std::getenv("CORV_UNDO_FILES")) {
        std::ofstream(std::string(prefix) + ".want") << wanted;
        std::ofstream(std::string(prefix) + ".got") << got;
    }
    return FirstDifference(got, wanted);
}

// Returns void because the ASSERT and GTEST_SKIP macros leave the function with a plain return.
// Both tests call it last, so returning early ends the test.
void RunFileWalk(std::uint32_t seed, int steps) {
    const std::filesystem::path file = "/usr/share/games/openttd/baseset/openmsx/5432gone_redfarn.mid";
    // The walk needs this particular file, so a machine without it skips the test instead of
    // failing it.
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "openttd-openmsx is not installed";
    CMidiFileWalk walk(file, seed);
    ASSERT_TRUE(walk.WasRead());
    CMidi& midi = walk.Midi();
    COperationHistory& history = walk.History();
    const bool trace = std::getenv("CORV_UNDO_TRACE") != nullptr;
    // Between steps, snapshots[applied] describes the current model and snapshots has one entry
    // more than names. Entries above applied are undone edits that can still be redone.
    std::vector<std::string> snapshots{Snapshot(midi)};  // snapshots[k]: the model with k edits applied
    std::vector<std::string> names;                      // names[k]: the edit k + 1
    std::size_t applied = 0;
    int edits = 0;
    for (int step = 0; step < steps; ++step) {
        // Half the steps try an edit, a quarter an undo and a quarter a redo. With nothing to undo
        // or redo the step changes nothing, and just the instrument check below runs.
        const int kind = walk.Pick(4);
        std::string done;
        if (kind < 2) {
            const auto& [name, edit] = walk.Edits()[static_cast<std::size_t>(walk.Pick(int(walk.Edits().size())))];
            // Taken before the recorder begins and compared after it ends, since an edit may
            // succeed without adding anything to the history.
            const int undos = history.GetUndoCount();
            // Begin and End enclose the whole edit, however many operations it does: the
            // bookkeeping below counts it as one entry that a single undo takes back.
            walk.Recorder().Begin(44164);
            const int result = edit(walk.Recorder());
            walk.Recorder().End();
            if (result == -1) {
                // An edit that answered -1 must not have touched the model, even halfway. The
                // continue then skips the trace and the instrument check, as nothing has changed
                // since the last step.
                ASSERT_TRUE(Snapshot(midi) == snapshots[applied])
                    << "seed " << seed << " step " << step << ": " << name;
                continue;
            }
            ASSERT_EQ(result, 1) << "seed " << seed << " step " << step << ": " << name << " failed";
            if (history.GetUndoCount() > undos) {
                // A new edit replaces the undone ones. With applied at 3 and snapshots 0 to 5, the
                // resize to 4 keeps 0 to 3 and the new snapshot becomes number 4; names is cut to
                // 3 entries and the new name becomes names[3].
                snapshots.resize(++applied);
                snapshots.push_back(Snapshot(midi));
                names.resize(applied - 1);
                names.push_back(name);
                ++edits;
            }
            done = name;
        } else if (kind == 2 && history.CanUndo()) {
            ASSERT_TRUE(history.Undo());
            // Lowered before the comparison, so that snapshots[applied] is the state before the
            // undone edit and names[applied] its name: going from 4 to 3 undoes names[3].
            --applied;
            ASSERT_TRUE(Snapshot(midi) == snapshots[applied])
                << "seed " << seed << " step " << step << ": undo of " << names[applied] << ", "
                << Mismatch(Snapshot(midi), snapshots[applied]);
            done = "undo of " + names[applied];
        } else if (kind == 3 && history.CanRedo()) {
            ASSERT_TRUE(history.Redo());
            // Raised first, so the redone edit is names[applied - 1]: going from 3 to 4 redoes
            // names[3] and must match snapshots[4].
            ++applied;
            ASSERT_TRUE(Snapshot(midi) == snapshots[applied])
                << "seed " << seed << " step " << step << ": redo of " << names[applied - 1] << ", "
                << Mismatch(Snapshot(midi), snapshots[applied]);
            done = "redo of " + names[applied - 1];
        }
        if (trace && !done.empty())
            std::cerr << "step " << step << ": " << done << '\n';
        // Runs after undos and redos as well as edits, because restoring an event or an instrument
        // could leave the two out of step without showing in the snapshot.
        const std::string unlisted = UnlistedInstrument(midi);
        ASSERT_TRUE(unlisted.empty()) << "seed " << seed << " step " << step << ": " << unlisted;
    }
    std::cout << "seed " << seed << ": " << edits << " edits of the MIDI file\n";
}

// About 1500 attempted edits and some 750 draws each for undo and redo. Every state that can still
// be reached is kept as a full text snapshot, so memory grows with the steps as well as time.
constexpr int kSteps = 3000;

// The same seed on every run, so a failure here can be repeated without setting anything.
TEST(MidiFileUndoPropertyTest, FixedSeed) {
    RunFileWalk(20261214, kSteps);
}

TEST(MidiFileUndoPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = test::UndoPropertyRunSeed();
    // Printed before the walk starts, so the seed is known even if the walk crashes before its
    // closing line.
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunFileWalk(seed, kSteps);
}

}  // namespace
}  // namespace corv
