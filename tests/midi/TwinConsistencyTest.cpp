// The MIDI twin the score's change channel keeps equals a twin built afresh from the same score after every
// step of random edits, undos and redos: fermatas, velocities, pitch shifts, lyrics, arpeggios, sets of
// articulation marks, note values and dots, deleted notes and chords, and chords moved to another voice or event or
// split, through the score's own undoable operations; and notes of the twin moved or given another velocity,
// carried back into the score; and the MIDI model's own edits through the score (keys, time signatures, tempos
// inserted, changed, moved and deleted, bars inserted). The comparison is a text dump of parts, tracks, measures
// and events without ids; with CORV_TWIN_FULL set a difference prints both dumps whole and every chord.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "doctables/CMidiInstrument.h"
#include "midi/CMidiDurationEvent.h"
#include "midi/CMidiFermata.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiResync.h"
#include "midi/MidiStatus.h"
#include "midi/ScoreMidiFixture.h"
#include "model/CSystem.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CTempoMarkChunk.h"

namespace corv {
namespace {

using test::kC4;
using test::kE4;
using test::kG4;

// One line per event, sorted within its measure, so that the order of events at one offset does not count.
std::string DumpTwin(const CMidi& midi) {
    std::ostringstream out;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart& part = *midi.GetPart(p);
        out << "part " << p << " tracks " << part.GetTrackCount(false) << "\n";
        for (int t = 0; t < part.GetTrackCount(false); ++t) {
            const CMidiTrack& track = *part.GetTrack(t);
            CStaff* staff = track.GetStaff();
            out << " track " << t << " measures " << track.GetMeasureCount() << "\n";
            for (int m = 0; m < track.GetMeasureCount(); ++m) {
                const CMidiMeasure& measure = *track.GetMeasure(m);
                std::vector<std::string> lines;
                for (const CMidiTrackEvent* event : measure.GetEvents()) {
                    std::ostringstream line;
                    line << std::hex << event->GetStatusByte() << std::dec << " " << event->GetSubType() << " @"
                         << event->GetOffset() << "/" << event->GetNotatedOffset();
                    if (const auto* timed = dynamic_cast<const CMidiDurationEvent*>(event))
                        line << " for " << timed->GetDuration() << "/" << timed->GetNotatedDuration();
                    if (const auto* note = dynamic_cast<const CMidiNote*>(event))
                        line << " key " << note->GetKey() << " v " << note->GetVelocity() << "/"
                             << note->GetWrittenVelocity() << (note->GetTieNext() ? " tied" : "")
                             << (note->GetOwnerGroup() ? " added" : "");
                    // The instrument too: each voice plays its own, and a chord moved to another voice takes
                    // the notes its marks add along. Named by the staff's voice that plays it (the instruments
                    // of a test's staff carry no ids).
                    if (const auto* channelEvent = dynamic_cast<const CMidiEvent*>(event);
                        channelEvent && channelEvent->GetInstrument()) {
                        line << " ins";
                        for (int voice = 0; staff && voice < CStaff::kVoiceCount; ++voice) {
                            if (staff->GetVoice(voice) == channelEvent->GetInstrument())
                                line << " voice " << voice;
                        }
                    }
                    if (const auto* tempo = dynamic_cast<const CMidiTempo*>(event))
                        line << " tempo " << tempo->GetTempo();
                    lines.push_back(line.str());
                }
                std::sort(lines.begin(), lines.end());
                out << "  measure " << m << " length " << measure.GetLength() << "\n";
                for (const std::string& line : lines)
                    out << "   " << line << "\n";
            }
        }
    }
    return out.str();
}

class TwinConsistencyTest : public test::CScoreMidiFixture {
protected:
    TwinConsistencyTest() {
        EXPECT_TRUE(m_midi.SetDivision(480));
        // Every chord sends its loudness as modulation too, so velocity edits reach a group of their own.
        m_midi.SetVelocityAsModulation(true);
        for (int bar = 0; bar < 3; ++bar) {
            AddChord(bar, {kC4, kE4});
            AddChord(bar, {kG4}, CDurationChunk::kEighth);
            AddChord(bar, {kE4}, CDurationChunk::kEighth);
            CStemChunk* half = AddChord(bar, {kC4, kG4}, CDurationChunk::kHalf);
            CStemArticulations marks;
            marks.bytes[CStemArticulations::kAccent] = 1;
            marks.bytes[bar == 1 ? CStemArticulations::kMordent : CStemArticulations::kStaccato] = 1;
            half->SetArticulations(marks);
        }
        m_twins.BuildFromScore(&m_doc.m_score);
    }

    // The chords of the staff, in bar and list order.
    std::vector<CStemChunk*> Chords() {
        std::vector<CStemChunk*> chords;
        for (int bar = 0; bar < Staff().GetMeasureCount(); ++bar) {
            for (CMeasureChunk* chunk : Bar(bar).GetChunks()) {
                auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
                for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)))
                        chords.push_back(chord);
                }
            }
        }
        return chords;
    }

    std::vector<test::TUndoAction> Actions() {
        using R = std::mt19937;
        using Rec = COperationRecorder;
        const auto pick = [](R& r, int count) { return std::uniform_int_distribution<int>(0, count - 1)(r); };
        const auto chord = [this, pick](R& r) -> CStemChunk* {
            const std::vector<CStemChunk*> chords = Chords();
            return chords.empty() ? nullptr
                                  : chords[static_cast<std::size_t>(pick(r, static_cast<int>(chords.size())))];
        };
        return {
            {"fermata",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 return target && target->SetFermataWithUndo(&rec, pick(r, 2) == 0 ? -1 : 0);
             }},
            {"velocity",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 return target && !target->GetNotes().empty() &&
                        target->GetNotes()[0]->SetVelocityWithUndo(&rec, 40 + 10 * pick(r, 8));
             }},
            {"pitch shifted",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 return target && target->ShiftWithUndo(&rec, pick(r, 2) == 0 ? 1 : -1, 0);
             }},
            {"lyric",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 const char* texts[] = {"la", "_", ""};
                 return target && target->GetVerticalEvent()->SetLyricTextWithUndo(&rec, 0, texts[pick(r, 3)], '-');
             }},
            {"articulations",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 if (!target)
                     return false;
                 const int kinds[] = {CStemArticulations::kAccent,          CStemArticulations::kStaccato,
                                      CStemArticulations::kTenuto,          CStemArticulations::kMordent,
                                      CStemArticulations::kInvertedMordent, CStemArticulations::kTurn,
                                      CStemArticulations::kSforzato};
                 CStemArticulations marks;
                 for (const int kind : kinds)
                     marks.bytes[static_cast<std::size_t>(kind)] = static_cast<std::uint8_t>(pick(r, 3) == 0);
                 marks.bytes[CStemArticulations::kTremoloStrokes] = static_cast<std::uint8_t>(pick(r, 6) / 2);
                 return target->SetArticulationsWithUndo(&rec, marks);
             }},
            {"duration",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 return target && target->SetDurationCodeWithUndo(&rec, CDurationChunk::kWhole + pick(r, 5));
             }},
            {"dots",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 return target && target->SetDotsWithUndo(&rec, pick(r, 3), false);
             }},

            {"chord deleted",
             [chord](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 return target && target->DeleteWithUndo(&rec);
             }},
            {"note deleted",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 if (!target || target->GetNotes().empty())
                     return false;
                 const auto index = static_cast<std::size_t>(pick(r, static_cast<int>(target->GetNotes().size())));
                 return target->GetNotes()[index]->DeleteWithUndo(&rec);
             }},
            {"chord to another voice",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 return target && target->SetVoiceWithUndo(&rec, pick(r, CVerticalEventChunk::kVoiceSlots));
             }},
            {"chord to another event",
             [chord, pick](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 CStemChunk* other = chord(r);
                 return target && other &&
                        target->MoveToVerticalEventWithUndo(&rec, *other->GetVerticalEvent(), pick(r, 5) - 1);
             }},
            {"chord split",
             [chord](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 return target && target->SplitWithUndo(&rec);
             }},
            {"arpeggio",
             [chord](R& r, Rec& rec, CScore&) {
                 CStemChunk* target = chord(r);
                 // Not over tied heads (which the twin's re-syncs may write): the arpeggio's twin does not yet
                 // follow a tie chain.
                 const bool tied =
                     target && std::any_of(target->GetNotes().begin(), target->GetNotes().end(),
                                           [](const CNoteChunk* head) { return head->GetTie(0) || head->GetTie(1); });
                 return target && !tied && !target->GetVerticalEvent()->GetArpeggio() &&
                        InsertArpeggio(&rec, *target->GetVerticalEvent(), 0) != nullptr;
             }},
            // Edits of the twin itself, carried back into the score.
            {"MIDI note moved, score re-synced",
             [this, pick](R& r, Rec& rec, CScore&) {
                 CMidiNote* note = MidiNoteToEdit(r);
                 if (!note)
                     return false;
                 // Onto a multiple of its own plain value, so that it stays one head (the arpeggio's twin
                 // does not yet follow heads tied inside a bar).
                 const std::int32_t length = note->GetNotatedDuration();
                 const bool plain = length >= 120 && length % 120 == 0 && ((length / 120) & (length / 120 - 1)) == 0;
                 if (!plain)
                     return false;
                 const std::int32_t offset =
                     length * pick(r, std::max(1, note->GetMidiMeasure()->GetLength() / length));
                 note->SetOffsets(offset, offset);
                 return ResyncMeasures({note->GetMidiMeasure()}, &rec);
             }},
            {"MIDI velocity, score re-synced",
             [this, pick](R& r, Rec& rec, CScore&) {
                 CMidiNote* note = MidiNoteToEdit(r);
                 if (!note)
                     return false;
                 note->SetPlayedVelocity(30 + 10 * pick(r, 9), false);
                 return ResyncMeasures({note->GetMidiMeasure()}, &rec);
             }},
        };
    }

    // The MIDI model's own undoable edits of a score-linked part: each goes through the score, whose twin then
    // follows.
    std::vector<test::TUndoAction> ModelEditActions() {
        using R = std::mt19937;
        using Rec = COperationRecorder;
        const auto pick = [](R& r, int count) { return std::uniform_int_distribution<int>(0, count - 1)(r); };
        const auto bar = [this, pick](R& r) -> CMidiMeasure& { return MidiBar(pick(r, Staff().GetMeasureCount())); };
        return {
            {"MIDI note key and velocity through the score",
             [this, pick](R& r, Rec& rec, CScore&) {
                 CMidiNote* note = MidiNoteToEdit(r);
                 return note && note->SetKeyAndVelocityWithUndo(&rec, 55 + pick(r, 12), 30 + 10 * pick(r, 9));
             }},
            {"text of a MIDI syllable",
             [bar, pick](R& r, Rec& rec, CScore&) {
                 CMidiLyricText* lyric = nullptr;
                 for (CMidiTrackEvent* event : bar(r).GetEvents())
                     lyric = lyric ? lyric : dynamic_cast<CMidiLyricText*>(event);
                 const char* texts[] = {"la", "la ", ""};
                 return lyric && lyric->SetTextWithUndo(&rec, texts[pick(r, 3)]);
             }},
            {"repeat-last flag of a MIDI bar",
             [bar, pick](R& r, Rec& rec, CScore&) { return bar(r).SetRepeatLastWithUndo(&rec, pick(r, 2) == 0); }},
            {"voices of a MIDI bar reordered",
             [bar](R& r, Rec& rec, CScore&) { return bar(r).ReorderScoreVoices(&rec); }},
            // Anywhere, inside a tie chain too: its undo must tie the neighbours again.
            {"bar inserted anywhere",
             [this, pick](R& r, Rec& rec, CScore&) {
                 if (Staff().GetMeasureCount() > 5)
                     return false;
                 CMidiPart& part = *m_midi.GetPart(0);
                 return CMidiSystem::AddSystemWithUndo(&rec, part, pick(r, part.GetSystemCount() + 1)) != nullptr;
             }},
            // A bar's key respells its notes and decides the key event of the bar after it.
            {"key of a bar",
             [bar, pick](R& r, Rec& rec, CScore&) {
                 return bar(r).SetKeySignatureWithUndo(&rec, pick(r, 9) - 4, pick(r, 2));
             }},
            // A hidden metronome mark in the score, which the fermatas' tempo follows.
            {"tempo inserted through the MIDI model",
             [bar, pick](R& r, Rec& rec, CScore&) {
                 return CMidiTempo::InsertWithUndo(&rec, bar(r), 120 * pick(r, 8), 300000 + 100000 * pick(r, 6)) !=
                        nullptr;
             }},
            {"tempo of a MIDI tempo event",
             [this, pick](R& r, Rec& rec, CScore&) {
                 CMidiTempo* tempo = MidiTempoToEdit(r);
                 return tempo && tempo->SetTempoWithUndo(&rec, 250000 + 125000 * pick(r, 6));
             }},
            {"MIDI tempo event deleted",
             [this](R& r, Rec& rec, CScore&) {
                 CMidiTempo* tempo = MidiTempoToEdit(r);
                 return tempo && tempo->DeleteWithUndo(&rec);
             }},
            // Its mark goes along, into another bar too; a tick before the part is refused.
            {"MIDI tempo event moved",
             [this, bar, pick](R& r, Rec& rec, CScore&) {
                 CMidiTempo* tempo = MidiTempoToEdit(r);
                 return tempo && tempo->SetTimeWithUndo(&rec, bar(r).GetStartTick() + 120 * pick(r, 9) - 60);
             }},
            // Three-four and six-eight leave notes beyond their bar's end.
            {"time signature of a bar",
             [this, pick](R& r, Rec& rec, CScore&) {
                 CMidiSystem& system = *m_midi.GetPart(0)->GetSystem(pick(r, m_midi.GetPart(0)->GetSystemCount()));
                 const std::pair<int, int> meters[] = {{4, 4}, {3, 4}, {2, 2}, {6, 8}};
                 const auto [numerator, denominator] = meters[pick(r, 4)];
                 // No event answers where the system takes the signature of the one before it.
                 system.ChangeTimeSignatureWithUndo(&rec, numerator, denominator);
                 return system.GetNumerator() == numerator && system.GetDenominator() == denominator;
             }},
            // Through the score: the bar's own key signature or the system's own time signature goes.
            {"MIDI key signature event deleted",
             [this](R& r, Rec& rec, CScore&) {
                 auto* key = MetaEventToEdit<CMidiMetaKeySignature>(r);
                 return key && key->DeleteWithUndo(&rec);
             }},
            {"MIDI time signature event deleted",
             [this](R& r, Rec& rec, CScore&) {
                 auto* meter = MetaEventToEdit<CMidiTimeSignature>(r);
                 return meter && meter->DeleteWithUndo(&rec);
             }},
            {"text as a score symbol",
             [bar, pick](R& r, Rec& rec, CScore&) {
                 CMidiMeasure& measure = bar(r);
                 return CMidiMetaText::InsertWithUndo(&rec, kMetaText, measure, 120 * pick(r, 8), "cue") != nullptr;
             }},
            {"system exclusive as a score symbol",
             [bar, pick](R& r, Rec& rec, CScore&) {
                 CMidiMeasure& measure = bar(r);
                 const std::vector<std::uint8_t> bytes{0x43, static_cast<std::uint8_t>(pick(r, 128)), 0x7F};
                 return CMidiSysExEvent::InsertWithUndo(&rec, measure, 120 * pick(r, 8), bytes) != nullptr;
             }},
        };
    }

    // An event of the class anywhere in the twin, picked at random; null when there is none.
    template <typename TEvent>
    TEvent* MetaEventToEdit(std::mt19937& random, bool linkedOnly = false) {
        std::vector<TEvent*> events;
        const CMidiPart& part = *m_midi.GetPart(0);
        for (int t = 0; t < part.GetTrackCount(false); ++t) {
            const CMidiTrack& track = *part.GetTrack(t);
            for (int m = 0; m < track.GetMeasureCount(); ++m) {
                for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
                    auto* wanted = dynamic_cast<TEvent*>(event);
                    if (wanted && (!linkedOnly || wanted->GetScoreObject()))
                        events.push_back(wanted);
                }
            }
        }
        if (events.empty())
            return nullptr;
        return events[std::uniform_int_distribution<std::size_t>(0, events.size() - 1)(random)];
    }
    // A tempo event of the twin that a score symbol stands for; null when there is none.
    CMidiTempo* MidiTempoToEdit(std::mt19937& random) { return MetaEventToEdit<CMidiTempo>(random, true); }

    // A note of the twin that stands for a head of its own, in a random bar without ties (the rebuild may write
    // a bar's values as tied pieces; the undo of a deleted tie does not yet give back its laid-out curve).
    CMidiNote* MidiNoteToEdit(std::mt19937& random) {
        std::vector<CMidiNote*> notes;
        for (int bar = 0; bar < Staff().GetMeasureCount(); ++bar) {
            bool tied = false;
            for (CMeasureChunk* chunk : Bar(bar).GetChunks()) {
                auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
                for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot))) {
                        for (const CNoteChunk* head : chord->GetNotes())
                            tied = tied || head->GetTie(0) || head->GetTie(1) || head->GetGliss(0) || head->GetGliss(1);
                    }
                }
            }
            if (tied)
                continue;
            for (CMidiTrackEvent* event : MidiBar(bar).GetEvents()) {
                auto* note = dynamic_cast<CMidiNote*>(event);
                if (note && note->IsScoreLinked() && !note->GetOwnerGroup() && !note->GetTieNext() &&
                    !note->GetTiePrevious())
                    notes.push_back(note);
            }
        }
        if (notes.empty())
            return nullptr;
        return notes[std::uniform_int_distribution<std::size_t>(0, notes.size() - 1)(random)];
    }

    // Every chord of the staff: its place, value, marks and heads, each with its tie and its twin's loudness.
    std::string DescribeChords() {
        std::ostringstream text;
        for (CStemChunk* chord : Chords()) {
            text << "bar " << Staff().IndexOfMeasure(chord->GetMeasure()) << " chord " << chord->GetId() << " voice "
                 << chord->GetVoice() << " time " << chord->GetVeTime() << " value " << chord->GetDurationCode()
                 << " dots " << chord->GetDots() << " marks";
            for (std::size_t k = 0; k < CStemArticulations::kCount; ++k) {
                if (const int value = chord->GetArticulations().bytes[k])
                    text << " " << k << "=" << value;
            }
            for (const CNoteChunk* head : chord->GetNotes()) {
                const CMidiNote* twin = TwinOf(*head);
                text << " [" << head->GetId() << " key " << head->GetMidiKey(false) << " v "
                     << head->GetStoredVelocity() << "/" << (twin ? twin->GetVelocity() : -1)
                     << (head->GetTie(0) || head->GetTie(1) ? " tied" : "") << "]";
            }
            text << "\n";
        }
        return text.str();
    }

    // The kept twin's dump against the dump of a twin built afresh, which then goes on as the kept one.
    std::string Compare() {
        const std::string kept = DumpTwin(m_midi);
        // With CORV_TWIN_FULL set a difference prints both dumps whole and the chords as the kept twin plays them.
        const std::string chords = std::getenv("CORV_TWIN_FULL") ? DescribeChords() : std::string();
        m_twins.BuildFromScore(&m_doc.m_score);
        const std::string fresh = DumpTwin(m_midi);
        if (kept == fresh)
            return {};
        if (!chords.empty())
            std::cerr << "kept:\n" << kept << "fresh:\n" << fresh << "chords:\n" << chords;
        const auto at = std::mismatch(kept.begin(), kept.end(), fresh.begin(), fresh.end());
        const auto from = std::max<std::ptrdiff_t>(0, at.first - kept.begin() - 200);
        return "the kept twin differs from a fresh build:\n...kept:  " +
               kept.substr(static_cast<std::size_t>(from), 500) +
               "\n...fresh: " + fresh.substr(static_cast<std::size_t>(from), 500);
    }

    // The edit in one step, its undo and its redo, each followed by the comparison with a fresh build (which
    // goes on as the kept twin: the edit must find its MIDI objects afresh).
    void ExpectTwinFollows(const std::string& what, const std::function<bool(COperationRecorder&)>& edit) {
        COperationRecorder& recorder = m_doc.m_recorder;
        recorder.Begin(kEditStep);
        ASSERT_TRUE(edit(recorder)) << what;
        ASSERT_TRUE(recorder.End()) << what;
        EXPECT_EQ(Compare(), "") << what;
        ASSERT_TRUE(m_doc.m_history.Undo()) << what;
        EXPECT_EQ(Compare(), "") << "undo of " << what;
        ASSERT_TRUE(m_doc.m_history.Redo()) << what;
        EXPECT_EQ(Compare(), "") << "redo of " << what;
    }
    // The bar's own key signature as the score editor sets it, in a step of its own; the twin is built afresh.
    void SetScoreKey(int bar, int key) {
        m_doc.m_recorder.Begin(kEditStep);
        const std::uint8_t kind = key > 0 ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats;
        ASSERT_TRUE(Bar(bar).SetKeySignatureWithUndo(&m_doc.m_recorder, static_cast<std::uint8_t>(std::abs(key)),
                                                     key == 0 ? 0 : kind));
        ASSERT_TRUE(m_doc.m_recorder.End());
        m_twins.BuildFromScore(&m_doc.m_score);
    }
    // Undoes the steps after the given count.
    void UndoBackTo(int undos) {
        while (m_doc.m_history.GetUndoCount() > undos)
            ASSERT_TRUE(m_doc.m_history.Undo());
        m_twins.BuildFromScore(&m_doc.m_score);
    }
    // The first chord of the bar, and its half-note chord.
    CStemChunk* FirstChord(int bar) {
        for (CStemChunk* chord : Chords()) {
            if (chord->GetMeasure() == &Bar(bar))
                return chord;
        }
        return nullptr;
    }
    CStemChunk* HalfChord(int bar) {
        for (CStemChunk* chord : Chords()) {
            if (chord->GetMeasure() == &Bar(bar) && chord->GetDurationCode() == CDurationChunk::kHalf)
                return chord;
        }
        return nullptr;
    }
    // The upper note of bar 0's half chord tied to the upper note of bar 1's first chord, the accent taken off
    // (the kept twin does not carry its loudness along a chain into a refilled bar); the twin is built afresh.
    std::pair<CNoteChunk*, CNoteChunk*> TieOverTheFirstBarLine() {
        CStemChunk* half = HalfChord(0);
        CStemArticulations marks = half->GetArticulations();
        marks.bytes[CStemArticulations::kAccent] = 0;
        half->SetArticulations(marks);
        CNoteChunk* head = half->GetNotes().back();
        CNoteChunk* tiedOn = FirstChord(1)->GetNotes().back();
        Tie(*head, *tiedOn);
        m_twins.BuildFromScore(&m_doc.m_score);
        return {head, tiedOn};
    }

    void Run(std::uint32_t seed, bool withModelEdits = false) {
        std::vector<test::TUndoAction> actions = Actions();
        if (withModelEdits) {
            const std::vector<test::TUndoAction> more = ModelEditActions();
            actions.insert(actions.end(), more.begin(), more.end());
        }
        const test::TUndoRunResult result =
            test::RunUndoProperty(m_doc, actions, seed, 160, [this] { return Compare(); });
        EXPECT_EQ(result.failure, "");
        EXPECT_GT(result.edits, 20);
        EXPECT_GT(result.undos, 10);
    }
};

// A note tied on from the bar before sounds the key of its chain's first note, and the twin ties two notes only
// where their keys agree (else the staccato of the first chord shortens the untied note). Shifting the later
// chord moves the whole chain, the later note first; undo puts them back the other way round. Either way both
// bars must play as a fresh build of the twin does: the new key, still tied.
TEST_F(TwinConsistencyTest, ShiftingANoteTiedOverTheBarlineKeepsTheLaterBarInStep) {
    CStemChunk* halfOfFirstBar = nullptr;
    CStemChunk* firstOfSecondBar = nullptr;
    for (CStemChunk* chord : Chords()) {
        if (chord->GetMeasure() == &Bar(0) && chord->GetNotes().size() == 2)
            halfOfFirstBar = chord;
        if (chord->GetMeasure() == &Bar(1) && !firstOfSecondBar)
            firstOfSecondBar = chord;
    }
    ASSERT_TRUE(halfOfFirstBar && firstOfSecondBar);
    // The staccato stays; the accent goes, whose louder velocity the kept twin does not yet carry along a tie
    // chain into the next bar.
    CStemArticulations marks = halfOfFirstBar->GetArticulations();
    marks.bytes[CStemArticulations::kAccent] = 0;
    halfOfFirstBar->SetArticulations(marks);
    Tie(*halfOfFirstBar->GetNotes().back(), *firstOfSecondBar->GetNotes().back());
    m_twins.BuildFromScore(&m_doc.m_score);

    COperationRecorder& recorder = m_doc.m_recorder;
    for (const int steps : {-1, 2}) {
        recorder.Begin(kEditStep);
        ASSERT_TRUE(firstOfSecondBar->ShiftWithUndo(&recorder, steps, 0));
        ASSERT_TRUE(recorder.End());
        EXPECT_EQ(Compare(), "") << "after a shift by " << steps;
        ASSERT_TRUE(m_doc.m_history.Undo());
        EXPECT_EQ(Compare(), "") << "after undoing a shift by " << steps;
        ASSERT_TRUE(m_doc.m_history.Redo());
        EXPECT_EQ(Compare(), "") << "after redoing a shift by " << steps;
    }
}

// Each voice of a staff plays its own instrument, which its track sends from its start. A chord moved to another
// voice plays that voice's instrument at once, and the track gains the program change of it; undo gives the chord
// its first voice's instrument back and takes the program change away again. After each step the twin is as a
// fresh build makes it.
TEST_F(TwinConsistencyTest, AChordMovedToAnotherVoicePlaysThatVoicesInstrument) {
    CMidiInstrument* first = Staff().GetVoice(0);
    CMidiInstrument* third = Staff().GetVoice(2);
    ASSERT_TRUE(first && third && first != third);
    CStemChunk* chord = Chords().front();
    ASSERT_EQ(chord->GetVoice(), 0);
    const auto played = [chord] {
        std::vector<const CMidiInstrument*> instruments;
        for (const CNoteChunk* head : chord->GetNotes()) {
            const auto* note = dynamic_cast<const CMidiNote*>(head->GetMidiObject());
            instruments.push_back(note ? note->GetInstrument() : nullptr);
        }
        return instruments;
    };
    const auto track = [this]() -> const CMidiTrack& { return *MidiBar(0).GetTrack(); };
    using TInstruments = std::vector<const CMidiInstrument*>;
    ASSERT_EQ(played(), (TInstruments{first, first}));
    EXPECT_EQ(track().FindAutoProgramChange(third), nullptr);

    COperationRecorder& recorder = m_doc.m_recorder;
    recorder.Begin(kEditStep);
    ASSERT_TRUE(chord->SetVoiceWithUndo(&recorder, 2));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(played(), (TInstruments{third, third}));
    EXPECT_NE(track().FindAutoProgramChange(third), nullptr);
    EXPECT_NE(track().FindAutoProgramChange(first), nullptr) << "the other chords still play the first voice";
    EXPECT_EQ(Compare(), "");
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(played(), (TInstruments{first, first}));
    EXPECT_EQ(track().FindAutoProgramChange(third), nullptr);
    EXPECT_EQ(Compare(), "");
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(played(), (TInstruments{third, third}));
    EXPECT_EQ(Compare(), "");
}

// The notes a mordent adds to its chord go with the chord to another voice and back: they play the instrument
// of the voice the chord is in, as its own notes do.
TEST_F(TwinConsistencyTest, TheNotesOfAMordentPlayTheInstrumentOfItsChordsVoice) {
    CMidiInstrument* first = Staff().GetVoice(0);
    CMidiInstrument* third = Staff().GetVoice(2);
    ASSERT_TRUE(first && third && first != third);
    CStemChunk* ornamented = nullptr;
    for (CStemChunk* chord : Chords()) {
        if (chord->GetMeasure() == &Bar(1) && chord->GetArticulations().bytes[CStemArticulations::kMordent])
            ornamented = chord;
    }
    ASSERT_NE(ornamented, nullptr);
    ASSERT_EQ(ornamented->GetVoice(), 0);
    // The instruments of the notes the bar's marks added, each once.
    const auto added = [this] {
        std::vector<const CMidiInstrument*> instruments;
        for (const CMidiTrackEvent* event : MidiBar(1).GetEvents()) {
            const auto* note = dynamic_cast<const CMidiNote*>(event);
            if (note && note->GetOwnerGroup() &&
                std::find(instruments.begin(), instruments.end(), note->GetInstrument()) == instruments.end())
                instruments.push_back(note->GetInstrument());
        }
        return instruments;
    };
    using TInstruments = std::vector<const CMidiInstrument*>;
    ASSERT_EQ(added(), (TInstruments{first}));

    COperationRecorder& recorder = m_doc.m_recorder;
    recorder.Begin(kEditStep);
    ASSERT_TRUE(ornamented->SetVoiceWithUndo(&recorder, 2));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(added(), (TInstruments{third}));
    EXPECT_EQ(Compare(), "");
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(added(), (TInstruments{first}));
    EXPECT_EQ(Compare(), "");
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(added(), (TInstruments{third}));
    EXPECT_EQ(Compare(), "");
}

// An accent plays its chord louder, and a note of the chord tied on into the next bar keeps that loudness: the
// accent lives in the first bar, yet a shift of the tied-in chord refills the later bar alone. After the shift,
// its undo and its redo the later bar's tied note plays as loud as its chain's first note, as in a fresh build.
TEST_F(TwinConsistencyTest, AnAccentKeepsItsLoudnessAlongATieIntoARefilledBar) {
    CStemChunk* accented = nullptr;
    CStemChunk* firstOfSecondBar = nullptr;
    for (CStemChunk* chord : Chords()) {
        if (chord->GetMeasure() == &Bar(0) && chord->GetNotes().size() == 2)
            accented = chord;
        if (chord->GetMeasure() == &Bar(1) && !firstOfSecondBar)
            firstOfSecondBar = chord;
    }
    ASSERT_TRUE(accented && firstOfSecondBar);
    CStemArticulations marks = accented->GetArticulations();
    marks.bytes[CStemArticulations::kAccent] = 1;
    marks.bytes[CStemArticulations::kStaccato] = 0;
    accented->SetArticulations(marks);
    CNoteChunk& head = *accented->GetNotes().back();
    CNoteChunk& tiedOn = *firstOfSecondBar->GetNotes().back();
    Tie(head, tiedOn);
    m_twins.BuildFromScore(&m_doc.m_score);
    auto loudness = [](const CNoteChunk& note) {
        const auto* twin = dynamic_cast<const CMidiNote*>(note.GetMidiObject());
        return twin ? twin->GetVelocity() : -1;
    };
    const int accentedVelocity = loudness(head);
    ASSERT_GT(accentedVelocity, std::clamp<int>(head.GetStoredVelocity(), 0, 127)) << "the accent plays it louder";
    ASSERT_EQ(loudness(tiedOn), accentedVelocity);

    COperationRecorder& recorder = m_doc.m_recorder;
    for (const int steps : {-1, 2}) {
        recorder.Begin(kEditStep);
        ASSERT_TRUE(firstOfSecondBar->ShiftWithUndo(&recorder, steps, 0));
        ASSERT_TRUE(recorder.End());
        EXPECT_EQ(loudness(tiedOn), loudness(head)) << "after a shift by " << steps;
        EXPECT_EQ(Compare(), "") << "after a shift by " << steps;
        ASSERT_TRUE(m_doc.m_history.Undo());
        EXPECT_EQ(loudness(tiedOn), accentedVelocity) << "after undoing a shift by " << steps;
        EXPECT_EQ(Compare(), "") << "after undoing a shift by " << steps;
        ASSERT_TRUE(m_doc.m_history.Redo());
        EXPECT_EQ(Compare(), "") << "after redoing a shift by " << steps;
    }
}

// A tremolo plays the accented half note as short notes, so its twin no longer reaches the next bar; the score
// still ties its upper note on into it. A dot given to the later chord refills the later bar alone: its tied note
// must still play its chain's loudness, as the chain's first bar gives it when it plays anew.
TEST_F(TwinConsistencyTest, ATiedNoteKeepsItsChainsLoudnessWhenATremoloPlaysTheFirstNoteShort) {
    CStemChunk* half = HalfChord(0);
    CStemChunk* firstOfSecondBar = FirstChord(1);
    ASSERT_TRUE(half && firstOfSecondBar);
    CStemArticulations marks = half->GetArticulations();
    marks.bytes[CStemArticulations::kStaccato] = 0;
    marks.bytes[CStemArticulations::kTremoloStrokes] = 2;
    half->SetArticulations(marks);
    CNoteChunk& head = *half->GetNotes().back();
    CNoteChunk& tiedOn = *firstOfSecondBar->GetNotes().back();
    Tie(head, tiedOn);
    m_twins.BuildFromScore(&m_doc.m_score);
    const int accented = TwinOf(head)->GetVelocity();
    ASSERT_GT(accented, std::clamp<int>(head.GetStoredVelocity(), 0, 127)) << "the accent plays it louder";
    ASSERT_LT(TwinOf(head)->GetDuration(), 960) << "the tremolo plays it short";
    ASSERT_EQ(TwinOf(tiedOn)->GetVelocity(), accented);

    ExpectTwinFollows("a dot for the later chord", [&](auto& r) {
        const bool done = firstOfSecondBar->SetDotsWithUndo(&r, 1, false);
        EXPECT_EQ(TwinOf(tiedOn)->GetVelocity(), accented);
        return done;
    });
}

// The score ties a note on into a chord of another voice. Each note plays the instrument of its own voice, also
// after the first note's bar is refilled (which once gave the whole chain the instrument of the note built last).
TEST_F(TwinConsistencyTest, ANoteTiedOnIntoAnotherVoicePlaysItsOwnVoicesInstrument) {
    const auto [head, tiedOn] = TieOverTheFirstBarLine();
    COperationRecorder& recorder = m_doc.m_recorder;
    recorder.Begin(kEditStep);
    ASSERT_TRUE(FirstChord(1)->SetVoiceWithUndo(&recorder, 2));
    ASSERT_TRUE(recorder.End());
    ASSERT_EQ(Compare(), "");
    ASSERT_EQ(TwinOf(*tiedOn)->GetTiePrevious(), TwinOf(*head)) << "still one chain";
    ExpectTwinFollows("the first bar refilled", [this, head = head](auto& r) {
        const bool done = HalfChord(0)->GetNotes().front()->SetVelocityWithUndo(&r, 50);
        EXPECT_EQ(TwinOf(*head)->GetInstrument(), Staff().GetVoice(0));
        return done;
    });
    EXPECT_EQ(TwinOf(*head)->GetInstrument(), Staff().GetVoice(0));
    EXPECT_EQ(TwinOf(*tiedOn)->GetInstrument(), Staff().GetVoice(2));
}

// An arpeggio rolls a chord one of whose notes is tied on to the next chord of the same bar. The rolled note
// starts later and still ends where it did, tied on as before; the later chord keeps its tied note, in the score
// and in the twin. After the insertion, its undo and its redo the twin is as a fresh build makes it.
TEST_F(TwinConsistencyTest, AnArpeggioOverANoteTiedOnInsideTheBarKeepsTheTiedNote) {
    const std::vector<CStemChunk*> chords = Chords();
    ASSERT_GE(chords.size(), 2U);
    CStemChunk* rolled = chords[0];
    CStemChunk* next = chords[1];
    ASSERT_TRUE(rolled->GetMeasure() == &Bar(0) && next->GetMeasure() == &Bar(0));
    ASSERT_EQ(rolled->GetNotes().size(), 2U);
    COperationRecorder& recorder = m_doc.m_recorder;
    // The eighth after the first chord down to its upper note, then tied to it.
    recorder.Begin(kEditStep);
    ASSERT_TRUE(next->ShiftWithUndo(&recorder, -2, 0));
    ASSERT_TRUE(recorder.End());
    CNoteChunk& upper = *rolled->GetNotes().back();
    CNoteChunk& tiedOn = *next->GetNotes().front();
    ASSERT_EQ(upper.GetMidiKey(false), tiedOn.GetMidiKey(false));
    Tie(upper, tiedOn);
    m_twins.BuildFromScore(&m_doc.m_score);
    const auto twin = [](const CNoteChunk& head) { return dynamic_cast<const CMidiNote*>(head.GetMidiObject()); };
    ASSERT_TRUE(twin(upper) && twin(tiedOn));
    ASSERT_EQ(twin(upper)->GetTieNext(), twin(tiedOn));
    const std::int32_t upperEnd = twin(upper)->GetTime() + twin(upper)->GetDuration();
    const std::int32_t tiedOnTime = twin(tiedOn)->GetTime();
    const std::int32_t tiedOnLength = twin(tiedOn)->GetDuration();

    const auto expectTiedNoteKept = [&](const char* when) {
        ASSERT_EQ(next->GetNotes().size(), 1U) << when;
        ASSERT_EQ(next->GetNotes().front(), &tiedOn) << when;
        ASSERT_TRUE(twin(upper) && twin(tiedOn)) << when;
        EXPECT_EQ(twin(upper)->GetTieNext(), twin(tiedOn)) << when;
        EXPECT_EQ(twin(upper)->GetTime() + twin(upper)->GetDuration(), upperEnd) << when;
        EXPECT_EQ(twin(tiedOn)->GetTime(), tiedOnTime) << when;
        EXPECT_EQ(twin(tiedOn)->GetDuration(), tiedOnLength) << when;
    };
    recorder.Begin(kEditStep);
    ASSERT_NE(InsertArpeggio(&recorder, *rolled->GetVerticalEvent(), 0), nullptr);
    ASSERT_TRUE(recorder.End());
    expectTiedNoteKept("after the insertion");
    EXPECT_GT(twin(upper)->GetTime(), twin(*rolled->GetNotes().front())->GetTime()) << "the upper note is rolled";
    EXPECT_EQ(Compare(), "") << "after the insertion";
    ASSERT_TRUE(m_doc.m_history.Undo());
    expectTiedNoteKept("after the undo");
    EXPECT_EQ(twin(upper)->GetTime(), twin(*rolled->GetNotes().front())->GetTime());
    EXPECT_EQ(Compare(), "") << "after the undo";
    ASSERT_TRUE(m_doc.m_history.Redo());
    expectTiedNoteKept("after the redo");
    EXPECT_EQ(Compare(), "") << "after the redo";
}

// A tempo given to a bar of the twin becomes a hidden quarter metronome mark of the score at that place, and the
// mark's twin answers; the twin's tempo changes and deletion go through the mark. A fermata later on slows the
// tempo in force and restores it after itself: it follows the mark as it comes, changes and goes, and each undo. Undo
// of all three gives the score back its bytes.
TEST_F(TwinConsistencyTest, ATempoInsertedThroughTheModelIsAHiddenMarkThatFermatasFollow) {
    COperationRecorder& recorder = m_doc.m_recorder;
    recorder.Begin(kEditStep);
    ASSERT_TRUE(Chords().back()->SetFermataWithUndo(&recorder, -1));
    ASSERT_TRUE(recorder.End());
    ASSERT_EQ(Compare(), "");
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);
    // The tempo the fermata restores: that of the conductor track's last tempo event.
    const auto restored = [this] {
        const CMidiTrack& conductor = *m_midi.GetPart(0)->GetConductorTrack();
        const auto* last = dynamic_cast<const CMidiTempo*>(
            conductor.FindLastEventBefore(conductor.GetLastMeasure()->GetEndTick() + 1, kMidiMeta, kMetaTempo));
        return last && last->GetOwnerGroup() ? last->GetTempo() : -1;
    };
    ASSERT_EQ(restored(), CMidiTempo::kDefaultMicroseconds);
    Bar(1).SetShown(false);
    EXPECT_EQ(CMidiTempo::InsertWithUndo(&recorder, MidiBar(1), 240, 400000), nullptr) << "a system showing no staff";
    Bar(1).SetShown(true);
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);

    recorder.Begin(kEditStep);
    CMidiTempo* tempo = CMidiTempo::InsertWithUndo(&recorder, MidiBar(1), 240, 400000);
    ASSERT_TRUE(recorder.End());
    ASSERT_NE(tempo, nullptr);
    auto* mark = dynamic_cast<CTempoMarkChunk*>(tempo->GetScoreObject());
    ASSERT_NE(mark, nullptr);
    const auto& chunks = Bar(1).GetChunks();
    EXPECT_NE(std::find(chunks.begin(), chunks.end(), mark), chunks.end());
    EXPECT_TRUE(mark->IsHidden());
    EXPECT_EQ(mark->GetData().beatValue, 4);
    EXPECT_EQ(mark->GetData().dots, 0);
    EXPECT_EQ(mark->GetData().beatsPerMinute, 150);
    EXPECT_EQ(mark->GetMidiTempo(), tempo);
    EXPECT_EQ(tempo->GetTrack(), m_midi.GetPart(0)->GetConductorTrack());
    EXPECT_EQ(tempo->GetTime(), MidiBar(1).GetStartTick() + 240);
    EXPECT_EQ(restored(), 400000) << "after the insertion";
    EXPECT_EQ(Compare(), "") << "after the insertion";

    recorder.Begin(kEditStep);
    ASSERT_TRUE(mark->GetMidiTempo()->SetTempoWithUndo(&recorder, 300000));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(mark->GetData().beatsPerMinute, 200);
    EXPECT_EQ(restored(), 300000) << "after the change";
    EXPECT_EQ(Compare(), "") << "after the change";

    recorder.Begin(kEditStep);
    ASSERT_TRUE(mark->GetMidiTempo()->DeleteWithUndo(&recorder));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(std::find(chunks.begin(), chunks.end(), mark), chunks.end()) << "the mark went with its twin";
    EXPECT_EQ(restored(), CMidiTempo::kDefaultMicroseconds) << "after the deletion";
    EXPECT_EQ(Compare(), "") << "after the deletion";

    const int wanted[] = {300000, 400000, CMidiTempo::kDefaultMicroseconds};
    for (const int tempoAfterUndo : wanted) {
        ASSERT_TRUE(m_doc.m_history.Undo());
        EXPECT_EQ(restored(), tempoAfterUndo);
        EXPECT_EQ(Compare(), "") << "after an undo back to " << tempoAfterUndo;
    }
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
}

// A tempo event of the twin moved to another tick moves its metronome mark: into the bar of the system the tick
// falls in, at the tick's time; a tick before the part moves nothing. Undo gives the score back its bytes.
TEST_F(TwinConsistencyTest, ATempoEventMovedThroughTheModelMovesItsMark) {
    COperationRecorder& recorder = m_doc.m_recorder;
    recorder.Begin(kEditStep);
    CMidiTempo* tempo = CMidiTempo::InsertWithUndo(&recorder, MidiBar(0), 240, 400000);
    ASSERT_TRUE(recorder.End());
    ASSERT_NE(tempo, nullptr);
    auto* mark = dynamic_cast<CTempoMarkChunk*>(tempo->GetScoreObject());
    ASSERT_NE(mark, nullptr);
    m_twins.BuildFromScore(&m_doc.m_score);
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);

    recorder.Begin(kEditStep);
    EXPECT_FALSE(mark->GetMidiTempo()->SetTimeWithUndo(&recorder, -1));
    recorder.End();
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before) << "a tick before the part";

    const std::int32_t target = MidiBar(2).GetStartTick() + 600;
    ExpectTwinFollows("a tempo moved into the third bar", [&](auto& r) {
        const bool moved = mark->GetMidiTempo()->SetTimeWithUndo(&r, target);
        EXPECT_EQ(mark->GetMeasure(), &Bar(2));
        EXPECT_EQ(mark->GetMidiTempo()->GetTime(), target);
        return moved;
    });
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(mark->GetMeasure(), &Bar(0));
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
}

// Of two tempo marks at one tick the one later in its bar plays on, and a fermata after them slows that one. A
// second tempo added at the first one's tick, either one's value changed, and each undo and redo leave the two
// tempo events in the bar's order, as a fresh build lists them, whatever order the edits placed them in.
TEST_F(TwinConsistencyTest, OfTwoTemposAtOneTickTheOneLaterInItsBarPlaysOn) {
    COperationRecorder& recorder = m_doc.m_recorder;
    recorder.Begin(kEditStep);
    ASSERT_TRUE(HalfChord(2)->SetFermataWithUndo(&recorder, -1));
    ASSERT_TRUE(recorder.End());
    m_twins.BuildFromScore(&m_doc.m_score);
    const std::int32_t offset = 240;
    const auto marks = [this] {
        std::vector<CTempoMarkChunk*> found;
        for (CMeasureChunk* chunk : Bar(1).GetChunks()) {
            if (auto* mark = dynamic_cast<CTempoMarkChunk*>(chunk))
                found.push_back(mark);
        }
        return found;
    };
    // The tempo in force at the tick, and the tempo of the bar's last mark.
    const auto inForce = [this] {
        const CMidiTempo* tempo = TempoInForce(MidiBar(1), MidiBar(1).GetStartTick() + offset);
        return tempo ? tempo->GetTempo() : -1;
    };
    const auto lastMarksTempo = [&marks] {
        const CMidiTempo* tempo = marks().empty() ? nullptr : marks().back()->GetMidiTempo();
        return tempo ? tempo->GetTempo() : -1;
    };
    const struct {
        const char* what;
        std::function<bool(COperationRecorder&)> edit;
    } steps[] = {
        {"a first tempo",
         [&](auto& r) { return CMidiTempo::InsertWithUndo(&r, MidiBar(1), offset, 500000) != nullptr; }},
        {"a second tempo at its tick",
         [&](auto& r) { return CMidiTempo::InsertWithUndo(&r, MidiBar(1), offset, 800000) != nullptr; }},
        {"the first mark's tempo changed",
         [&](auto& r) { return marks()[0]->GetMidiTempo()->SetTempoWithUndo(&r, 600000); }},
        {"the second mark's tempo changed",
         [&](auto& r) { return marks()[1]->GetMidiTempo()->SetTempoWithUndo(&r, 400000); }},
    };
    for (const auto& step : steps) {
        ExpectTwinFollows(step.what, [&](auto& r) {
            const bool done = step.edit(r);
            EXPECT_EQ(inForce(), lastMarksTempo()) << step.what;
            return done;
        });
        EXPECT_EQ(inForce(), lastMarksTempo()) << "after the redo of " << step.what;
    }
    ASSERT_EQ(marks().size(), 2U);
}

// A key or time signature event of the twin deleted through the model deletes the score's own signature of its
// bar or system, which then takes the one before it; an event of a bar or system without a signature of its own,
// and the part's first time signature, are refused and change nothing.
TEST_F(TwinConsistencyTest, SignatureEventsDeletedThroughTheModelDeleteTheScoresSignatures) {
    SetScoreKey(1, 3);
    COperationRecorder& recorder = m_doc.m_recorder;
    recorder.Begin(kEditStep);
    ASSERT_NE(m_midi.GetPart(0)->GetSystem(0)->ChangeTimeSignatureWithUndo(&recorder, 2, 2), nullptr);
    ASSERT_NE(m_midi.GetPart(0)->GetSystem(1)->ChangeTimeSignatureWithUndo(&recorder, 3, 4), nullptr);
    ASSERT_TRUE(recorder.End());
    m_twins.BuildFromScore(&m_doc.m_score);
    const auto keyEvent = [this](int bar) {
        CMidiMetaKeySignature* key = MidiBar(bar).GetSystem()->GetKeySignature(MidiBar(bar).GetTrack()->GetSlotIndex());
        return key && key->GetMidiMeasure() == &MidiBar(bar) ? key : nullptr;
    };
    const auto meterEvent = [this](int system) {
        return dynamic_cast<CMidiTimeSignature*>(m_midi.GetPart(0)->GetSystem(system)->GetTimeSignatureEvent());
    };
    ASSERT_NE(keyEvent(1), nullptr);
    ASSERT_NE(meterEvent(1), nullptr);
    ASSERT_EQ(MidiBar(1).GetLength(), 1440);

    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);
    ASSERT_NE(meterEvent(0), nullptr);
    recorder.Begin(kEditStep);
    EXPECT_FALSE(meterEvent(0)->DeleteWithUndo(&recorder)) << "the part's first signature";
    recorder.End();
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);

    ExpectTwinFollows("the key event of bar 1 deleted", [&](auto& r) { return keyEvent(1)->DeleteWithUndo(&r); });
    EXPECT_FALSE(Bar(1).OwnsKeySignature());
    EXPECT_EQ(TwinOf(*HalfChord(2)->GetNotes().back())->GetKey(), 67) << "G in bar 2, under no key";
    ExpectTwinFollows("the time signature event of system 1 deleted",
                      [&](auto& r) { return meterEvent(1)->DeleteWithUndo(&r); });
    EXPECT_FALSE(Manager().GetSystem(1)->OwnsTimeSignature());
    EXPECT_EQ(MidiBar(1).GetLength(), 1920) << "two-two again";
}

// A system's own time signature shows as an event only where it differs from the one before it, and always on the
// first system. A bar added before the first system, which takes four-four, hides the event of a first system
// with its own four-four; the undo, which takes the bar away, must show it again, as a fresh build of the part
// does. Another signature stays shown throughout.
TEST_F(TwinConsistencyTest, ABarAddedBeforeTheFirstSignatureAndUndoneShowsTheSignatureAgain) {
    const auto meterEvent = [this] { return m_midi.GetPart(0)->GetSystem(0)->GetTimeSignatureEvent(); };
    const std::pair<int, int> meters[] = {{4, 4}, {3, 4}};
    for (const auto& [numerator, denominator] : meters) {
        SCOPED_TRACE(numerator);
        const int undos = m_doc.m_history.GetUndoCount();
        m_doc.m_recorder.Begin(kEditStep);
        m_midi.GetPart(0)->GetSystem(0)->ChangeTimeSignatureWithUndo(&m_doc.m_recorder, numerator, denominator);
        ASSERT_TRUE(m_doc.m_recorder.End());
        m_twins.BuildFromScore(&m_doc.m_score);
        ASSERT_TRUE(Manager().GetSystem(0)->OwnsTimeSignature());
        ASSERT_NE(meterEvent(), nullptr);
        ExpectTwinFollows("a bar added before the first", [this](auto& r) {
            return CMidiSystem::AddSystemWithUndo(&r, *m_midi.GetPart(0), 0) != nullptr;
        });
        ASSERT_TRUE(m_doc.m_history.Undo());
        EXPECT_NE(meterEvent(), nullptr) << "the signature shows again";
        EXPECT_EQ(Compare(), "");
        UndoBackTo(undos);
    }
}

// A bar with a key signature of its own has a key event only where its key differs from the one in force before
// it. The key of an earlier bar, set through the twin, makes that event needed or redundant, also across a bar
// without a signature between them.
TEST_F(TwinConsistencyTest, TheKeyOfABarDecidesTheKeyEventOfTheNextBarWithASignature) {
    const struct {
        const char* name;
        int first;  // the key of bar 0, bar 1 has none of its own
        int later;  // the key of bar 2
        int changedTo;
    } rows[] = {
        {"made redundant", 0, 2, 2},
        {"made needed", 2, 2, -1},
        {"another key", -3, 1, -1},
    };
    for (const auto& row : rows) {
        const int undos = m_doc.m_history.GetUndoCount();
        if (row.first != 0)
            SetScoreKey(0, row.first);
        SetScoreKey(2, row.later);
        ExpectTwinFollows(row.name, [&](auto& r) { return MidiBar(0).SetKeySignatureWithUndo(&r, row.changedTo, 0); });
        UndoBackTo(undos);
    }
}

// A note tied on into a bar with a key of its own sounds its chain's first note, whose key a key signature of the
// first bar changes; the later bar is not spelt again, yet its note must sound the new key.
TEST_F(TwinConsistencyTest, ANoteTiedIntoABarWithItsOwnKeySoundsTheNewKeyOfItsChain) {
    SetScoreKey(1, -1);
    CNoteChunk& tiedOn = *TieOverTheFirstBarLine().second;
    ASSERT_EQ(TwinOf(tiedOn)->GetKey(), 67) << "G4";
    ExpectTwinFollows("three sharps in the first bar", [this, &tiedOn](auto& r) {
        const bool done = MidiBar(0).SetKeySignatureWithUndo(&r, 3, 0);
        EXPECT_EQ(TwinOf(tiedOn)->GetKey(), 68) << "G sharp";
        return done;
    });
    EXPECT_EQ(TwinOf(tiedOn)->GetKey(), 68);
}

// Deleting a bar's own key signature spells its notes and those of the bars it governed under the key before it;
// the undo brings the signature back and spells them under it again. The twin plays each spelling.
TEST_F(TwinConsistencyTest, AKeySignatureDeletedAndBroughtBackSpellsTheTwinsNotesEachTime) {
    SetScoreKey(1, 3);
    ASSERT_EQ(TwinOf(*HalfChord(2)->GetNotes().back())->GetKey(), 68) << "G sharp in the governed bar 2";
    ExpectTwinFollows("the signature of bar 1 deleted",
                      [this](auto& r) { return Bar(1).GetKeySignature()->DeleteWithUndo(&r); });
    EXPECT_EQ(TwinOf(*HalfChord(2)->GetNotes().back())->GetKey(), 67);
}

// A bar added between two bars parts the tie chain that crossed their bar line; its undo joins them again. The
// twin ties them only where the notes touch, as a fresh build does.
TEST_F(TwinConsistencyTest, ABarAddedInsideATieChainAndUndoneTiesTheNeighboursAgain) {
    const auto [head, tiedOn] = TieOverTheFirstBarLine();
    ASSERT_EQ(TwinOf(*head)->GetTieNext(), TwinOf(*tiedOn));
    ExpectTwinFollows("a bar added between",
                      [this](auto& r) { return CMidiSystem::AddSystemWithUndo(&r, *m_midi.GetPart(0), 1) != nullptr; });
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(TwinOf(*head)->GetTieNext(), TwinOf(*tiedOn));
    EXPECT_EQ(Compare(), "");
}

// The twin of a syllable changes the score's syllable: a text ending in a blank ends the word, any other takes a
// hyphen, an empty one becomes an extender; undo gives the score back its bytes.
TEST_F(TwinConsistencyTest, ASyllablesTwinChangesTheScoresSyllable) {
    CVerticalEventChunk& event = *Chords().front()->GetVerticalEvent();
    m_doc.m_recorder.Begin(kEditStep);
    ASSERT_TRUE(event.SetLyricTextWithUndo(&m_doc.m_recorder, 0, "do", '-'));
    ASSERT_TRUE(m_doc.m_recorder.End());
    const struct {
        const char* text;
        const char* scoreText;
        char separator;
    } rows[] = {{"la ", "la ", ' '}, {"la", "la", '-'}, {"", "_", '-'}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto* lyric = dynamic_cast<CMidiLyricText*>(event.GetMidiObject());
        ASSERT_NE(lyric, nullptr);
        const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);
        m_doc.m_recorder.Begin(kEditStep);
        ASSERT_TRUE(lyric->SetTextWithUndo(&m_doc.m_recorder, row.text));
        ASSERT_TRUE(m_doc.m_recorder.End());
        EXPECT_EQ(event.GetLyric(0).GetText(), row.scoreText);
        EXPECT_EQ(event.GetLyric(0).GetSeparator(), row.separator);
        EXPECT_EQ(Compare(), "");
        ASSERT_TRUE(m_doc.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
    }
}

TEST_F(TwinConsistencyTest, FixedSeed) {
    Run(61);
}

// Seeds that once found faults: a shift of a note tied over the barline left the later bar's twin in the old
// key; closing the twin re-placed the end events of tied notes while their bar was emptied, and freed one twice.
TEST_F(TwinConsistencyTest, SeedOfATieChainShiftedAcrossABarline) {
    Run(901773873);
}

TEST_F(TwinConsistencyTest, SeedOfABarEmptiedUnderATieChain) {
    Run(2);
}

// An arpeggio over a chord one of whose notes (an ornamented one) was tied on to later notes of its bar ran the
// whole chain on as one note and dropped the later notes.
TEST_F(TwinConsistencyTest, SeedOfAnArpeggioOverATieChainInsideABar) {
    Run(1010315069);
}

// A chord with a mordent moved to another voice (or back, by undo) left the notes the mordent adds playing the old
// voice's instrument, and with them that instrument's program change at the start of the track.
TEST_F(TwinConsistencyTest, SeedOfAnOrnamentedChordMovedToAnotherVoice) {
    Run(1965419161);
}

TEST_F(TwinConsistencyTest, SeedOfAnOrnamentedChordMovedBackByUndo) {
    Run(552059745);
}

TEST_F(TwinConsistencyTest, SeedOfAnOrnamentedChordMovedBackByUndoEarly) {
    Run(3780339607);
}

TEST_F(TwinConsistencyTest, FixedSeedWithTheModelsOwnEdits) {
    Run(61, true);
}

TEST_F(TwinConsistencyTest, SeedOfThisRunWithTheModelsOwnEdits) {
    const std::uint32_t seed = test::UndoPropertyRunSeed();
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    Run(seed, true);
}

TEST_F(TwinConsistencyTest, SeedOfThisRun) {
    const std::uint32_t seed = test::UndoPropertyRunSeed();
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    Run(seed);
}

}  // namespace
}  // namespace corv
