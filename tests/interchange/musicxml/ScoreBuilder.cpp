/*
 * Builds scores in memory for the tests, addressing content by part, staff, bar and position.
 * Chords, rests and tablature chords join a vertical event that is shared by everything at the
 * same position, while clefs and direction symbols go into the bar through Attach. Spans between
 * two positions mostly run through Anchored, which sets a start and an end anchor and then
 * rebuilds the span's pieces. A part has to be added before anything can be placed in it, and
 * Finish brings times, keys and clefs up to date once the content is there.
 */
#include "interchange/musicxml/ScoreBuilder.h"

#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/CTextData.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/COssiaChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <memory>

namespace corv::test {

// Adds a part of empty bars and gives it what the other methods rely on: a clef at position 0 of
// each staff's first bar and a 4/4 time signature. The new part is taken to be the last one in the
// score, which is where the index for the clef and time calls comes from.
CPart& CScoreBuilder::AddPart(int staves, int bars, std::int32_t clefKind) {
    CPart& part = AddGridPart(m_doc, staves, bars);
    const int index = Score().GetPartCount() - 1;
    for (int s = 0; s < staves; ++s)
        Clef(s, 0, clefKind, 0, index);
    Time(0, 4, 4, index);
    part.GetSystemManager()->RenumberMeasures();
    return part;
}

// The cast is unchecked and the result is dereferenced at once, so the index must name an existing
// part. Staff and Bar build on this and have the same precondition for their own indexes.
CPart& CScoreBuilder::Part(int index) {
    return *static_cast<CPart*>(Score().GetPart(index));
}

CStaff& CScoreBuilder::Staff(int staff, int part) {
    return *Part(part).GetSystemManager()->GetStaff(staff);
}

CMeasure& CScoreBuilder::Bar(int staff, int bar, int part) {
    return *Staff(staff, part).GetMeasure(bar);
}

// Puts a chunk into a bar. The position is set before the chunk is attached and the bar sorted, so
// the sort already sees the final place.
void CScoreBuilder::Attach(CMeasureChunk& chunk, int staff, int bar, std::int32_t position, int part) {
    chunk.SetPosition(position);
    chunk.AttachToMeasure(Bar(staff, bar, part));
    Bar(staff, bar, part).SortChunks();
}

// The clef is attached first and propagated afterwards, so the pass over the staff already finds
// it in its bar.
void CScoreBuilder::Clef(int staff, int bar, std::int32_t kind, std::int32_t position, int part) {
    auto* clef = new CClefChunk(Next());
    clef->SetClefKind(kind);
    Attach(*clef, staff, bar, position, part);
    Staff(staff, part).PropagateClefs();
}

// InsertAt creates the signature inside the bar, so Attach is not needed. The count is narrowed to
// one byte, and the relinking runs last so that it works with the new key.
void CScoreBuilder::Key(int staff, int bar, int count, std::uint8_t kind, int part) {
    CKeySignatureChunk::InsertAt(Bar(staff, bar, part), Next())->SetKey(static_cast<std::uint8_t>(count), kind, false);
    Staff(staff, part).RelinkKeySignatures();
}

// A time signature belongs to a system, not to one staff's bar, so the method takes no staff and
// bypasses Attach. The signatures are chained again after each addition.
void CScoreBuilder::Time(int bar, int beats, int beatType, int part) {
    auto* signature = new CTimeSignatureChunk(Next());
    signature->SetSignature(beats, beatType, false);
    CSystemManager& manager = *Part(part).GetSystemManager();
    signature->AddSystem(manager.GetSystem(bar), true);
    manager.ChainTimeSignatures();
}

// Groups the staves from first to last, both included. Each gets 0x100, the first also 0x200 and
// the last also 0x400: Brace(0, 1) sets 0x300 and 0x500, and a group of a single staff would get
// 0x700.
void CScoreBuilder::Brace(int first, int last, int part) {
    for (int s = first; s <= last; ++s) {
        std::uint32_t flags = 0x100;
        if (s == first)
            flags |= 0x200;
        if (s == last)
            flags |= 0x400;
        Staff(s, part).SetGrouping(flags);
    }
}

// Returns the vertical event at exactly this position, or creates one. This is how two voices come
// together: the piano fixture's quarter and half chords at Beat(0) end up in the same event.
// Positions are compared for equality, so a difference of 1 makes a separate event.
CVerticalEventChunk& CScoreBuilder::Event(int staff, int bar, std::int32_t position, int part) {
    for (CMeasureChunk* chunk : Bar(staff, bar, part).GetChunks()) {
        // Other kinds of chunk, such as a clef, can stand in the same bar, so the type is checked
        // as well as the position.
        auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (event && chunk->GetPosition() == position)
            return *event;
    }
    auto* event = new CVerticalEventChunk(Next());
    Attach(*event, staff, bar, position, part);
    return *event;
}

// Makes a chord and lets the event at this position take it; the caller names no voice. The
// pointer is released only after the event has been given the chunk, and the notes are added once
// the chord is in place.
CStemChunk& CScoreBuilder::Chord(int staff, int bar, std::int32_t position, int code,
                                 std::initializer_list<std::int32_t> pitches, int dots, int part) {
    auto chord = std::make_unique<CStemChunk>(Next(), code, dots);
    int slot = -1;
    EXPECT_TRUE(Event(staff, bar, position, part).AddDurationChunk(*chord, slot));
    CStemChunk* held = chord.release();
    for (std::int32_t pitch : pitches)
        held->AddNewNote(Next(), pitch, 0);
    return *held;
}

// Takes the same path as Chord, but has no notes to add.
CRestChunk& CScoreBuilder::Rest(int staff, int bar, std::int32_t position, int code, int dots, int part) {
    auto rest = std::make_unique<CRestChunk>(Next(), code, dots);
    int slot = -1;
    EXPECT_TRUE(Event(staff, bar, position, part).AddDurationChunk(*rest, slot));
    return *rest.release();
}

// Like Chord, with pairs of string and fret in place of pitches. Strings count from 0: {{0, 3},
// {1, 2}} is fret 3 on string 0 and fret 2 on string 1.
CTabulatureStemChunk& CScoreBuilder::TabChord(int staff, int bar, std::int32_t position, int code,
                                              std::initializer_list<std::pair<int, int>> stringsAndFrets, int part) {
    auto chord = std::make_unique<CTabulatureStemChunk>(Next(), code, 0);
    int slot = -1;
    EXPECT_TRUE(Event(staff, bar, position, part).AddDurationChunk(*chord, slot));
    CTabulatureStemChunk* held = chord.release();
    for (const auto& [string, fret] : stringsAndFrets) {
        CTabulatureNoteChunk* note = held->AddNewNote(Next());
        note->SetParam(CTabulatureNoteChunk::kParamString, string);
        note->SetParam(CTabulatureNoteChunk::kParamFret, fret);
    }
    return *held;
}

// Create does all the work; a null result means that no beam was made from these chords and fails
// the test.
void CScoreBuilder::Beam(int staff, std::vector<CDurationChunk*> chords, int part) {
    EXPECT_NE(CBeamChunkData::Create(Staff(staff, part), chords), nullptr);
}

// Spans the chunks with two anchors, one position before the first and one after the last.
// Triplets at 0x4800, 0x5100 and 0x5A00 get anchors at 0x47FF and 0x5A01. The list must not be
// empty, and both anchors go into the first chunk's bar, so the group has to lie within one bar.
void CScoreBuilder::Tuplet(int staff, std::vector<CDurationChunk*> chunks, int actual, int normal, int part) {
    auto* tuplet = new CTupletChunkData(Next());
    tuplet->SetStaff(&Staff(staff, part));
    tuplet->SetData(actual, normal, std::to_string(actual));
    tuplet->SetVoice(chunks.front()->GetVoice());
    CMeasure& bar = *chunks.front()->GetMeasure();
    for (const auto& [kind, position] : {std::pair{tuplet->GetStartKind(), chunks.front()->GetPosition() - 1},
                                         std::pair{tuplet->GetEndKind(), chunks.back()->GetPosition() + 1}}) {
        auto* anchor = new CLongChunkEnd(kind, Next());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(bar);
        tuplet->AttachAnchor(*anchor);
    }
    // Needs both anchors in place, and has to precede the check below, which expects every chunk
    // to be in exactly one tuplet.
    tuplet->RebuildPieces();
    for (CDurationChunk* chunk : chunks)
        EXPECT_EQ(chunk->GetTupletCount(), 1);
}

// A tie hangs on its two notes and not on anchors, so it needs no positions and can join notes in
// different bars.
void CScoreBuilder::Tie(CNoteChunk& from, CNoteChunk& to, int staff, int part) {
    auto* tie = new CTieChunkData(Next());
    tie->SetStaff(&Staff(staff, part));
    tie->AddNote(from);
    tie->AddNote(to);
    tie->RebuildPieces();
}

// Shared by the spans that run between two positions. It uses the positions as given, so callers
// wanting to enclose a note must step outside it themselves. Subtypes and values are to be set
// beforehand, because the pieces are rebuilt before this returns.
void CScoreBuilder::Anchored(CLongChunkData& data, int staff, int fromBar, std::int32_t from, int toBar,
                             std::int32_t to, int part) {
    // A cast to a reference throws std::bad_cast when the span is not an anchored one, so a wrong
    // type stops the test here.
    auto& anchored = dynamic_cast<CAnchoredSpanData&>(data);
    data.SetStaff(&Staff(staff, part));
    for (const auto& [kind, bar, position] :
         {std::tuple{anchored.GetStartKind(), fromBar, from}, std::tuple{anchored.GetEndKind(), toBar, to}}) {
        auto* anchor = new CLongChunkEnd(kind, Next());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(Bar(staff, bar, part));
        Bar(staff, bar, part).SortChunks();
        data.AttachAnchor(*anchor);
    }
    data.RebuildPieces();
}

// Encloses both chords by one position on either side: from 0x800 to 0x2800 the anchors stand at
// 0x7FF and 0x2801. Each bar number comes from the chunk's own system, which lets a slur cross
// barlines.
CLongChunkData& CScoreBuilder::Slur(int staff, CDurationChunk& from, CDurationChunk& to, int part) {
    auto* slur = new CSlurChunkData(Next());
    const auto barOf = [&](const CDurationChunk& chunk) { return chunk.GetMeasure()->GetSystem()->GetIndex(); };
    Anchored(*slur, staff, barOf(from), from.GetPosition() - 1, barOf(to), to.GetPosition() + 1, part);
    return *slur;
}

// The lyric is stored in the vertical event and not in the chord, so chords of several voices at
// one position share it.
void CScoreBuilder::Lyric(CDurationChunk& chunk, int line, const std::string& text, char separator) {
    CLyricItem item;
    item.InitFromText(text, separator, line);
    EXPECT_TRUE(chunk.GetVerticalEvent()->SetLyric(line, item));
}

// Barlines are reached through the system, so one call serves all staves of the part.
CBarlineChunk& CScoreBuilder::StartBarline(int bar, int part) {
    return *Part(part).GetSystemManager()->GetSystem(bar)->GetStartBarline();
}

CBarlineChunk& CScoreBuilder::EndBarline(int bar, int part) {
    return *Part(part).GetSystemManager()->GetSystem(bar)->GetEndBarline();
}

// Jumps add up: the form fixture puts two of them on the same end barline.
void CScoreBuilder::Jump(CBarlineChunk& barline, int type) {
    auto* jump = new CJumpChunk(Next());
    jump->SetJumpType(type);
    barline.AddJump(jump);
}

// The vertical place is passed in through SetPitch, separately from the horizontal position in the
// bar.
void CScoreBuilder::Dynamic(int staff, int bar, std::int32_t position, int kind, std::uint32_t staffPosition,
                            int part) {
    auto* dynamic = new CDynaSymbolChunk(Next());
    dynamic->SetNumber(kind);
    dynamic->SetPitch(staffPosition);
    Attach(*dynamic, staff, bar, position, part);
}

// The height is fixed, so callers choose only the horizontal place.
void CScoreBuilder::Metronome(int staff, int bar, std::int32_t position, int beatValue, int dots, int perMinute,
                              int part) {
    auto* mark = new CTempoMarkChunk(Next());
    mark->SetData({beatValue, dots, perMinute, true});
    mark->SetPitch(0x8801200);
    Attach(*mark, staff, bar, position, part);
}

// Press and release are two separate chunks, so a pedalled passage takes two calls; the number 0
// stands for the release.
void CScoreBuilder::Pedal(int staff, int bar, std::int32_t position, bool down, int part) {
    auto* pedal = new CPedalChunk(Next());
    pedal->SetNumber(down ? CPedalBaseChunk::kPedalDown : 0);
    pedal->SetPitch(0x87FFC00);
    Attach(*pedal, staff, bar, position, part);
}

// Each string is one line of the text, and style is an index such as the score's text style list
// returns from Add.
void CScoreBuilder::Text(int staff, int bar, std::int32_t position, std::vector<std::string> lines, int style,
                         int part) {
    auto* text = new CTextChunk(Next());
    text->SetTextData(CTextData(std::move(lines), style));
    text->SetPitch(0x8801400);
    Attach(*text, staff, bar, position, part);
}

void CScoreBuilder::TempoWord(int staff, int bar, std::int32_t position, int word, int part) {
    auto* tempo = new CTempoSymbolChunk(Next());
    tempo->SetNumber(word);
    Attach(*tempo, staff, bar, position, part);
}

// The kind is set before Anchored runs, since that call already rebuilds the pieces. The hairpin,
// crescendo and octave line methods below keep the same order.
void CScoreBuilder::TempoChange(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int kind,
                                int part) {
    auto* change = new CAccelerandoChunkData(Next());
    change->SetSubtype(kind);
    Anchored(*change, staff, fromBar, from, toBar, to, part);
}

// The ends may lie in different bars: the directions fixture runs one from the fourth beat of bar
// 1 to the second beat of bar 2, counting bars from 0.
void CScoreBuilder::Hairpin(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int kind, int part) {
    auto* hairpin = new CHairpinChunkData(Next());
    hairpin->SetSubtype(kind);
    Anchored(*hairpin, staff, fromBar, from, toBar, to, part);
}

void CScoreBuilder::CrescendoWords(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int kind,
                                   int part) {
    auto* words = new CCrescendoChunkData(Next());
    words->SetSubtype(kind);
    Anchored(*words, staff, fromBar, from, toBar, to, part);
}

void CScoreBuilder::OctaveLine(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int kind,
                               int part) {
    auto* line = new CAll8ChunkData(Next());
    line->SetSubtype(kind);
    Anchored(*line, staff, fromBar, from, toBar, to, part);
}

void CScoreBuilder::Ossia(int staff, int fromBar, std::int32_t from, int toBar, std::int32_t to, int part) {
    Anchored(*new COssiaChunkData(Next()), staff, fromBar, from, toBar, to, part);
}

// Takes a single bar and uses it for both anchors, so a trill built here cannot cross a barline.
void CScoreBuilder::Trill(int staff, int bar, std::int32_t from, std::int32_t to, int value, int part) {
    auto* trill = new CTrillChunkData(Next());
    trill->SetValue(value);
    Anchored(*trill, staff, bar, from, bar, to, part);
}

// To be called after the last edit, as the methods above do not ask for event times themselves.
// Every bar of a staff is recalculated first, then the staff's keys and clefs are linked again as
// a whole.
void CScoreBuilder::Finish() {
    for (int p = 0; p < Score().GetPartCount(); ++p) {
        CSystemManager& manager = *Part(p).GetSystemManager();
        for (int s = 0; s < manager.GetStaffCount(); ++s) {
            CStaff& staff = *manager.GetStaff(s);
            for (CMeasure* measure : staff.GetMeasures())
                measure->RecalcEventTimes(false);
            staff.RelinkKeySignatures();
            staff.PropagateClefs();
        }
    }
}

}  // namespace corv::test
