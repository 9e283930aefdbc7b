// CMusicXmlWriter: the notes of a vertical event (chords, tablature chords and rests of up to four voices, with
// the backup and forward moves between voices), their beams and lyrics, and the notations of each head.

#include "interchange/musicxml/CMusicXmlWriter.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "spans/CBeamChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/ITuplet.h"
#include "symbols/PitchWord.h"

#include <algorithm>

namespace corv {

namespace {

// Both tables are indexed by diatonic step within the octave, counted from C as 0, and have to
// stay in the same order: index 4 is the letter G and 7 semitones above C.
constexpr const char* kStepLetters = "CDEFGAB";
constexpr int kNaturalKeys[] = {0, 2, 4, 5, 7, 9, 11};

// Codes count from 1, so code 1 gives "breve" and code 4 "quarter". An invalid code gives nullptr,
// and WriteNoteTail then leaves out the type element.
const char* TypeName(int code) {
    static constexpr const char* kNames[] = {"breve", "whole", "half", "quarter", "eighth",
                                             "16th",  "32nd",  "64th", "128th"};
    return CDurationChunk::IsValidCode(code) ? kNames[code - 1] : nullptr;
}

// Bit 0x04 is masked off first because WriteNoteTail reads it separately as the parentheses flag:
// 0x24 becomes 0x20 and gives "flat". A value outside the cases gives nullptr, which the callers
// test before writing text.
const char* AccidentalName(int accidental) {
    switch (accidental & ~0x04) {
        case 0x08:
            return "natural";
        case 0x20:
            return "flat";
        case 0x30:
            return "flat-flat";
        case 0x80:
            return "sharp";
        case 0xC0:
            return "double-sharp";
        default:
            return nullptr;
    }
}

// The chord a slur holds in a vertical event: the chunk of its voice, or the first chord of any voice.
const CDurationChunk* SlurChordIn(const CVerticalEventChunk& event, int voice) {
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* chunk = event.GetVoiceChunk(slot);
        // A negative voice accepts a chord of any voice, so the lowest occupied slot that can hold
        // notes wins. Chunks that cannot hold notes are passed over even when their voice matches.
        if (chunk && chunk->CanHoldNotes() && (voice < 0 || chunk->GetVoice() == voice))
            return chunk;
    }
    return nullptr;
}

// The first chord after the anchor (forward) or the last before it, on the anchor's staff.
const CDurationChunk* ChordBeside(const CLongChunkEnd& anchor, int voice, bool forward) {
    const auto* measure = dynamic_cast<const CMeasure*>(anchor.GetMeasure());
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    int index = measure ? measure->IndexOfChunk(anchor) : -1;
    while (measure && staff) {
        const auto chunks = measure->GetChunks();
        for (int i = index + (forward ? 1 : -1); i >= 0 && i < static_cast<int>(chunks.size()); i += forward ? 1 : -1) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunks[static_cast<std::size_t>(i)]);
            if (const CDurationChunk* chord = event ? SlurChordIn(*event, voice) : nullptr)
                return chord;
        }
        const int slot = staff->IndexOfMeasure(measure) + (forward ? 1 : -1);
        measure = slot >= 0 && slot < staff->GetMeasureCount() ? staff->GetMeasure(slot) : nullptr;
        // The index is set one place outside the new measure, since the inner loop steps before it
        // reads. Going forward, -1 makes the first chunk read 0; going back into a measure of five
        // chunks, 5 makes it 4.
        index = forward || !measure ? -1 : static_cast<int>(measure->GetChunks().size());
    }
    return nullptr;
}

// A null chord gives an empty list, which lets WriteNotations call this for rests and tablature
// heads without a test of its own.
std::vector<const CTrillChunkData*> TrillsOf(const CStemChunk* chord) {
    std::vector<const CTrillChunkData*> trills;
    for (const CLongChunkData* line : chord ? chord->GetCoveringLines() : std::vector<CLongChunkData*>()) {
        if (const auto* trill = dynamic_cast<const CTrillChunkData*>(line))
            trills.push_back(trill);
    }
    return trills;
}

// Zero would come out as "below", but the callers use zero for an absent mark and test for it
// before they get here.
const char* PlacementOf(std::int8_t byte) {
    return byte < 0 ? "above" : "below";
}

}  // namespace

// Both the written duration element and the time cursor in WriteVerticalEvent take their length
// from here, so the two cannot drift apart. A chunk with an invalid code counts as zero length.
std::int64_t CMusicXmlWriter::Duration(const CDurationChunk& chunk) const {
    if (!CDurationChunk::IsValidCode(chunk.GetDurationCode()))
        return 0;
    return chunk.GetDurationInUnits(m_divisions);
}

// Writes the voices one after another from a common start, moving the time cursor back between
// them, and leaves it at the earliest end among the voices present. m_position mirrors the
// reader's cursor in the file, and m_voiceEnds holds the time at which each slot is next free;
// both carry over to the next event.
void CMusicXmlWriter::WriteVerticalEvent(const TXmlExportPart& exportPart, const CVerticalEventChunk& event,
                                         int staffIndex) {
    const int staffCount = static_cast<int>(exportPart.staves.size());
    // With a single staff the argument becomes -1, which the note writers take as the sign to
    // leave out the staff element.
    const int staffArg = staffCount == 1 ? -1 : staffIndex;
    const bool grace = event.IsGrace();
    std::int64_t start = 0;
    int occupied = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (event.GetVoiceChunk(slot)) {
            // The event cannot begin until each voice that takes part in it has finished its
            // previous chunk, so the latest of their ends is the start.
            start = std::max(start, m_voiceEnds[slot]);
            ++occupied;
        }
    }
    WriteMove(start - m_position);
    m_position = start;
    int written = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* chunk = event.GetVoiceChunk(slot);
        if (!chunk) {
            if (!grace)
                m_voiceEnds[slot] = std::max(start, m_voiceEnds[slot]);
            continue;
        }
        const bool firstVoice = written == 0;
        if (const auto* chord = dynamic_cast<const CStemChunk*>(chunk))
            WriteChord(exportPart, *chord, staffArg, firstVoice);
        else if (const auto* tab = dynamic_cast<const CTabulatureStemChunk*>(chunk))
            WriteTabChord(*tab, staffArg, firstVoice);
        else if (const auto* rest = dynamic_cast<const CRestChunk*>(chunk))
            WriteRest(*rest, staffArg, firstVoice);
        if (grace)
            continue;
        const std::int64_t length = Duration(*chunk);
        m_voiceEnds[slot] = start + length;
        // After the last occupied slot the cursor stays at the end of that voice. After an earlier
        // one it goes back by the length just written, so m_position may keep the value of start
        // in the meantime.
        if (++written == occupied)
            m_position += length;
        else
            WriteMove(-length);
    }
    // Going back to the earliest end lets the shorter voice continue first. With a length of 4 in
    // slot 0 and 8 in slot 1, both from 0, the cursor ends at 8 and goes back to 4, where the next
    // event of slot 0 starts.
    std::int64_t earliest = m_position;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (event.GetVoiceChunk(slot))
            earliest = std::min(earliest, m_voiceEnds[slot]);
    }
    if (earliest < m_position) {
        WriteMove(earliest - m_position);
        m_position = earliest;
    }
}

// Opens a note element that CloseNote must close after the caller has written the pitch and the
// tail. The format fixes the order of children, so grace has to come before chord.
void CMusicXmlWriter::OpenNote(const CDurationChunk& chord, bool firstHead) {
    m_xml.OpenElement("note", false, false);
    if (chord.IsGrace()) {
        // A beamed grace note has no slash.
        m_xml.OpenElement("grace", true, true);
        m_xml.WriteAttribute("slash", chord.IsInBeam() ? "no" : "yes");
        m_xml.CloseStartTag();
    }
    if (!firstHead)
        m_xml.OpenElement("chord", true, false);
}

// Completes the note in the order the format asks for: staff, beams, notations, lyrics. The writer
// calls it after the stem element, which has to stand before these.
void CMusicXmlWriter::CloseNote(const CDurationChunk& chord, const CNoteBaseChunk* head, bool firstHead, int staffArg,
                                int staffOffset, bool firstVoice) {
    if (staffArg >= 0)
        m_xml.WriteIntegerElement("staff", staffArg + staffOffset + 1);
    WriteBeams(chord);
    WriteNotations(head, chord, firstHead);
    // Lyrics belong to the whole event, so they hang on the first head of the first voice written.
    // WriteLyrics also changes the syllable state, and a second call for the same event would
    // spoil it.
    if (firstVoice && firstHead && chord.GetVerticalEvent())
        WriteLyrics(*chord.GetVerticalEvent());
    m_xml.CloseElement();
}

// Writes one note element per head. A percussion staff gets a display position, other staves a
// sounding pitch spelled from the clef and the key, and the rest of the note is common to both.
void CMusicXmlWriter::WriteChord(const TXmlExportPart& exportPart, const CStemChunk& chord, int staffArg,
                                 bool firstVoice) {
    const int staffCount = static_cast<int>(exportPart.staves.size());
    const CMeasure* measure = chord.GetMeasure();
    const bool percussion = measure && measure->GetStaff() && measure->GetStaff()->IsPercussion();
    const CVerticalEventChunk* event = chord.GetVerticalEvent();
    const bool grace = chord.IsGrace();
    for (const CNoteChunk* head : chord.GetNotes()) {
        const bool firstHead = head == chord.GetNotes().front();
        const std::int32_t pitch = head->GetPitch();
        OpenNote(chord, firstHead);
        if (percussion) {
            std::int32_t step = pitchword::StepOf(pitch) - pitchword::kBottomLine;
            const int lines = measure->GetVisibleLineCount();
            // Shifts the step by the number of visible lines before it is turned into a letter and
            // an octave. On five lines the bottom line gives 0 + 4 + 26 = 30, so 30 % 7 = 2 is E
            // and 30 / 7 = 4, which is E4.
            step += lines == 2 ? -2 : lines == 4 ? 3 : lines == 5 ? 4 : 0;
            // A step more than 26 below the bottom line would need octave -1; the export clamps to C0 and, above,
            // to B9, the range the format's octave allows.
            const std::int32_t g = std::clamp(step + 26, 0, 69);
            m_xml.OpenElement("unpitched", false, false);
            m_xml.WriteTextElement("display-step", std::string(1, kStepLetters[g % 7]));
            m_xml.WriteIntegerElement("display-octave", g / 7);
            m_xml.CloseElement();
        } else {
            // The staff flag in the pitch word selects the clef, because a head can sit on the
            // staff above or below its chord. Without a clef the head's own step is used, and a
            // negative step is raised to 0 to keep the divisions and table lookups below valid.
            const CClefChunk* clef = event ? event->GetClefForStaff(pitchword::StaffFlagOf(pitch)) : nullptr;
            const std::int32_t diatonic =
                std::max(0, clef ? clef->StaffStepToDiatonic(pitchword::StepOf(pitch)) : head->GetStep());
            const std::int32_t shift = chord.GetOctaveShift();
            // The alteration the note sounds with: its key less the natural key of its step, at written pitch.
            std::int32_t alter =
                head->GetMidiKey(true) - 12 * shift - (12 * (diatonic / 7) + kNaturalKeys[diatonic % 7]);
            // Whole octaves between key and step are dropped, leaving -6 to 6. A difference of 11
            // becomes -1, a flat, instead of eleven sharps.
            while (alter > 6)
                alter -= 12;
            while (alter < -6)
                alter += 12;
            m_xml.OpenElement("pitch", false, false);
            m_xml.WriteTextElement("step", std::string(1, kStepLetters[diatonic % 7]));
            if (alter != 0)
                m_xml.WriteIntegerElement("alter", alter);
            m_xml.WriteIntegerElement("octave", std::clamp(diatonic / 7 + shift - 1, 0, 9));
            m_xml.CloseElement();
        }
        int offset = 0;
        // A head moves to the neighbouring staff where its flag says so and the part has such a
        // staff. With a staffArg of -1 both tests fail, so a part with one staff keeps offset 0.
        if (staffArg >= 1 && (pitch & pitchword::kStaffAbove))
            offset = -1;
        else if (staffArg >= 0 && staffArg < staffCount - 1 && (pitch & pitchword::kStaffBelow))
            offset = 1;
        // The part list wrote key instruments when the part's first staff is a percussion staff, voice
        // instruments otherwise: a note names one of those.
        std::string instrument;
        // This looks at the first staff of the part, not at the chord's own, because the ids must
        // match the ones declared in the part list. A key of 38 in part P1 gives "P1-M38".
        if (exportPart.staves.front()->IsPercussion()) {
            instrument = exportPart.id + "-M" + std::to_string(std::clamp(head->GetMidiKey(true), 0, 255));
        } else if (exportPart.voices.size() >= 2 || staffCount >= 2) {
            const int ownStaff = staffArg < 0 ? 0 : staffArg;
            auto found = exportPart.instrumentIds.find({ownStaff, chord.GetVoice()});
            // Falls back in steps when the exact staff and voice pair has no entry: first the next
            // entry from voice 0 of that staff onward, which may belong to a later staff, then the
            // first entry of the part. An empty map leaves the id empty, and no instrument element
            // is written.
            if (found == exportPart.instrumentIds.end())
                found = exportPart.instrumentIds.lower_bound({ownStaff, 0});
            if (found == exportPart.instrumentIds.end())
                found = exportPart.instrumentIds.begin();
            if (found != exportPart.instrumentIds.end())
                instrument = found->second;
        }
        // The staff number counts from 1 and includes the offset, so an unbeamed head on a
        // neighbouring staff is written with a voice number of that staff.
        WriteNoteTail(chord, head, head->GetAccidental(), (staffArg < 1 ? 1 : staffArg + 1) + offset, grace,
                      instrument);
        m_xml.WriteTextElement("stem", chord.GetDurationCode() <= CDurationChunk::kWhole ? "none"
                                       : chord.IsStemDown()                              ? "down"
                                                                                         : "up");
        CloseNote(chord, head, firstHead, staffArg, offset, firstVoice);
    }
}

// Tablature heads carry no spelling, so the pitch is derived from the sounding key and altered
// keys are written as sharps. The string and fret follow later through WriteTechnical.
void CMusicXmlWriter::WriteTabChord(const CTabulatureStemChunk& chord, int staffArg, bool firstVoice) {
    // Maps each key of the octave to an index into kStepLetters, black keys to the letter below.
    // Key 61 gives 61 % 12 = 1, letter C, whose natural key 0 differs from 1, so alter 1 is added;
    // the octave is 61 / 12 - 1 = 4.
    static constexpr int kLetterOfKey[] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    for (const CTabulatureNoteChunk* head : chord.GetNotes()) {
        const bool firstHead = head == chord.GetNotes().front();
        const int key = std::clamp(head->GetMidiKey(true), 0, 127);
        OpenNote(chord, firstHead);
        m_xml.OpenElement("pitch", false, false);
        m_xml.WriteTextElement("step", std::string(1, kStepLetters[kLetterOfKey[key % 12]]));
        if (kNaturalKeys[kLetterOfKey[key % 12]] != key % 12)
            m_xml.WriteIntegerElement("alter", 1);
        m_xml.WriteIntegerElement("octave", std::clamp(key / 12 - 1, 0, 9));
        m_xml.CloseElement();
        // The null head and the accidental 0 keep tie and accidental elements out of tablature
        // notes.
        WriteNoteTail(chord, nullptr, 0, staffArg < 1 ? 1 : staffArg + 1, chord.IsGrace(), std::string());
        m_xml.WriteTextElement("stem", "none");
        CloseNote(chord, head, firstHead, staffArg, 0, firstVoice);
    }
}

// A rest shares the tail with the chords but is always written with a duration and has no stem or
// beams. With a null head, WriteNotations can find nothing but tuplets and a fermata for it.
void CMusicXmlWriter::WriteRest(const CRestChunk& rest, int staffArg, bool firstVoice) {
    m_xml.OpenElement("note", false, false);
    m_xml.OpenElement("rest", true, false);
    WriteNoteTail(rest, nullptr, 0, staffArg <= 0 ? 1 : staffArg + 1, false, std::string());
    if (staffArg >= 0)
        m_xml.WriteIntegerElement("staff", staffArg + 1);
    WriteNotations(nullptr, rest, true);
    if (firstVoice && rest.GetVerticalEvent())
        WriteLyrics(*rest.GetVerticalEvent());
    m_xml.CloseElement();
}

// Writes the children from duration to time-modification in the order the format demands. The
// caller goes on with the stem, or for a rest with the staff, so a new element must be put in at
// its proper place here.
void CMusicXmlWriter::WriteNoteTail(const CDurationChunk& chunk, const CNoteChunk* head, int accidental,
                                    int staffNumber, bool grace, const std::string& instrumentId) {
    // A grace note takes no time in the measure, and the format allows no duration next to the
    // grace element.
    if (!grace)
        m_xml.WriteIntegerElement("duration", static_cast<int>(Duration(chunk)));
    // Side 0 is the tie that ends at this head and side 1 the one that begins there. These
    // elements stand for the sound; the drawn arcs are written by WriteTied within the notations.
    for (const auto& [side, type] : {std::pair{0, "stop"}, std::pair{1, "start"}}) {
        if (head && head->GetTie(side)) {
            m_xml.OpenElement("tie", true, true);
            m_xml.WriteAttribute("type", type);
            m_xml.CloseStartTag();
        }
    }
    if (!instrumentId.empty()) {
        m_xml.OpenElement("instrument", true, true);
        m_xml.WriteAttribute("id", instrumentId);
        m_xml.CloseStartTag();
    }
    if (const CLongChunkData* beam = chunk.GetBeam()) {
        // A beam keeps the voice of the staff where it began, also where it crosses to another staff.
        const auto [entry, added] = m_beamStaves.emplace(beam, staffNumber);
        staffNumber = entry->second;
    }
    // Each staff owns four voice numbers: staff 1 has 1 to 4, staff 2 has 5 to 8. Voice 1 on staff
    // 2 gives 4 * 1 + 1 + 1 = 6. The clamp keeps an odd voice value from running into the range of
    // another staff.
    m_xml.WriteIntegerElement("voice", 4 * (staffNumber - 1) + std::clamp(chunk.GetVoice(), 0, 3) + 1);
    if (const char* type = TypeName(chunk.GetDurationCode()))
        m_xml.WriteTextElement("type", type);
    for (int dot = 0; dot < chunk.GetDots(); ++dot)
        m_xml.OpenElement("dot", true, false);
    if (accidental != 0) {
        m_xml.OpenElement("accidental", false, true);
        m_xml.WriteAttribute("parentheses", (accidental & 0x04) ? "yes" : "no");
        m_xml.CloseStartTag();
        if (const char* name = AccidentalName(accidental))
            m_xml.WriteText(name);
        m_xml.CloseElement();
    }
    if (!grace && chunk.GetTupletCount() > 0) {
        // Nested tuplets multiply: 3 in the time of 2 inside 5 in the time of 4 gives 15 to 8.
        // Counts below 1 are taken as 1 so that no product becomes zero, and the result is capped
        // to fit an int.
        std::int64_t actual = 1;
        std::int64_t normal = 1;
        for (int i = 0; i < chunk.GetTupletCount(); ++i) {
            if (const ITuplet* tuplet = chunk.GetTuplet(i)) {
                actual *= std::max(tuplet->GetActualCount(), 1);
                normal *= std::max(tuplet->GetNormalCount(), 1);
            }
        }
        m_xml.OpenElement("time-modification", false, false);
        m_xml.WriteIntegerElement("actual-notes", static_cast<int>(std::min<std::int64_t>(actual, 0x7FFFFFFF)));
        m_xml.WriteIntegerElement("normal-notes", static_cast<int>(std::min<std::int64_t>(normal, 0x7FFFFFFF)));
        m_xml.CloseElement();
    }
}

// Compares the chord's number of beam lines with those of its neighbours in the same beam: lines
// shared with a neighbour connect to it, and the others become hooks. A chord without a beam
// writes nothing.
void CMusicXmlWriter::WriteBeams(const CDurationChunk& chord) {
    const auto* beam = dynamic_cast<const CBeamChunkData*>(chord.GetBeam());
    if (!beam)
        return;
    const CDurationChunk* previous = beam->GetPreviousStem(chord);
    const CDurationChunk* next = beam->GetNextStem(chord);
    const int own = CBeamChunkData::BeamLines(chord);
    const int toPrevious = previous ? std::min(own, CBeamChunkData::BeamLines(*previous)) : 0;
    const int toNext = next ? std::min(own, CBeamChunkData::BeamLines(*next)) : 0;
    // Lines of the chord's own that reach neither neighbour are a hook, on the side its half-beam direction
    // gives (0: toward the previous chord), or toward the only neighbour at an end of the beam.
    const bool hookBack = !next || (previous && chord.GetHalfBeamDirection() == 0);
    const int previousSide = hookBack ? std::max(own, toPrevious) : toPrevious;
    const int nextSide = hookBack ? toNext : std::max(own, toNext);
    // In a dotted eighth and sixteenth pair the sixteenth has own 2, toPrevious 1 and toNext 0. It
    // has no next chord, so previousSide is 2: level 1 is "end" and level 2 "backward hook".
    const int levels = std::min(6, std::max({toPrevious, toNext, previousSide, nextSide}));
    for (int i = 0; i < levels; ++i) {
        // The order of the tests matters: a level that reaches a neighbour must be recognised
        // before the hooks, since previousSide and nextSide include the connected levels too.
        const char* text = i < toPrevious     ? (i < toNext ? "continue" : "end")
                           : i < toNext       ? "begin"
                           : i < previousSide ? "backward hook"
                                              : "forward hook";
        m_xml.OpenElement("beam", false, true);
        m_xml.WriteAttribute("number", i + 1);
        m_xml.CloseStartTag();
        m_xml.WriteText(text);
        m_xml.CloseElement();
    }
}

// Works line by line and keeps in m_lyricLines whether the last syllable of a line ended in a
// hyphen. Events must therefore be written in musical order, or the syllable types come out wrong.
void CMusicXmlWriter::WriteLyrics(const CVerticalEventChunk& event) {
    const CVerticalEventChunk* next = event.GetNext(false, false);
    for (int i = 0; i < event.GetLyricCount(); ++i) {
        const CLyricItem item = event.GetLyric(i);
        // A "_" item only extends the syllable before it. Skipping it here leaves the hyphen state
        // of the line untouched for the next real syllable.
        if (item.IsEmpty() || item.GetText() == "_")
            continue;
        m_xml.OpenElement("lyric", false, true);
        m_xml.WriteAttribute("number", i + 1);
        m_xml.CloseStartTag();
        const bool pending = m_lyricLines[i];
        const bool hyphen = item.GetSeparator() != CLyricItem::kWordEnd;
        m_lyricLines[i] = hyphen;
        // For "Glo-ri-a" the first syllable is not pending but has a hyphen, giving "begin"; the
        // second is both, "middle"; the last is pending without a hyphen, "end". The next word
        // then starts with a cleared state.
        m_xml.WriteTextElement("syllabic", pending && hyphen ? "middle"
                                           : pending         ? "end"
                                           : hyphen          ? "begin"
                                                             : "single");
        m_xml.WriteTextElement("text", item.GetText());
        // The extender is written with the syllable it prolongs, so the next event is checked for
        // a "_" on the same line.
        if (next && i < next->GetLyricCount() && next->GetLyric(i).GetText() == "_")
            m_xml.OpenElement("extend", true, false);
        m_xml.CloseElement();
    }
}

// Notations.

void CMusicXmlWriter::FindSlurEnds(const TXmlExportPart& exportPart) {
    m_slurEnds.clear();
    m_slursOfChord.clear();
    for (const CStaff* staff : exportPart.staves) {
        for (const CLongChunkData* data : staff->GetSpanningData()) {
            const auto* slur = dynamic_cast<const CSlurChunkData*>(data);
            // A slur without both anchors, or without a chord at either end, is left out entirely,
            // so no start is written that would have no stop.
            if (!slur || !slur->GetStartAnchor() || !slur->GetEndAnchor())
                continue;
            const CDurationChunk* first = ChordBeside(*slur->GetStartAnchor(), slur->GetVoice(), true);
            const CDurationChunk* last = ChordBeside(*slur->GetEndAnchor(), slur->GetVoice(), false);
            if (!first || !last)
                continue;
            m_slurEnds[slur] = {first, last};
            m_slursOfChord[first].push_back(slur);
            // A slur whose ends fall on the same chord is listed once, so WriteNotations does not
            // meet it twice.
            if (last != first)
                m_slursOfChord[last].push_back(slur);
        }
    }
}

// First works out which marks apply, then opens the element if there are some, and writes them.
// Marks that span several notes keep their numbers between calls, so heads must be written in the
// order in which the spans open and close.
void CMusicXmlWriter::WriteNotations(const CNoteBaseChunk* head, const CDurationChunk& chunk, bool firstHead) {
    const auto* note = dynamic_cast<const CNoteChunk*>(head);
    const auto* tabHead = dynamic_cast<const CTabulatureNoteChunk*>(head);
    // Stays null for rests and tablature heads. Slurs are then empty and byte() returns 0, and
    // this is what makes it valid to dereference chord below wherever ornaments or articulated is
    // true.
    const CStemChunk* chord = note ? note->GetChord() : nullptr;
    const auto found = chord ? m_slursOfChord.find(chord) : m_slursOfChord.end();
    const std::vector<const CLongChunkData*> slurs =
        found != m_slursOfChord.end() ? found->second : std::vector<const CLongChunkData*>();
    const CVerticalEventChunk* event = chunk.GetVerticalEvent();
    const CArpeggioChunk* arpeggio = note && event ? event->GetArpeggio() : nullptr;
    // The arpeggio belongs to the whole event, so each head is tested by its step against the
    // range the arpeggio covers.
    const bool arpeggiated = arpeggio && arpeggio->CoversStep(pitchword::StepOf(note->GetPitch()));
    const CStemArticulations articulations = chord ? chord->GetArticulations() : CStemArticulations();
    const auto byte = [&](int which) { return chord ? articulations.Signed(which) : std::int8_t{0}; };
    const bool ornaments = !TrillsOf(chord).empty() || byte(CStemArticulations::kTurn) != 0 ||
                           byte(CStemArticulations::kInvertedMordent) != 0 || byte(CStemArticulations::kMordent) != 0 ||
                           byte(CStemArticulations::kTremoloStrokes) != 0;
    const bool technical = byte(CStemArticulations::kBowing) != 0 || tabHead;
    const bool articulated = byte(CStemArticulations::kAccent) != 0 || byte(CStemArticulations::kSoftAccent) != 0 ||
                             byte(CStemArticulations::kStaccato) != 0 || byte(CStemArticulations::kTenuto) != 0;
    const bool ties = note && (note->GetTie(0) || note->GetTie(1) || note->GetGliss(0) || note->GetGliss(1));
    if (slurs.empty() && chunk.GetTupletCount() == 0 && !ties && chunk.GetFermata() == 0 && !arpeggiated &&
        !ornaments && !technical && !articulated)
        return;

    m_xml.OpenElement("notations", false, false);
    // The ending tie comes before the starting one, so its number is given back before the next
    // tie asks for one.
    if (note && note->GetTie(0))
        WriteTied(*note->GetTie(0), false);
    if (note && note->GetTie(1))
        WriteTied(*note->GetTie(1), true);
    // Slurs and tuplets belong to the chord and are written with its first head. Ties and
    // glissandi run from head to head and are checked for each.
    for (const CLongChunkData* slur : firstHead ? slurs : std::vector<const CLongChunkData*>()) {
        const TSlurEnds& ends = m_slurEnds[slur];
        // The events are compared, not the chords, so a slur between two voices at the same moment
        // is skipped as well.
        if (ends.first->GetVerticalEvent() != ends.last->GetVerticalEvent())
            WriteSlur(*slur, *chord);
    }
    for (int i = 0; firstHead && i < chunk.GetTupletCount(); ++i) {
        // Tuplets arrive through the ITuplet interface; the cast reaches the span object behind
        // it, which supplies the id and the first and last members.
        if (const auto* tuplet = dynamic_cast<const CLongChunkData*>(chunk.GetTuplet(i)))
            WriteTuplet(*tuplet, chunk);
    }
    if (note && note->GetGliss(0))
        WriteGlissando(*note->GetGliss(0), false);
    if (note && note->GetGliss(1))
        WriteGlissando(*note->GetGliss(1), true);
    if (ornaments)
        WriteOrnaments(*chord);
    if (technical)
        WriteTechnical(chord, tabHead);
    if (articulated)
        WriteArticulations(*chord);
    if (chunk.GetFermata() != 0) {
        m_xml.OpenElement("fermata", true, true);
        m_xml.WriteAttribute("type", chunk.GetFermata() < 0 ? "upright" : "inverted");
        m_xml.CloseStartTag();
    }
    if (arpeggiated) {
        m_xml.OpenElement("arpeggiate", true, true);
        if (arpeggio->GetStyle() == 1)
            m_xml.WriteAttribute("direction", "down");
        m_xml.CloseStartTag();
    }
    m_xml.CloseElement();
}

// Start and stop find the same number through the id of the tie, which both heads share. A number
// of 0 means none is available, and the mark is left out.
void CMusicXmlWriter::WriteTied(const CLongChunkData& tie, bool start) {
    const int number = start ? m_ties.Acquire(tie.GetId()) : m_ties.Release(tie.GetId());
    if (number == 0)
        return;
    const auto* arc = dynamic_cast<const CTieChunkData*>(&tie);
    m_xml.OpenElement("tied", true, true);
    m_xml.WriteAttribute("type", start ? "start" : "stop");
    m_xml.WriteAttribute("number", number);
    m_xml.WriteAttribute("orientation", arc && arc->GetBelow() ? "under" : "over");
    m_xml.CloseStartTag();
}

void CMusicXmlWriter::WriteSlur(const CLongChunkData& slur, const CDurationChunk& chord) {
    const auto mark = [&](const char* type, int number) {
        m_xml.OpenElement("slur", false, true);
        m_xml.WriteAttribute("type", type);
        m_xml.WriteAttribute("number", number);
        m_xml.CloseStartTag();
        m_xml.CloseElement();
    };
    const TSlurEnds& ends = m_slurEnds[&slur];
    // A chord inside the slur matches neither end and writes nothing. If no number can be had at
    // the start, the method returns without a mark.
    if (ends.first == &chord) {
        const int number = m_slurs.Acquire(slur.GetId());
        if (number == 0)
            return;
        mark("start", number);
    }
    if (ends.last == &chord) {
        const int number = m_slurs.Release(slur.GetId());
        if (number != 0)
            mark("stop", number);
    }
}

void CMusicXmlWriter::WriteTuplet(const CLongChunkData& tuplet, const CDurationChunk& chunk) {
    const auto mark = [&](const char* type, int number) {
        m_xml.OpenElement("tuplet", false, true);
        m_xml.WriteAttribute("type", type);
        m_xml.WriteAttribute("number", number);
        m_xml.CloseStartTag();
        m_xml.CloseElement();
    };
    // The start is handled before the stop, so a tuplet with a single member acquires its number
    // and releases it in the same call.
    if (tuplet.GetFirstMember() == &chunk) {
        const int number = m_tuplets.Acquire(tuplet.GetId());
        if (number == 0)
            return;
        mark("start", number);
    }
    if (tuplet.GetLastMember() == &chunk) {
        const int number = m_tuplets.Release(tuplet.GetId());
        if (number != 0)
            mark("stop", number);
    }
}

void CMusicXmlWriter::WriteGlissando(const CLongChunkData& glissando, bool start) {
    const int number = start ? m_glissandi.Acquire(glissando.GetId()) : m_glissandi.Release(glissando.GetId());
    if (number == 0)
        return;
    m_xml.OpenElement("glissando", true, true);
    m_xml.WriteAttribute("type", start ? "start" : "stop");
    m_xml.WriteAttribute("number", number);
    m_xml.CloseStartTag();
}

// Each accidental mark directly follows the ornament it changes, because a reader relates it to
// the one before. The chord has one upper and one lower accidental for its ornaments: a turn uses
// both, an inverted mordent the upper and a mordent the lower.
void CMusicXmlWriter::WriteOrnaments(const CStemChunk& chord) {
    const CStemArticulations& bytes = chord.GetArticulations();
    const std::int8_t upper = bytes.Signed(CStemArticulations::kOrnamentUpper);
    const std::int8_t lower = bytes.Signed(CStemArticulations::kOrnamentLower);
    const auto ornament = [&](const char* name, std::int8_t value) {
        m_xml.OpenElement(name, true, true);
        m_xml.WriteAttribute("placement", PlacementOf(value));
        m_xml.CloseStartTag();
    };
    m_xml.OpenElement("ornaments", false, false);
    for (const CTrillChunkData* trill : TrillsOf(&chord))
        WriteTrill(*trill, chord);
    if (const std::int8_t turn = bytes.Signed(CStemArticulations::kTurn)) {
        ornament("turn", turn);
        // The cast to an unsigned byte is needed because a sharp, 0x80, is -128 as a signed byte.
        // Widened to int as it is, it would match no case in AccidentalName.
        WriteAccidentalMark(static_cast<std::uint8_t>(upper), "above");
        WriteAccidentalMark(static_cast<std::uint8_t>(lower), "below");
    }
    if (const std::int8_t inverted = bytes.Signed(CStemArticulations::kInvertedMordent)) {
        ornament("inverted-mordent", inverted);
        WriteAccidentalMark(static_cast<std::uint8_t>(upper), nullptr);
    }
    if (const std::int8_t mordent = bytes.Signed(CStemArticulations::kMordent)) {
        ornament("mordent", mordent);
        WriteAccidentalMark(static_cast<std::uint8_t>(lower), nullptr);
    }
    if (const std::int8_t strokes = bytes.Signed(CStemArticulations::kTremoloStrokes))
        m_xml.WriteIntegerElement("tremolo", std::clamp<int>(strokes, 0, 8));
    m_xml.CloseElement();
}

// The first chord of the trill gets the sign and its accidental. The wavy line is added if the
// trill's value is at least 2, and later chords carry it on.
void CMusicXmlWriter::WriteTrill(const CLongChunkData& trill, const CStemChunk& chord) {
    const auto* data = dynamic_cast<const CTrillChunkData*>(&trill);
    const bool first = trill.GetFirstMember() == &chord;
    if (first) {
        m_xml.OpenElement("trill-mark", true, false);
        if (data)
            WriteAccidentalMark(data->GetAccidental(), "above");
    }
    if (!data || data->GetValue() < 2)
        return;
    const char* type = "continue";
    int number = 0;
    if (first) {
        type = "start";
        number = m_wavyLines.Acquire(trill.GetId());
    } else if (trill.GetLastMember() == &chord) {
        type = "stop";
        number = m_wavyLines.Release(trill.GetId());
    } else {
        // A chord in the middle looks up the number taken at the start, so the parts of one wavy
        // line stay together when several trills overlap.
        number = m_wavyLines.Find(trill.GetId());
    }
    if (number == 0)
        return;
    m_xml.OpenElement("wavy-line", true, true);
    m_xml.WriteAttribute("type", type);
    m_xml.WriteAttribute("number", number);
    m_xml.CloseStartTag();
}

void CMusicXmlWriter::WriteAccidentalMark(int accidental, const char* placement) {
    if (accidental == 0)
        return;
    m_xml.OpenElement("accidental-mark", false, placement != nullptr);
    if (placement) {
        m_xml.WriteAttribute("placement", placement);
        // The start tag was left open only for the placement. Without one it is already complete
        // and must not be closed again.
        m_xml.CloseStartTag();
    }
    if (const char* name = AccidentalName(accidental))
        m_xml.WriteText(name);
    m_xml.CloseElement();
}

// Called with a chord for bowing marks or with a tablature head for string and fret; the other
// argument is then null.
void CMusicXmlWriter::WriteTechnical(const CStemChunk* chord, const CTabulatureNoteChunk* tabHead) {
    m_xml.OpenElement("technical", false, false);
    const std::int8_t bowing = chord ? chord->GetArticulations().Signed(CStemArticulations::kBowing) : 0;
    if (bowing != 0) {
        m_xml.OpenElement(bowing == -2 ? "up-bow" : "down-bow", true, true);
        m_xml.WriteAttribute("placement", "above");
        m_xml.CloseStartTag();
    }
    if (tabHead) {
        const CMeasure* measure = tabHead->GetMeasure();
        const int lines = measure ? measure->GetParam(4) : 6;
        m_xml.WriteIntegerElement("fret", std::max(tabHead->GetFret(), 0));
        // Turns the string count round, since the format numbers strings from the highest as 1. On
        // six lines, string 0 becomes 6 and string 5 becomes 1. Without a measure six lines are
        // assumed.
        m_xml.WriteIntegerElement("string", std::max(lines - tabHead->GetString(), 1));
    }
    m_xml.CloseElement();
}

void CMusicXmlWriter::WriteArticulations(const CStemChunk& chord) {
    const CStemArticulations& bytes = chord.GetArticulations();
    m_xml.OpenElement("articulations", false, false);
    const auto mark = [&](const char* name, const char* placement) {
        m_xml.OpenElement(name, true, true);
        m_xml.WriteAttribute("placement", placement);
        m_xml.CloseStartTag();
    };
    if (const std::int8_t accent = bytes.Signed(CStemArticulations::kAccent))
        mark("accent", PlacementOf(accent));
    if (const std::int8_t strong = bytes.Signed(CStemArticulations::kSoftAccent))
        mark("strong-accent", PlacementOf(strong));
    // Staccato and tenuto are above for exactly -1 and below for other non-zero values, whereas
    // the accents go above for any negative value.
    if (const std::int8_t staccato = bytes.Signed(CStemArticulations::kStaccato))
        mark("staccato", staccato == -1 ? "above" : "below");
    if (const std::int8_t tenuto = bytes.Signed(CStemArticulations::kTenuto))
        mark("tenuto", tenuto == -1 ? "above" : "below");
    m_xml.CloseElement();
}

}  // namespace corv
