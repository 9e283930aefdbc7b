// The body of one LIST "staf": the collected records of the staff entry turned into time slices and symbol
// chunks, with the musical time kept per staff number.

#include <cmath>

#include "interchange/niff/CDIZ_FIN.h"
#include "layout/CSystemLayout.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

// Keeps the low 16 bits of the object's ID, so 0x12345 gives 0x2345. The start and the end of a
// symbol reach the same shared object and so the same key, which is how an end finds the ID its
// start stored.
std::uint16_t ObjectKey(const CScoreObject& object) {
    return static_cast<std::uint16_t>(object.GetId() & 0xFFFF);
}

// What a clef chunk needs: the shape code, the staff step its reference line stands on and the
// octave code. Steps count half spaces from the bottom line, so 2 is the second line, 4 the middle
// line and 6 the fourth.
struct TClefShape {
    std::uint8_t shape;
    std::int8_t step;
    std::uint8_t octave;
};

// Kinds 2 to 5 and 10 have octave code 0; kinds 6 to 9 repeat the G and F clefs with octave code 1
// or 2. A kind not listed gives a plain G clef, so there is a shape to write for any input.
TClefShape ClefShape(std::int32_t kind) {
    switch (kind) {
        case 2:
            return {niff::kClefF, 6, 0};
        case 3:
            return {niff::kClefC, 2, 0};
        case 4:
            return {niff::kClefC, 4, 0};
        case 5:
            return {niff::kClefC, 6, 0};
        case 6:
            return {niff::kClefG, 2, 1};
        case 7:
            return {niff::kClefG, 2, 2};
        case 8:
            return {niff::kClefF, 6, 1};
        case 9:
            return {niff::kClefF, 6, 2};
        case 10:
            return {niff::kClefPercussion, 4, 0};
        default:
            return {niff::kClefG, 2, 0};  // kind 1, and tablature and any other as G
    }
}

}  // namespace

// Opens a slice that the symbols after it are placed against. It sits at the staff's bottom line,
// which is why the writers subtract m_staffHeight from their y: with a staff 96 high, a symbol at
// y 120 gets 24 and one on the top line gets -96. The caller passes x relative to the measure, not
// to the last event.
bool CDIZ_FIN::WriteTimeSlice(std::uint8_t type, TNiffRational time, std::int32_t x) {
    auto* slice = m_root->New<chk_TimeSlice>();
    if (!slice)
        return false;
    const TNiffRational t = time.Reduced();
    return slice->SetByte(0, type) && slice->SetRational(1, t.num, t.den) && AddPlacement(slice, x, m_staffHeight);
}

// Walks the collected records once, in their order. Writers depend on that order: a vertical event
// sets m_origin for the symbols after it, a stem fixes the duration its noteheads read, and a clef
// or meter applies from its place on. The first writer that returns false ends the walk, and so
// does the tree's own failure flag at the end.
bool CDIZ_FIN::WriteStaffContents() {
    m_collector.Collect();
    m_origin = 0;
    m_measureX = 0;
    m_currentStem = nullptr;
    m_currentStemRecord = -1;
    // The trill queue holds record numbers, which mean something only against the records just
    // collected, so it must not carry over from an earlier walk.
    m_trillQueue.clear();
    m_tempoQueue.clear();
    const int count = static_cast<int>(m_collector.Records().size());
    int first = 0;
    // A barline that opens the line closes no measure here, so it is taken out of the loop and
    // written with lineStart set. That path writes no event slice for it, just the barline and the
    // start of the measure.
    if (count > 0 && m_collector.RecordKind(0) == MakeKind("brln")) {
        if (!WriteBarline(0, true))
            return false;
        first = 1;
    }
    for (int i = first; i < count; ++i) {
        // The cursor marks the walk's place. WriteTrillStart searches from it, because a trill
        // that waited is written later than its own record and a search from that record would
        // find the stem it already hangs on.
        m_collector.SetCursor(i);
        const TKindCode kind = m_collector.RecordKind(i);
        // Stays true for a record kind that no branch handles, so unknown kinds are passed over
        // and do not fail the export.
        bool ok = true;
        if (kind == MakeKind("brln"))
            ok = WriteBarline(i, false);
        else if (kind == MakeKind("vert"))
            ok = WriteVerticalEvent(i);
        else if (kind == MakeKind("stem"))
            ok = WriteStem(i);
        else if (kind == MakeKind("note"))
            ok = WriteNotehead(i);
        else if (kind == MakeKind("rest"))
            ok = WriteRest(i);
        else if (kind == MakeKind("clef"))
            ok = WriteClef(i);
        else if (kind == MakeKind("kysg"))
            ok = WriteKeySignature(i);
        else if (kind == MakeKind("tmsg"))
            ok = WriteTimeSignature(i);
        else if (kind == MakeKind("dyns") || kind == MakeKind("pedl") || kind == MakeKind("fing") ||
                 kind == MakeKind("temp") || kind == MakeKind("temk") || kind == MakeKind("text") ||
                 kind == MakeKind("brth") || kind == MakeKind("repe"))
            ok = WriteSymbol(i);
        else if (kind == MakeKind("dyn[") || kind == MakeKind("dyn]") || kind == MakeKind("al8[") ||
                 kind == MakeKind("al8]") || kind == MakeKind("cre["))
            ok = WriteSpan(i);
        else if (kind == MakeKind("slu["))
            ok = WriteSlurStart(i);
        else if (kind == MakeKind("slu]"))
            ok = WriteSlurEnd(i);
        else if (kind == MakeKind("tri[") || kind == MakeKind("tri]"))
            ok = WriteTrillRecord(i);
        else if (kind == MakeKind("acc["))
            ok = WriteTempoChangeRecord(i);
        if (!ok)
            return false;
        // A clef not followed by a key signature is followed by an empty one.
        if (kind == MakeKind("clef") && m_collector.RecordKind(i + 1) != MakeKind("kysg")) {
            auto* keys = m_root->New<chk_KeySgn>();
            // The box is the clef's. The empty key signature goes at its right edge and on the
            // staff's top line, the same height WriteKeySignature uses.
            const TNiffRect box = m_collector.RecordRect(i, 300);
            if (!keys || !keys->SetByte(0, 0) ||
                !AddPlacement(keys, std::int64_t{box.right} - m_origin, -std::int64_t{m_staffHeight}))
                return false;
        }
    }
    return !m_root->Failed();
}

// Writes the barline under an event slice that still belongs to the measure being closed, then
// starts the next measure and writes its measure-start slice. A record whose object is not a
// barline is treated as a plain one of kind 1, numbered one past the current bar.
bool CDIZ_FIN::WriteBarline(int record, bool lineStart) {
    const auto* barline = dynamic_cast<const CBarlineChunk*>(m_collector.RecordObject(record));
    const std::int32_t x = m_collector.RecordX(record, 300);
    CNiffStaffState& state = State();
    const std::int32_t bar = barline ? barline->GetBarNumber() : state.BarNumber() + 1;
    if (!lineStart) {
        // This must come before StartMeasure below, since the event time asked for here is the
        // time at the end of the old measure.
        state.BeginEvent(bar);
        if (!WriteTimeSlice(niff::kSliceEvent, state.EventTime(), x - m_measureX))
            return false;
    }
    // At the start of a line the kind is forced to 1, so repeat dots and double lines are not
    // written there whatever the barline object says.
    const int kind = lineStart ? 1 : (barline ? barline->GetBarlineKind() : 1);
    const auto repeatDots = [this](std::uint8_t side) {
        auto* dots = m_root->New<chk_RepeatSign>();
        return dots && dots->SetShort(0, niff::kRepeatDots) && dots->SetByte(2, side);
    };
    // Chunk order carries the picture from left to right: dots, lines, dots. Kind 5 has dots
    // before the lines, kinds 4, 7 and 8 have them after, and kind 6 has them on both sides.
    if ((kind == 5 || kind == 6) && !repeatDots(niff::kDotsBeforeBarline))
        return false;
    for (const std::uint8_t lineType : CNiffStaffState::BarlineLineTypes(kind)) {
        auto* line = m_root->New<chk_Barline>();
        if (!line || !line->SetByte(0, lineType) || !line->SetByte(1, 2) || !line->SetShort(2, 1))
            return false;
    }
    if ((kind == 4 || kind == 6 || kind == 7 || kind == 8) && !repeatDots(niff::kDotsAfterBarline))
        return false;
    // Only whether the barline carries ending numbers is passed on, as 1 or 0, not the numbers
    // themselves.
    const int ending = barline && barline->GetEndingNumbers() ? 1 : 0;
    const bool endingStops = barline && barline->IsEndingEnd();
    const TNiffRational before = state.MeasureTime();
    (void)before;
    // Switches the state to the new measure. The measure-start slice written next reads
    // MeasureTime, so the two cannot change places.
    state.StartMeasure(bar, ending, endingStops);
    if (!WriteTimeSlice(niff::kSliceMeasureStart, state.MeasureTime(), x - m_measureX))
        return false;
    // Both slices above used the old m_measureX, so they are measured from the previous barline.
    // With that one at 300 and this one at 900 they get 600; an event at 960 then gets 60. Until
    // that event moves m_origin, symbols are placed from the barline.
    m_origin = m_measureX = x;
    return true;
}

// Opens the slice for an event and hangs its lyrics and waiting tempo texts on it. For grace notes
// the first grace event opens the slice and sets m_graceOpen, further ones return at once, and the
// main event reuses the slice and clears the flag. Stems and heads that come in between see the
// flag and are written as grace notes.
bool CDIZ_FIN::WriteVerticalEvent(int record) {
    const auto* event = dynamic_cast<const CVerticalEventChunk*>(m_collector.RecordObject(record));
    if (!event)
        return true;
    CNiffStaffState& state = State();
    if (event->IsGrace()) {
        // Grace notes take no time of their own: they share the slice of the event they lead into.
        if (m_graceOpen)
            return true;
        m_graceOpen = true;
        m_graceCount = 0;
        // Running start offset inside the grace group; WriteStem writes it on each grace stem and
        // then moves it on.
        m_graceTime = TNiffRational{0, 1};
        TNiffRational sum{0, 1};
        std::optional<TNiffRational> main;
        // The grace event's own left edge serves only when no normal event follows before the
        // barline; otherwise the main event's edge replaces it below.
        std::int32_t sliceX = m_collector.RecordRect(record, 300).left;
        bool afterGrace = false;
        bool afterNormal = false;
        bool normalSeen = false;
        // Looks ahead without writing anything: adds up the durations of the grace stems, and
        // stops at the first stem of the main event or at a barline, whichever comes first.
        for (int i = record; i >= 0 && i < static_cast<int>(m_collector.Records().size()); ++i) {
            const TKindCode kind = m_collector.RecordKind(i);
            if (kind == MakeKind("brln"))
                break;
            if (kind == MakeKind("vert")) {
                const auto* e = dynamic_cast<const CVerticalEventChunk*>(m_collector.RecordObject(i));
                // The last vertical event seen decides whose stems follow. The flags stay set
                // until the next one, so each stem of a grace chord event adds to the sum.
                afterGrace = e && e->IsGrace();
                afterNormal = e && !e->IsGrace();
                if (afterGrace)
                    ++m_graceCount;
                if (afterNormal && !normalSeen) {
                    normalSeen = true;
                    sliceX = m_collector.RecordRect(i, 300).left;
                }
            } else if (kind == MakeKind("stem")) {
                const auto* stem = dynamic_cast<const CDurationChunk*>(m_collector.RecordObject(i));
                if (!stem)
                    continue;
                if (afterGrace) {
                    // Dots are left out here and also in WriteStem and WriteNotehead for grace
                    // notes. The three must agree, or the offsets would drift from the sum the
                    // scale is made for.
                    sum = sum + CNiffStaffState::Duration(stem->GetDurationCode(), 0, false, state.Meter());
                } else if (afterNormal) {
                    main = CNiffStaffState::Duration(stem->GetDurationCode(), stem->GetDots(), false, state.Meter());
                    break;
                }
            }
        }
        // Used as it stands when no main stem was found or the grace durations sum to zero, which
        // also keeps the division by sum.num out of reach of a zero.
        m_graceScale = TNiffRational{1, 4};
        if (main && sum.num > 0) {
            // The group gets a quarter of its written length, but no more than half the main note.
            // Graces of 1/4 before a main note of 1/4 give 2, cut to 1, so the scale is 1/4 and
            // the group takes 1/16. Graces of 1/2 before a main note of 1/16 give 1/4, so the
            // scale is 1/16 and the group takes 1/32.
            TNiffRational scale = *main * TNiffRational{4, 2} * TNiffRational{sum.den, sum.num};
            if (scale > TNiffRational{1, 1})
                scale = TNiffRational{1, 1};
            m_graceScale = scale * TNiffRational{1, 4};
        }
        // Called once for the whole group. The main event skips its own call while m_graceOpen is
        // set, so graces and main note share one event time.
        state.BeginEvent(0);
        if (!WriteTimeSlice(niff::kSliceEvent, state.EventTime(), sliceX - m_measureX))
            return false;
        // The origin is the main event's edge, so graces standing before it get negative x: with
        // the main event at 500, a grace stem at 470 is placed at -30.
        m_origin = sliceX;
        return true;
    }
    // With a grace group open, the slice, the event time and the origin are already those of this
    // event, and a second slice would split them.
    if (!m_graceOpen) {
        state.BeginEvent(0);
        const std::int32_t left = m_collector.RecordRect(record, 300).left;
        if (!WriteTimeSlice(niff::kSliceEvent, state.EventTime(), left - m_measureX))
            return false;
        m_origin = left;
    }
    if (!WriteLyrics(*event))
        return false;
    // Cleared here, before the main event's stem and heads are walked, so that these advance the
    // time and are written at full size.
    m_graceOpen = false;
    std::vector<TQueuedTempoChange> waiting;
    // Swapping empties the queue before writing. The texts are written now because their slice
    // exists and m_origin has moved to this event; their boxes were kept in absolute units for
    // that reason.
    waiting.swap(m_tempoQueue);
    for (const TQueuedTempoChange& q : waiting) {
        if (!WriteTempoChange(q.kind, q.box, q.hidden))
            return false;
    }
    return true;
}

const char* CDIZ_FIN::TempoWordText(std::int32_t kind) {
    static constexpr const char* kWords[] = {"",           "Lento",  "Largo",       "Adagio",  "Andante", "Allegro",
                                             "Allegretto", "Presto", "Prestissimo", "a tempo", ""};
    // The table has eleven entries, for kinds 0 to 10; the range test keeps other kinds from
    // reading past it.
    return kind >= 0 && kind <= 10 ? kWords[kind] : "";
}

const char* CDIZ_FIN::TempoChangeText(std::int32_t kind) {
    switch (kind) {
        case CAccelerandoChunkData::kAccelerando:
            return "accel.";
        case CAccelerandoChunkData::kDecelerando:
            return "decel.";
        case CAccelerandoChunkData::kRitenuto:
            return "rit.";
        default:
            return "";
    }
}

// Decides which slice a tempo-change text hangs on, and writes it at once or queues it for
// WriteVerticalEvent. An anchor without span data is passed over.
bool CDIZ_FIN::WriteTempoChangeRecord(int record) {
    const auto* anchor = dynamic_cast<const CLongChunkEnd*>(m_collector.RecordObject(record));
    const CLongChunkData* data = anchor ? anchor->GetData() : nullptr;
    if (!data)
        return true;
    const TNiffRect box = m_collector.RecordRect(record, 300);
    // The text belongs to the event it stands nearest: the next one when that is strictly nearer than the slice
    // the walk stands on.
    const int next = m_collector.FindNextRecord(MakeKind("vert"), record);
    if (next >= 0) {
        const std::int64_t toNext = std::llabs(std::int64_t{m_collector.RecordRect(next, 300).left} - box.left);
        const std::int64_t toOrigin = std::llabs(std::int64_t{m_origin} - box.left);
        // Left edges are compared. With the origin at 400 and the next event at 500, a text at 460
        // waits (40 against 60) and one at 440 is written now (60 against 40). An equal distance
        // stays with the current slice.
        if (toNext < toOrigin) {
            // The box is copied rather than made relative, since m_origin will be another value
            // when the text is written.
            m_tempoQueue.push_back({data->GetSubtype(), box, data->IsHidden()});
            return true;
        }
    }
    return WriteTempoChange(data->GetSubtype(), box, data->IsHidden());
}

// Writes a tempo chunk that carries text alone: the beat and the beats per minute are zero, where
// a metronome mark fills them in and has no text. It is placed by the lower left corner of its
// box.
bool CDIZ_FIN::WriteTempoChange(int kind, const TNiffRect& box, bool hidden) {
    auto* chunk = m_root->New<chk_lTempo>();
    return chunk && chunk->SetLong(0, m_strings->AddString(TempoChangeText(kind))) && chunk->SetRational(4, 0, 0) &&
           chunk->SetShort(8, 0) &&
           AddPlacement(chunk, std::int64_t{box.left} - m_origin, std::int64_t{box.bottom} - m_staffHeight) &&
           (!hidden || m_root->NewTag<tag_Invisible>(chunk) != nullptr);
}

// A hyphenated word is written whole at its first syllable, and each later syllable gets a lyric
// node without text. A word split as Al-le-lu over three events gives the string Al\-le\-lu on the
// first and kNoText on the other two. m_verseContinues remembers, per verse, whether the next
// event is still inside such a word.
bool CDIZ_FIN::WriteLyrics(const CVerticalEventChunk& event) {
    const int items = std::min(event.GetLyricCount(), kVerses);  // items past the eighth verse are left out
    if (event.GetLyricCount() == 0) {
        // An event without lyrics ends the running word in each verse, so a syllable after it
        // starts a new string.
        for (bool& flag : m_verseContinues)
            flag = false;
        return true;
    }
    for (int i = 0; i < items; ++i) {
        const CLyricItem item = event.GetLyric(i);
        if (item.IsEmpty() || item.GetText().empty()) {
            // An empty item breaks the word in its verse, which matches the gathering loop below:
            // that loop also stops at an empty item.
            m_verseContinues[i] = false;
            continue;
        }
        if (m_verseContinues[i]) {
            // This syllable's text is already in the string of the word's first syllable, so the
            // node has no text and the ID -1. Verse numbers in the chunk start at 1, hence i + 1.
            auto* lyric = m_root->New<chk_lLyric>();
            auto* anchor = lyric ? m_root->NewTag<tag_AnchorOvr>(lyric) : nullptr;
            if (!lyric || !lyric->SetLong(0, niff::kNoText) || !lyric->SetByte(4, i + 1) || !anchor ||
                !anchor->SetLong(0, niff::kIdTimeSlice) || !AddShortTag(lyric, niff::kTagId.id, -1))
                return false;
        } else {
            std::string text = item.GetText();
            if (item.GetSeparator() == '-') {
                // Gathers the following syllables of the same verse until an item is empty or is
                // not followed by a hyphen. The syllable that ends the word is added before the
                // second test stops the loop.
                for (const CVerticalEventChunk* next = event.GetNext(false, true); next;
                     next = next->GetNext(false, true)) {
                    const CLyricItem following = next->GetLyric(i);
                    if (following.IsEmpty() || following.GetText().empty())
                        break;
                    text += "\\-" + following.GetText();
                    if (following.GetSeparator() != '-')
                        break;
                }
            }
            auto* lyric = m_root->New<chk_lLyric>();
            auto* anchor = lyric ? m_root->NewTag<tag_AnchorOvr>(lyric) : nullptr;
            if (!lyric || !lyric->SetLong(0, m_strings->AddString(text)) || !lyric->SetByte(4, i + 1) || !anchor ||
                !anchor->SetLong(0, niff::kIdTimeSlice) || !AddShortTag(lyric, niff::kTagFontId.id, 1))
                return false;
        }
        // A hyphen after this item means the next event continues the word; any other separator
        // ends it.
        m_verseContinues[i] = item.GetSeparator() == '-';
    }
    // Verses this event has no item for are closed too, so a word left open in verse 3 does not
    // run on past an event with two verses.
    for (int i = items; i < kVerses; ++i)
        m_verseContinues[i] = false;
    return true;
}

// Writes the stem and all that hangs on the chord: marks, beam, tuplets, then the slurs and trills
// that waited for it. It also advances the staff's time, and since the noteheads read the current
// duration, the stem record has to come before its heads.
bool CDIZ_FIN::WriteStem(int record) {
    const auto* stem = dynamic_cast<const CDurationChunk*>(m_collector.RecordObject(record));
    if (!stem)
        return true;
    CNiffStaffState& state = State();
    const int code = stem->GetDurationCode();
    // Grace stems do not advance the staff's time; their time is the offset in m_graceTime.
    if (!m_graceOpen)
        state.AdvanceDuration(CNiffStaffState::Duration(code, stem->GetDots(), false, state.Meter()));
    const TNiffRect box = m_collector.RecordRect(record, 300);
    const bool down = stem->IsStemDown();
    const bool beamed = stem->GetBeam() != nullptr;
    // The centre of the box is kept for an upward stem of code 5 or more without a beam, one that
    // has flags. A downward stem, and codes below 3, use the left edge; other upward stems use the
    // right edge.
    std::int64_t x = (box.left + box.right) / 2;
    if (down || code < 3)
        x = box.left;
    else if (code < 5 || beamed)
        x = box.right;
    // The free end of the stem: y grows downwards, so that is the bottom of the box for a downward
    // stem and the top for an upward one.
    const std::int64_t y = down ? box.bottom : box.top;
    auto* chunk = m_root->New<chk_Stem>();
    // Codes 1 and 2 are the breve and the whole note, which have no stem, so their chunk gets
    // height 0.
    if (!chunk || !AddPlacement(chunk, x - m_origin, y - m_staffHeight) ||
        !AddShortTag(chunk, niff::kTagHeight.id, code < 3 ? 0 : std::int64_t{box.bottom} - box.top))
        return false;
    auto* logical = m_root->NewTag<tag_LogPlace>(chunk);
    if (!logical || !logical->SetByte(1, down ? 2 : 1))
        return false;
    // Code 4 is the last value without flags, so code 5 writes one flag and code 6 two. A beamed
    // stem gets none, as WriteBeam gives its line counts.
    if (code > 4 && !beamed) {
        auto* flags = m_root->NewTag<tag_NumFlags>(chunk);
        if (!flags || !flags->SetByte(0, code - 4))
            return false;
    }
    if (!AddShortTag(chunk, niff::kTagVoiceId.id, stem->GetVoice()))
        return false;
    if (stem->IsHidden() && !m_root->NewTag<tag_Invisible>(chunk))
        return false;
    if (m_graceOpen) {
        auto* grace = m_root->NewTag<tag_GraceNote>(chunk);
        // The offset is written first and moved on afterwards. Two graces of 1/8 with a scale of
        // 1/4 get the offsets 0 and 1/32.
        const TNiffRational t = m_graceTime.Reduced();
        if (!m_root->NewTag<tag_Slashed>(chunk) || !m_root->NewTag<tag_SmallSize>(chunk) || !grace ||
            !grace->SetRational(0, t.num, t.den))
            return false;
        m_graceTime = m_graceTime + CNiffStaffState::Duration(code, 0, false, state.Meter()) * m_graceScale;
    }
    // Set before the writers below run. Later records use these too: WriteSlurEnd places its node
    // from the anchor, and WriteTrillRecord measures distances from the stem's record.
    m_currentStem = stem;
    m_currentStemRecord = record;
    m_stemAnchorX = x;
    m_stemAnchorY = y;
    // WriteTuplets scales the duration counted above, so it has to run before the noteheads are
    // reached.
    if (!WriteArticulations(*stem) || !WriteBeam(*stem) || !WriteTuplets(*stem))
        return false;
    // The slurs waiting for this stem.
    std::vector<TQueuedSlur> waiting;
    waiting.swap(m_slurQueue);
    for (const TQueuedSlur& q : waiting) {
        const std::int16_t id = NewId();
        // Stored under the slur's key so that WriteSlurEnd can give its node the same ID.
        m_slurIds[ObjectKey(*q.slur)] = id;
        auto* slur = m_root->New<chk_Slur>();
        // Slur points are placed from the stem's anchor, not from the slice, so m_origin plays no
        // part here.
        if (!slur || !AddPlacement(slur, q.points[0].x - m_stemAnchorX, q.points[0].y - m_stemAnchorY) ||
            !AddShortTag(slur, niff::kTagId.id, id) || !AddShortTag(slur, niff::kTagNumNodes.id, 2))
            return false;
        auto* direction = m_root->NewTag<tag_TieDir>(slur);
        auto* outgoing = direction ? m_root->NewTag<tag_BezierOut>(slur) : nullptr;
        // The direction comes from the first control point: if it lies lower than the start, the
        // curve leaves downwards and gets 2, else 1. A start at y 100 with a control point at 120
        // gives 2, and the outgoing vector is stored relative to the start, here 20 down.
        if (!direction || !direction->SetByte(0, q.points[0].y < q.points[1].y ? 2 : 1) || !outgoing ||
            !outgoing->SetShort(0, std::int64_t{q.points[1].x} - q.points[0].x) ||
            !outgoing->SetShort(2, std::int64_t{q.points[1].y} - q.points[0].y))
            return false;
        if (q.hidden && !m_root->NewTag<tag_Invisible>(slur))
            return false;
    }
    // The trills waiting for this stem, in the order they came.
    std::vector<int> trills;
    trills.swap(m_trillQueue);
    // Starts and ends share one queue and are told apart by their record kind, so the order of the
    // records is kept when an end and a new start wait for the same stem.
    for (const int trill : trills) {
        const bool ok =
            m_collector.RecordKind(trill) == MakeKind("tri[") ? WriteTrillStart(trill) : WriteTrillEnd(trill);
        if (!ok)
            return false;
    }
    return true;
}

// Writes an articulation for kIdArticulation and an ornament for any other ID, then the placement
// above (1) or below (2). The tag is added only once the chunk exists and took its shape, so a
// failure at any step comes back as false.
bool CDIZ_FIN::WriteMark(std::uint32_t id, std::int16_t shape, int vertical) {
    chunk* mark = nullptr;
    bool ok = false;
    if (id == niff::kIdArticulation) {
        auto* a = m_root->New<chk_Articln>();
        mark = a;
        ok = a && a->SetShort(0, shape);
    } else {
        auto* o = m_root->New<chk_Ornament>();
        mark = o;
        ok = o && o->SetShort(0, shape);
    }
    auto* logical = ok ? m_root->NewTag<tag_LogPlace>(mark) : nullptr;
    return logical && logical->SetByte(1, vertical);
}

bool CDIZ_FIN::WriteArticulations(const CDurationChunk& stem) {
    // Placement 2 (below) for a byte that is not negative, else 1 (above).
    const auto side = [](std::int8_t value) { return value >= 0 ? 2 : 1; };
    // The fermata is read from the base class, so it is written for any stem chunk; the marks
    // below need a CStemChunk.
    if (stem.GetFermata() != 0 && !WriteMark(niff::kIdArticulation, niff::kArticFermata, side(stem.GetFermata())))
        return false;
    const auto* chord = dynamic_cast<const CStemChunk*>(&stem);
    if (!chord)
        return true;
    const CStemArticulations& marks = chord->GetArticulations();
    struct TMark {
        int byte;
        std::int16_t shape;
    };
    static constexpr TMark kArticulations[] = {{CStemArticulations::kAccent, niff::kArticAccent},
                                               {CStemArticulations::kSforzato, niff::kArticStrongAccent},
                                               {CStemArticulations::kStaccato, niff::kArticStaccato},
                                               {CStemArticulations::kTenuto, niff::kArticTenuto}};
    for (const TMark& m : kArticulations) {
        // Zero means the mark is absent. Otherwise the sign of the byte picks the side, so 1 puts
        // the mark below and -1 above.
        const std::int8_t value = marks.Signed(m.byte);
        if (value != 0 && !WriteMark(niff::kIdArticulation, m.shape, side(value)))
            return false;
    }
    // Writes one ornament and, if its accidental byte is set, a small accidental tied to it on the
    // same side. An accidentalByte of -1 says the ornament has no such byte, as for the turn.
    const auto ornament = [&](int byte, std::int16_t shape, int accidentalByte) {
        const std::int8_t value = marks.Signed(byte);
        if (value == 0)
            return true;
        if (!WriteMark(niff::kIdOrnament, shape, side(value)))
            return false;
        const std::uint8_t a = accidentalByte >= 0 ? marks.bytes[static_cast<std::size_t>(accidentalByte)] : 0;
        if (a == 0)
            return true;
        // The low two bits are masked off before comparing, so 0x80 to 0x83 give a sharp and 0x20
        // to 0x23 a flat. Any other value that is not zero gives a natural.
        const std::uint8_t shapeCode = (a & 0xFC) == 0x80   ? niff::kAccSharp
                                       : (a & 0xFC) == 0x20 ? niff::kAccFlat
                                                            : niff::kAccNatural;
        auto* acc = m_root->New<chk_Accidental>();
        if (!acc || !acc->SetByte(0, shapeCode) || !m_root->NewTag<tag_SmallSize>(acc))
            return false;
        // Without this override the accidental would not be tied to the ornament it belongs to.
        auto* anchor = m_root->NewTag<tag_AnchorOvr>(acc);
        auto* logical = anchor ? m_root->NewTag<tag_LogPlace>(acc) : nullptr;
        return anchor && anchor->SetLong(0, niff::kIdOrnament) && logical && logical->SetByte(1, side(value));
    };
    if (!ornament(CStemArticulations::kTurn, niff::kOrnTurn, -1) ||
        !ornament(CStemArticulations::kInvertedMordent, niff::kOrnInvertedMordent,
                  CStemArticulations::kOrnamentUpper) ||
        !ornament(CStemArticulations::kMordent, niff::kOrnMordent, CStemArticulations::kOrnamentLower))
        return false;
    const std::uint8_t strokes = marks.bytes[CStemArticulations::kTremoloStrokes];
    if (strokes != 0) {
        auto* tremolo = m_root->New<chk_Tremolo>();
        if (!tremolo || !tremolo->SetByte(0, strokes) || !tremolo->SetByte(1, 0))
            return false;
    }
    return true;
}

// Each beamed chord gets one beam node with the number of lines it shares with its left and its
// right neighbour. In a beam of four stems the first node carries a new ID and the node count 4,
// and the other three repeat the ID. A stem with no beam, or one that is not a chord, writes
// nothing.
bool CDIZ_FIN::WriteBeam(const CDurationChunk& stem) {
    const auto* beam = dynamic_cast<const CBeamChunkData*>(stem.GetBeam());
    const auto* chord = dynamic_cast<const CStemChunk*>(&stem);
    if (!beam || !chord)
        return true;
    std::int32_t left = 0;
    std::int32_t right = 0;
    chord->GetBeamLevels(left, right, true);
    // Lines shared with no neighbour count as none.
    left = std::max(left, 0);
    right = std::max(right, 0);
    const std::uint16_t key = ObjectKey(*beam);
    auto* chunk = m_root->New<chk_Beam>();
    if (!chunk)
        return false;
    if (beam->GetFirstStem() == &stem) {
        if (beam->GetStems().size() == 1)
            return chunk->SetByte(0, right) && chunk->SetByte(1, left);
        const std::int16_t id = NewId();
        // Kept until the last stem of the beam is written, when the entry is removed.
        m_beamIds[key] = id;
        return chunk->SetByte(0, left) && chunk->SetByte(1, right) && AddShortTag(chunk, niff::kTagId.id, id) &&
               AddShortTag(chunk, niff::kTagNumNodes.id, static_cast<std::int64_t>(beam->GetStems().size()));
    }
    if (!chunk->SetByte(0, left) || !chunk->SetByte(1, right))
        return false;
    const auto found = m_beamIds.find(key);
    // A beam whose first stem was not met has no entry; its nodes then carry the line counts
    // without an ID.
    if (found != m_beamIds.end()) {
        if (!AddShortTag(chunk, niff::kTagId.id, found->second))
            return false;
        if (beam->GetLastStem() == &stem)
            m_beamIds.erase(found);
    }
    return true;
}

// Writes a node for each tuplet the stem belongs to. The first member describes the tuplet and
// draws its ID, later members repeat the ID, and the last one drops the map entry.
bool CDIZ_FIN::WriteTuplets(const CDurationChunk& stem) {
    for (int t = 0; t < stem.GetTupletCount(); ++t) {
        const auto* tuplet = dynamic_cast<const CTupletChunkData*>(stem.GetTuplet(t));
        if (!tuplet)
            continue;
        const std::uint16_t key = ObjectKey(*tuplet);
        auto* chunk = m_root->New<chk_Tuplet>();
        if (!chunk)
            return false;
        if (tuplet->GetFirstMember() == &stem) {
            // An empty tuplet cannot be described, so the export fails here with a message for the
            // user.
            if (tuplet->GetMembers().empty()) {
                m_error = "a tuplet holds no notes";
                return false;
            }
            const std::int16_t id = NewId();
            m_tupletIds[key] = id;
            auto* description = m_root->NewTag<tag_TupletDes>(chunk);
            // The ratio is written as actual count over 1 and normal count over 1; a triplet of
            // three in the time of two gives 3, 1, 2, 1.
            if (!description || !description->SetShort(0, tuplet->GetActualCount()) || !description->SetShort(2, 1) ||
                !description->SetShort(4, tuplet->GetNormalCount()) || !description->SetShort(6, 1))
                return false;
            auto* logical = m_root->NewTag<tag_LogPlace>(chunk);
            if (!logical || !logical->SetByte(1, stem.IsStemDown() ? 2 : 1))
                return false;
            if (tuplet->IsHidden() && !m_root->NewTag<tag_Invisible>(chunk))
                return false;
            if (!AddShortTag(chunk, niff::kTagId.id, id) ||
                !AddShortTag(chunk, niff::kTagNumNodes.id, static_cast<std::int64_t>(tuplet->GetMembers().size()) + 1))
                return false;
        } else {
            const auto found = m_tupletIds.find(key);
            // A member whose tuplet has no stored start is still written, with -1 for the ID.
            if (!AddShortTag(chunk, niff::kTagId.id, found != m_tupletIds.end() ? found->second : -1))
                return false;
            if (found != m_tupletIds.end() && tuplet->GetLastMember() == &stem)
                m_tupletIds.erase(found);
        }
        // Runs once per tuplet, so nested tuplets each apply their ratio to the duration
        // AdvanceDuration counted for this stem.
        State().ScaleLastDuration(tuplet->GetActualCount(), tuplet->GetNormalCount());
    }
    return true;
}

// Writes the head and then what hangs on it: accidental, dots, glissandi, arpeggio and ties. Its
// duration is the one WriteStem and WriteTuplets left in the staff state, except for a grace note,
// whose scaled duration is worked out here.
bool CDIZ_FIN::WriteNotehead(int record) {
    const auto* note = dynamic_cast<const CNoteChunk*>(m_collector.RecordObject(record));
    if (!note)
        return true;
    const int code = note->GetDurationCode();
    auto* chunk = m_root->New<chk_Notehead>();
    if (!chunk)
        return false;
    const std::uint8_t shape = code == 1   ? niff::kHeadBreve
                               : code == 2 ? niff::kHeadWhole
                               : code == 3 ? niff::kHeadHalf
                                           : niff::kHeadFilled;
    TNiffRational duration = State().CurrentDuration();
    if (m_graceOpen)
        duration = CNiffStaffState::Duration(code, 0, false, State().Meter()) * m_graceScale;
    duration = duration.Reduced();
    // The low word of the pitch holds the staff step with 0x8000 added: 0x8000 is step 0 and
    // 0x8004 is step 4. The field in the chunk is one signed byte, hence the range test.
    std::int64_t step = static_cast<std::int64_t>(note->GetPitch() & 0xFFFF) - 0x8000;
    if (!FitsSignedByte(step)) {
        // A head whose pitch word holds no step on a staff (an unpitched head read from a file) is placed where
        // the painter drew it, as rests are.
        const TNiffRect box = m_collector.RecordRect(record, 300);
        // Five lines enclose four spaces, so an eighth of the staff height is one step. On a staff
        // 96 high a step is 12, and a head centred at y 48 gives 4.5, cut to step 4, the middle
        // line.
        const double half = m_staffHeight / 8.0;
        step = half > 0
                   ? static_cast<std::int64_t>(std::trunc((m_staffHeight - (box.top + box.bottom) / 2) / half + 0.5))
                   : 0;
        // The drawn place can also lie outside the byte's range; step 0 is used then so that
        // SetSignedByte does not fail the export.
        if (!FitsSignedByte(step))
            step = 0;
    }
    if (!chunk->SetByte(0, shape) || !chunk->SetSignedByte(1, step) ||
        !chunk->SetRational(2, duration.num, duration.den))
        return false;
    auto* logical = m_root->NewTag<tag_LogPlace>(chunk);
    if (!logical || !logical->SetByte(0, note->GetSide() ? 2 : 1))
        return false;
    // The chunks hung on the head anchor on the last one written for it.
    std::uint32_t anchor = 0;
    const std::uint8_t a = note->GetAccidental();
    if (a != 0) {
        std::uint8_t accidental = niff::kAccNatural;
        if (a >= 0x20 && a <= 0xC3) {
            switch (a & 0xFC) {
                case 0x20:
                    accidental = niff::kAccFlat;
                    break;
                case 0x30:
                    accidental = niff::kAccDoubleFlat;
                    break;
                case 0x80:
                    accidental = niff::kAccSharp;
                    break;
                case 0xC0:
                    accidental = niff::kAccDoubleSharp;
                    break;
                default:
                    break;
            }
        }
        auto* acc = m_root->New<chk_Accidental>();
        if (!acc || !acc->SetByte(0, accidental))
            return false;
        anchor = niff::kIdAccidental;
        if (a & 4) {
            auto* paren = m_root->New<chk_Parenthesis>();
            if (!paren || !paren->SetByte(0, niff::kParenCautionary))
                return false;
            anchor = niff::kIdParenthesis;
        }
    }
    // One chunk per dot. The dot becomes the new anchor, so a glissando or arpeggio written next
    // refers to it and not to the accidental before it.
    for (int d = 0; d < note->GetDots(); ++d) {
        if (!m_root->New<chk_AugmnDot>())
            return false;
        anchor = niff::kIdAugDot;
    }
    if (!WriteGlissandi(*note, anchor))
        return false;
    // WriteGlissandi takes its anchor by value, so the change of the last written chunk has to be
    // made here for the arpeggio.
    if (note->GetGliss(0) || note->GetGliss(1))
        anchor = niff::kIdGlissando;
    return WriteArpeggio(*note, anchor) && WriteTies(*note);
}

// Writes up to two nodes: the end of an incoming glissando and the start of an outgoing one. On a
// head that links two glissandi in a chain each has its own key, so the two IDs do not mix.
bool CDIZ_FIN::WriteGlissandi(const CNoteChunk& note, std::uint32_t anchor) {
    const auto node = [this, anchor](std::int16_t id) {
        auto* chunk = m_root->New<chk_Glissando>();
        if (!chunk || !AddShortTag(chunk, niff::kTagId.id, id))
            return false;
        auto* over = anchor != 0 ? m_root->NewTag<tag_AnchorOvr>(chunk) : nullptr;
        // An anchor of 0 means nothing was written after the head, so the node needs no override
        // tag.
        return anchor == 0 || (over && over->SetLong(0, anchor));
    };
    // The glissando that ends here, then the one that starts here.
    if (const CLongChunkData* in = note.GetGliss(0)) {
        const auto found = m_glissIds.find(ObjectKey(*in));
        // If no start was stored, the end node is still written, with -1 for the ID. A stored
        // entry is used up here.
        const std::int16_t id = found != m_glissIds.end() ? found->second : -1;
        if (found != m_glissIds.end())
            m_glissIds.erase(found);
        if (!node(id))
            return false;
    }
    if (const CLongChunkData* out = note.GetGliss(1)) {
        const std::int16_t id = NewId();
        m_glissIds[ObjectKey(*out)] = id;
        if (!node(id))
            return false;
    }
    return true;
}

// Called for each head, but only the two end heads of the arpeggio write a node. The whole event
// is searched each time, across its voices, since the ends may belong to different chords.
bool CDIZ_FIN::WriteArpeggio(const CNoteChunk& note, std::uint32_t anchor) {
    const CVerticalEventChunk* event = note.GetChord() ? note.GetChord()->GetVerticalEvent() : nullptr;
    const CArpeggioChunk* arpeggio = event ? event->GetArpeggio() : nullptr;
    const std::int32_t step = pitchword::StepOf(note.GetPitch());
    if (!arpeggio || !arpeggio->CoversStep(step))
        return true;
    // The arpeggio's line runs from the highest covered head of the event to the lowest: a node at each end.
    const CNoteChunk* highest = nullptr;
    const CNoteChunk* lowest = nullptr;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        // A slot that is empty or holds something other than a chord, such as a rest, gives null
        // here and adds no heads.
        const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
        for (const CNoteChunk* head : chord ? chord->GetNotes() : std::vector<CNoteChunk*>{}) {
            const std::int32_t s = pitchword::StepOf(head->GetPitch());
            if (!arpeggio->CoversStep(s))
                continue;
            // The comparisons are strict, so of two heads on the same step the first one found is
            // kept and just one of them writes the node.
            if (!highest || s > pitchword::StepOf(highest->GetPitch()))
                highest = head;
            if (!lowest || s < pitchword::StepOf(lowest->GetPitch()))
                lowest = head;
        }
    }
    // When the arpeggio covers a single head, that head is both the highest and the lowest and one
    // node is written.
    if (&note != highest && &note != lowest)
        return true;
    const std::uint16_t key = ObjectKey(*arpeggio);
    auto found = m_arpeggioIds.find(key);
    // Whichever end is reached first draws the ID, and the other finds it in the map, so the
    // result does not depend on the order of the heads.
    if (found == m_arpeggioIds.end())
        found = m_arpeggioIds.emplace(key, NewId()).first;
    auto* chunk = m_root->New<chk_Arpeggio>();
    if (!chunk || !chunk->SetByte(0, 0) || !AddShortTag(chunk, niff::kTagId.id, found->second))
        return false;
    auto* over = anchor != 0 ? m_root->NewTag<tag_AnchorOvr>(chunk) : nullptr;
    return anchor == 0 || (over && over->SetLong(0, anchor));
}

// A tie within one line has two nodes, start and end. A tie across a line break has four with one
// ID: the start, a node closing the first line, a node opening the next line, and the end. The
// first two are written with the starting note, the last two with the ending note.
bool CDIZ_FIN::WriteTies(const CNoteChunk& note) {
    const auto sameLine = [this](const CNoteChunk* a, const CNoteChunk* b) {
        const CSystemLayout* line = m_collector.Line();
        const CMeasure* ma = a ? a->GetMeasure() : nullptr;
        const CMeasure* mb = b ? b->GetMeasure() : nullptr;
        // Anything that cannot be looked up, such as a note without a measure, counts as not on
        // the same line and gives the four-node form.
        return line && ma && mb && line->HoldsSystem(ma->GetSystem()) && line->HoldsSystem(mb->GetSystem());
    };
    // The tie that starts here.
    if (const auto* tie = dynamic_cast<const CTieChunkData*>(note.GetTie(1))) {
        const int nodes = sameLine(tie->GetStartNote(), tie->GetEndNote()) ? 2 : 4;
        const std::int16_t id = NewId();
        m_tieIds[ObjectKey(*tie)] = id;
        auto* start = m_root->New<chk_Tie>();
        // The node sits on the head itself, at 0, 0, and states how many nodes share the ID.
        if (!start || !AddPlacement(start, 0, 0) || !AddShortTag(start, niff::kTagId.id, id) ||
            !AddShortTag(start, niff::kTagNumNodes.id, nodes))
            return false;
        auto* direction = m_root->NewTag<tag_TieDir>(start);
        if (!direction || !direction->SetByte(0, tie->GetBelow() ? 2 : 1))
            return false;
        if (tie->IsHidden() && !m_root->NewTag<tag_Invisible>(start))
            return false;
        if (nodes == 4) {
            auto* lineEnd = m_root->New<chk_Tie>();
            // This closing half ends 60 units to the right of the head and is marked as ending at
            // the end of the system.
            if (!lineEnd || !AddPlacement(lineEnd, 60, 0) || !AddShortTag(lineEnd, niff::kTagId.id, id) ||
                !m_root->NewTag<tag_MEndSys>(lineEnd))
                return false;
        }
    }
    // The tie that ends here.
    if (const auto* tie = dynamic_cast<const CTieChunkData*>(note.GetTie(0))) {
        // Worked out again on the line of the ending note. A tie that crosses lines has both its
        // notes on neither line, so both ends come to 4 and write matching halves.
        const int nodes = sameLine(tie->GetStartNote(), tie->GetEndNote()) ? 2 : 4;
        const auto found = m_tieIds.find(ObjectKey(*tie));
        const std::int16_t id = found != m_tieIds.end() ? found->second : -1;
        if (nodes == 4) {
            auto* lineStart = m_root->New<chk_Tie>();
            // The mirror of the closing half: it begins 60 units to the left of the ending head
            // and is marked as starting at the start of the system.
            if (!lineStart || !AddPlacement(lineStart, -60, 0) || !AddShortTag(lineStart, niff::kTagId.id, id) ||
                !m_root->NewTag<tag_MStartSys>(lineStart))
                return false;
        }
        auto* end = m_root->New<chk_Tie>();
        if (!end || !AddPlacement(end, 0, 0) || !AddShortTag(end, niff::kTagId.id, id))
            return false;
        if (found != m_tieIds.end())
            m_tieIds.erase(found);
    }
    return true;
}

// A rest has no stem record, so it advances the staff's time itself before its own duration is
// read back for the chunk.
bool CDIZ_FIN::WriteRest(int record) {
    const auto* rest = dynamic_cast<const CRestChunk*>(m_collector.RecordObject(record));
    if (!rest)
        return true;
    CNiffStaffState& state = State();
    const int code = rest->GetDurationCode();
    state.AdvanceDuration(CNiffStaffState::Duration(code, rest->GetDots(), true, state.Meter()));
    const TNiffRect box = m_collector.RecordRect(record, 300);
    // The line a rest belongs to depends on its shape: a whole rest (2) hangs from its line, so
    // the top of the box counts; a half rest (3) sits on it, so the bottom counts; others are
    // taken at the middle.
    const std::int32_t y = code == 2 ? box.top : code == 3 ? box.bottom : (box.top + box.bottom) / 2;
    const double eighth = m_staffHeight / 8.0;
    // Steps are counted as for heads, up from the bottom line. The mask turns a negative step into
    // its byte form, so -2 becomes 254 and fits SetByte. A staff without height gives 0 in place
    // of a division by zero.
    const std::int64_t step =
        eighth > 0 ? static_cast<std::int64_t>(std::trunc((m_staffHeight - y) / eighth + 0.5)) & 0xFF : 0;
    auto* chunk = m_root->New<chk_Rest>();
    const TNiffRational duration = state.CurrentDuration().Reduced();
    if (!chunk || !chunk->SetByte(0, code) || !chunk->SetByte(1, step) ||
        !chunk->SetRational(2, duration.num, duration.den) ||
        !AddPlacement(chunk, (std::int64_t{box.left} + box.right) / 2 - m_origin,
                      (std::int64_t{box.top} + box.bottom) / 2 - m_staffHeight))
        return false;
    for (int d = 0; d < rest->GetDots(); ++d) {
        if (!m_root->New<chk_AugmnDot>())
            return false;
    }
    if (rest->GetFermata() != 0 &&
        !WriteMark(niff::kIdArticulation, niff::kArticFermata, rest->GetFermata() >= 0 ? 2 : 1))
        return false;
    // The dots and the fermata were created after the rest, but the tags name their chunk as
    // target and so still go to the rest.
    if (!AddShortTag(chunk, niff::kTagVoiceId.id, rest->GetVoice()))
        return false;
    if (rest->IsHidden() && !m_root->NewTag<tag_Invisible>(chunk))
        return false;
    return true;
}

bool CDIZ_FIN::WriteClef(int record) {
    const auto* clef = dynamic_cast<const CClefChunk*>(m_collector.RecordObject(record));
    if (!clef)
        return true;
    const TClefShape s = ClefShape(clef->GetClefKind());
    const TNiffRect box = m_collector.RecordRect(record, 300);
    // How far down the glyph's box the clef's reference line lies: 0.616 for G, 0.313 for F, the
    // middle for the others. A G clef drawn from y 100 to 200 is placed at 161.
    const double f = s.shape == niff::kClefG ? 0.616 : s.shape == niff::kClefF ? 0.313 : 0.5;
    const auto y = static_cast<std::int64_t>(box.top + (box.bottom - box.top) * f);
    auto* chunk = m_root->New<chk_Clef>();
    if (!chunk || !chunk->SetByte(0, s.shape) || !chunk->SetSignedByte(1, s.step) || !chunk->SetByte(2, s.octave) ||
        !AddPlacement(chunk, (std::int64_t{box.left} + box.right) / 2 - m_origin, y - m_staffHeight))
        return false;
    // A position other than 0 marks a clef to be written at small size.
    if (clef->GetPosition() != 0 && !m_root->NewTag<tag_SmallSize>(chunk))
        return false;
    if (clef->IsHidden() && !m_root->NewTag<tag_Invisible>(chunk))
        return false;
    return true;
}

bool CDIZ_FIN::WriteKeySignature(int record) {
    const auto* key = dynamic_cast<const CKeySignatureChunk*>(m_collector.RecordObject(record));
    if (!key)
        return true;
    const int count = key->GetCount();
    // One byte holds both the kind and the count: with bit 0x20 set the count is moved up by 7, so
    // 3 becomes 10, and without it 3 stays 3. Zero is caught first, since 0 + 7 would read as
    // seven of the other kind.
    const int code = count == 0 ? 0 : (key->GetKeyKind() & 0x20) ? count + 7 : count;
    const TNiffRect box = m_collector.RecordRect(record, 300);
    auto* chunk = m_root->New<chk_KeySgn>();
    return chunk && chunk->SetByte(0, code) &&
           AddPlacement(chunk, std::int64_t{box.left} - m_origin, -std::int64_t{m_staffHeight});
}

bool CDIZ_FIN::WriteTimeSignature(int record) {
    const auto* time = dynamic_cast<const CTimeSignatureChunk*>(m_collector.RecordObject(record));
    if (!time)
        return true;
    const std::int32_t n = time->GetNumerator();
    const std::int32_t d = time->GetDenominator();
    // A denominator of 0 stands for a signature drawn as a symbol, and the meter is then n over n:
    // 4 gives 4/4 and 2 gives 2/2. The meter is set here because the durations of the stems and
    // rests that follow are worked out with it.
    State().SetMeter(d == 0 ? TNiffRational{n, n} : TNiffRational{n, d});
    std::int64_t top = n;
    std::int64_t bottom = d;
    if (d == 0) {
        // In the symbol form, 4 gives the common-time symbol and any other numerator the cut-time
        // one.
        top = n == 4 ? niff::kTimeSymbol : niff::kTimeCutTop;
        bottom = niff::kTimeSymbol;
    }
    const TNiffRect box = m_collector.RecordRect(record, 300);
    auto* chunk = m_root->New<chk_TimeSgn>();
    return chunk && chunk->SetByte(0, top) && chunk->SetByte(1, bottom) &&
           AddPlacement(chunk, (std::int64_t{box.left} + box.right) / 2 - m_origin, -std::int64_t{m_staffHeight});
}

// Only a CChunk has a hidden flag, so any other object counts as visible. True means that nothing
// failed, not that a tag was added.
bool CDIZ_FIN::AddInvisible(chunk* target, const CScoreObject& object) {
    const auto* owned = dynamic_cast<const CChunk*>(&object);
    return !(owned && owned->IsHidden()) || m_root->NewTag<tag_Invisible>(target) != nullptr;
}

// Writes symbols that stand alone and take no musical time. The object's own kind picks the
// branch, and x and y are taken from the current slice. An object that is missing or matches no
// branch writes nothing and is no failure.
bool CDIZ_FIN::WriteSymbol(int record) {
    const CScoreObject* object = m_collector.RecordObject(record);
    if (!object)
        return true;
    const TKindCode kind = object->GetKind();
    const TNiffRect box = m_collector.RecordRect(record, 300);
    const std::int64_t left = std::int64_t{box.left} - m_origin;
    const std::int64_t bottom = std::int64_t{box.bottom} - m_staffHeight;
    const auto* simple = dynamic_cast<const CSimpleMeasureChunk*>(object);
    const std::int32_t number = simple ? simple->GetSymbolNumber() : 0;
    if (kind == MakeKind("dyns")) {
        static constexpr std::uint8_t kCodes[] = {0, 17, 19, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 1, 10, 20};
        // The table covers the symbol numbers 0 to 15; a number outside it gets code 0.
        const std::uint8_t code = number >= 0 && number < 16 ? kCodes[number] : 0;
        auto* chunk = m_root->New<chk_Dynamic>();
        return chunk && chunk->SetByte(0, code) && AddPlacement(chunk, left, bottom) && AddInvisible(chunk, *object);
    }
    if (kind == MakeKind("pedl")) {
        auto* chunk = m_root->New<chk_PedalPiano>();
        return chunk && chunk->SetByte(0, number == 1 ? 1 : 2) && AddPlacement(chunk, left, bottom) &&
               AddInvisible(chunk, *object);
    }
    if (kind == MakeKind("fing")) {
        auto* chunk = m_root->New<chk_Fingering>();
        // Ties the fingering to the slice, not to the chunk written before it. Its symbol numbers
        // start at 0, so number 0 is written as finger 1.
        auto* anchor = chunk ? m_root->NewTag<tag_AnchorOvr>(chunk) : nullptr;
        return chunk && chunk->SetByte(0, number + 1) && anchor && anchor->SetLong(0, niff::kIdTimeSlice) &&
               AddPlacement(chunk, left, bottom) && AddInvisible(chunk, *object);
    }
    if (kind == MakeKind("temp")) {
        auto* chunk = m_root->New<chk_lTempo>();
        return chunk && chunk->SetLong(0, m_strings->AddString(TempoWordText(number))) && chunk->SetRational(4, 0, 0) &&
               chunk->SetShort(8, 0) && AddPlacement(chunk, left, bottom) && AddInvisible(chunk, *object);
    }
    if (kind == MakeKind("temk")) {
        const auto* mark = dynamic_cast<const CTempoMarkChunk*>(object);
        const TTempoMarkData data = mark ? mark->GetData() : TTempoMarkData{};
        const TNiffRational beat =
            CNiffStaffState::Duration(data.beatValue == 0 ? 4 : data.beatValue, data.dots, false, State().Meter());
        auto* chunk = m_root->New<chk_lTempo>();
        return chunk && chunk->SetLong(0, niff::kNoText) && chunk->SetRational(4, beat.num, beat.den) &&
               chunk->SetShort(8, data.beatsPerMinute) && AddPlacement(chunk, left, bottom) &&
               AddInvisible(chunk, *object);
    }
    if (kind == MakeKind("text")) {
        const auto* text = dynamic_cast<const CTextChunk*>(object);
        if (!text)
            return true;
        const std::vector<std::string>& lines = text->GetTextData().GetLines();
        const auto n = static_cast<std::int64_t>(lines.size());
        const std::int64_t height = std::int64_t{box.bottom} - box.top;
        for (std::int64_t i = 0; i < n; ++i) {
            auto* chunk = m_root->New<chk_lText>();
            // Each line of the block becomes its own chunk, spread evenly over the box's height:
            // two lines in a box 90 high stand 30 and 60 below its top. A block without lines
            // writes nothing.
            if (!chunk || !chunk->SetLong(0, m_strings->AddString(lines[static_cast<std::size_t>(i)])) ||
                !AddPlacement(chunk, left, box.top + (i + 1) * (height / (n + 1)) - m_staffHeight) ||
                !AddInvisible(chunk, *object))
                return false;
            const int style = text->GetTextData().StyleIndex();
            if (style >= 0 && !AddShortTag(chunk, niff::kTagFontId.id, style))
                return false;
        }
        return true;
    }
    if (kind == MakeKind("brth")) {
        const std::int32_t middle = (box.top + box.bottom) / 2;
        const double eighth = m_staffHeight / 8.0;
        const std::int64_t step =
            eighth > 0 ? static_cast<std::int64_t>(std::trunc((m_staffHeight - middle) / eighth + 0.5)) & 0xFF : 0;
        auto* chunk = m_root->New<chk_Rest>();
        // A breath mark is written as a rest of the breath shape with duration 0/1, and the
        // staff's time is not advanced.
        return chunk && chunk->SetByte(0, niff::kRestBreath) && chunk->SetByte(1, step) &&
               chunk->SetRational(2, 0, 1) &&
               AddPlacement(chunk, (std::int64_t{box.left} + box.right) / 2 - m_origin,
                            std::int64_t{middle} - m_staffHeight) &&
               AddInvisible(chunk, *object);
    }
    if (kind == MakeKind("repe")) {
        const auto* jump = dynamic_cast<const CJumpChunk*>(object);
        static constexpr std::int16_t kSigns[] = {0, 20, 21, 12, 13, 17, 1, 16, 2, 19, 7, 11, 15, 0};
        const std::int32_t type = jump ? jump->GetJumpType() : 0;
        // The table covers the jump types 0 to 13; any other type, or an object that is not a
        // jump, gives sign 0.
        const std::int16_t sign = type >= 0 && type < 14 ? kSigns[type] : 0;
        auto* chunk = m_root->New<chk_RepeatSign>();
        return chunk && chunk->SetShort(0, sign) && chunk->SetByte(2, niff::kJumpSecondCode) &&
               AddPlacement(chunk, std::int64_t{m_collector.RecordX(record, 300)} - m_origin,
                            std::int64_t{box.top} - m_staffHeight) &&
               AddInvisible(chunk, *object);
    }
    return true;
}

// Start and end anchors of a span share one data object, whose key links their nodes. The start
// node carries the geometry, the node count 2 and the hidden flag; the end node mainly repeats the
// ID. A crescendo text is a single node and needs no link.
bool CDIZ_FIN::WriteSpan(int record) {
    const auto* anchor = dynamic_cast<const CLongChunkEnd*>(m_collector.RecordObject(record));
    const CLongChunkData* data = anchor ? anchor->GetData() : nullptr;
    if (!data)
        return true;
    const TKindCode kind = anchor->GetKind();
    const TNiffRect box = m_collector.RecordRect(record, 300);
    const std::int64_t left = std::int64_t{box.left} - m_origin;
    const std::uint16_t key = ObjectKey(*data);
    const auto invisible = [this, data](chunk* target) {
        return !data->IsHidden() || m_root->NewTag<tag_Invisible>(target) != nullptr;
    };
    if (kind == MakeKind("cre[")) {
        const int subtype = data->GetSubtype();
        // Only subtypes 1 and 2 have a code to write, so any other one stops the export with a
        // message.
        if (subtype != 1 && subtype != 2) {
            m_error = "a crescendo text of an unknown kind";
            return false;
        }
        auto* chunk = m_root->New<chk_Dynamic>();
        return chunk && chunk->SetByte(0, subtype == 1 ? 17 : 19) &&
               AddPlacement(chunk, left, std::int64_t{box.bottom} - m_staffHeight) && invisible(chunk);
    }
    if (kind == MakeKind("dyn[")) {
        const std::int16_t id = NewId();
        // Kept until the matching end anchor takes it; the key is the same there because both
        // anchors give the same data.
        m_hairpinIds[key] = id;
        auto* chunk = m_root->New<chk_Hairpin>();
        return chunk && chunk->SetByte(0, data->GetSubtype() == 1 ? 2 : 1) && AddShortTag(chunk, niff::kTagId.id, id) &&
               AddShortTag(chunk, niff::kTagWidth.id, std::int64_t{box.right} - box.left) &&
               AddShortTag(chunk, niff::kTagHeight.id, std::int64_t{box.bottom} - box.top) &&
               AddPlacement(chunk, left, std::int64_t{box.top} - m_staffHeight) &&
               AddShortTag(chunk, niff::kTagNumNodes.id, 2) && invisible(chunk);
    }
    if (kind == MakeKind("dyn]")) {
        auto* chunk = m_root->New<chk_Hairpin>();
        if (!chunk || !chunk->SetByte(0, 0))
            return false;
        const auto found = m_hairpinIds.find(key);
        if (found == m_hairpinIds.end())
            return true;
        const bool ok = AddShortTag(chunk, niff::kTagId.id, found->second);
        m_hairpinIds.erase(found);
        return ok;
    }
    if (kind == MakeKind("al8[")) {
        // Subtype 5 is the line above the staff, written with the text 8va; any other subtype is
        // written as below, with 8vb.
        const bool above = data->GetSubtype() == 5;
        const std::int16_t id = NewId();
        m_octaveIds[key] = id;
        auto* chunk = m_root->New<chk_lOctaveSign>();
        return chunk && chunk->SetByte(0, 1) && chunk->SetByte(1, above ? 1 : 2) && chunk->SetByte(2, 1) &&
               chunk->SetLong(3, m_strings->AddString(above ? "8va" : "8vb")) &&
               AddShortTag(chunk, niff::kTagId.id, id) &&
               AddPlacement(chunk, left, std::int64_t{box.bottom} - m_staffHeight) &&
               AddShortTag(chunk, niff::kTagWidth.id, std::int64_t{box.right} - box.left) &&
               AddShortTag(chunk, niff::kTagNumNodes.id, 2) && invisible(chunk);
    }
    if (kind == MakeKind("al8]")) {
        const auto found = m_octaveIds.find(key);
        auto* chunk = m_root->New<chk_lOctaveSign>();
        // The end node has no text. If no start was stored, its ID is -1.
        const bool ok = chunk && chunk->SetLong(3, niff::kNoText) &&
                        AddShortTag(chunk, niff::kTagId.id, found != m_octaveIds.end() ? found->second : -1);
        if (found != m_octaveIds.end())
            m_octaveIds.erase(found);
        return ok;
    }
    return true;
}

// Writes nothing yet. A slur node is placed from a stem's anchor, and the stem it starts on comes
// later in the walk, so the points are copied in absolute units and WriteStem writes the node.
bool CDIZ_FIN::WriteSlurStart(int record) {
    const auto* anchor = dynamic_cast<const CLongChunkEnd*>(m_collector.RecordObject(record));
    const CLongChunkData* data = anchor ? anchor->GetData() : nullptr;
    if (!data)
        return true;
    TQueuedSlur queued;
    queued.slur = data;
    queued.hidden = data->IsHidden();
    // Points 0 and 3 are the ends of the curve, 1 and 2 its control points. The start node uses 0
    // and 1; WriteSlurEnd reads 2 and 3 from its own record.
    for (int k = 0; k < 4; ++k)
        queued.points[k] = m_collector.RecordPoint(record, k, 300);
    m_slurQueue.push_back(queued);
    return true;
}

bool CDIZ_FIN::WriteSlurEnd(int record) {
    const auto* anchor = dynamic_cast<const CLongChunkEnd*>(m_collector.RecordObject(record));
    const CLongChunkData* data = anchor ? anchor->GetData() : nullptr;
    // Without a stem in this walk there is no anchor to place the end node from, so it is left
    // out.
    if (!data || !m_currentStem)
        return true;
    // A slur whose start is still waiting for its stem (it ends before any stem follows) is dropped with it.
    for (auto q = m_slurQueue.begin(); q != m_slurQueue.end(); ++q) {
        if (q->slur == data) {
            m_slurQueue.erase(q);
            return true;
        }
    }
    const auto found = m_slurIds.find(ObjectKey(*data));
    // Reached when the start is neither waiting nor written; the export fails instead of writing
    // an end that links to nothing.
    if (found == m_slurIds.end()) {
        m_error = "a slur ends where no start of it was written";
        return false;
    }
    const TNiffPoint p2 = m_collector.RecordPoint(record, 2, 300);
    const TNiffPoint p3 = m_collector.RecordPoint(record, 3, 300);
    auto* slur = m_root->New<chk_Slur>();
    if (!slur || !AddPlacement(slur, p3.x - m_stemAnchorX, p3.y - m_stemAnchorY) ||
        !AddShortTag(slur, niff::kTagId.id, found->second))
        return false;
    auto* incoming = m_root->NewTag<tag_BezierIn>(slur);
    // The incoming vector is relative to the end point: an end at (500, 80) with its control point
    // at (480, 60) gives -20, -20.
    if (!incoming || !incoming->SetShort(0, std::int64_t{p2.x} - p3.x) ||
        !incoming->SetShort(2, std::int64_t{p2.y} - p3.y))
        return false;
    m_slurIds.erase(found);
    return true;
}

// Picks the stem a trill start or end hangs on. It is written now for the current stem, or its
// record number is queued for WriteStem.
bool CDIZ_FIN::WriteTrillRecord(int record) {
    const auto* anchor = dynamic_cast<const CLongChunkEnd*>(m_collector.RecordObject(record));
    const CLongChunkData* data = anchor ? anchor->GetData() : nullptr;
    if (!data)
        return true;
    const bool start = m_collector.RecordKind(record) == MakeKind("tri[");
    // A trill written as a plain sign stores no ID, so its end has no line to close and is passed
    // over.
    if (!start && m_trillIds.find(ObjectKey(*data)) == m_trillIds.end())
        return true;
    const TNiffRect box = m_collector.RecordRect(record, 300);
    // A start is judged by the left edge of its box, an end by the right edge.
    const std::int64_t edge = start ? box.left : box.right;
    const int next = m_collector.FindNextRecord(MakeKind("stem"), record);
    bool wait = false;
    if (m_currentStem && m_currentStemRecord >= 0) {
        const std::int64_t current = m_collector.RecordRect(m_currentStemRecord, 300).left;
        // With the current stem at 400 and the next at 500, an edge at 470 waits (30 against 70)
        // and one at 430 does not (70 against 30). The distances are signed, so an edge left of
        // the current stem stays with that stem.
        wait = next >= 0 && m_collector.RecordRect(next, 300).left - edge < edge - current;
    } else {
        // Before any stem of the walk: a start or an end waits for the next stem when there is one; a start
        // with none after it is dropped, an end with none is written at once.
        if (next < 0 && start)
            return true;
        wait = next >= 0;
    }
    if (wait) {
        m_trillQueue.push_back(record);
        return true;
    }
    return start ? WriteTrillStart(record) : WriteTrillEnd(record);
}

// Writes the trill as a line with two nodes when it reaches past the next stem, else as a single
// sign. Only the line form stores an ID, and that is what lets WriteTrillEnd know there is an end
// to write.
bool CDIZ_FIN::WriteTrillStart(int record) {
    const auto* anchor = dynamic_cast<const CLongChunkEnd*>(m_collector.RecordObject(record));
    const auto* trill = anchor ? dynamic_cast<const CTrillChunkData*>(anchor->GetData()) : nullptr;
    if (!trill)
        return true;
    const TNiffRect box = m_collector.RecordRect(record, 300);
    // A line when the next stem after the walk's place begins before the trill ends.
    const int next = m_collector.FindNextRecord(MakeKind("stem"), m_collector.Cursor());
    const bool line = next >= 0 && m_collector.RecordRect(next, 300).left < box.right;
    auto* chunk = m_root->New<chk_Ornament>();
    if (!chunk || !chunk->SetShort(0, line ? niff::kOrnTrillLine : niff::kOrnTrillSign))
        return false;
    if (line) {
        const std::int16_t id = NewId();
        m_trillIds[ObjectKey(*trill)] = id;
        if (!AddShortTag(chunk, niff::kTagWidth.id, std::int64_t{box.right} - box.left) ||
            !AddShortTag(chunk, niff::kTagNumNodes.id, 2) || !AddShortTag(chunk, niff::kTagId.id, id))
            return false;
    }
    if (trill->IsHidden() && !m_root->NewTag<tag_Invisible>(chunk))
        return false;
    auto* logical = m_root->NewTag<tag_LogPlace>(chunk);
    if (!logical || !logical->SetByte(1, static_cast<std::uint32_t>(trill->GetBasePitch()) < 0x8800600u ? 2 : 1))
        return false;
    const int a = trill->GetAccidental();
    if (a == 0)
        return true;
    // Only the exact codes 8, 0x20 and 0x80 have a shape; any other code that is not zero is
    // written as shape 0.
    const std::uint8_t shape = a == 8      ? niff::kAccNatural
                               : a == 0x20 ? niff::kAccFlat
                               : a == 0x80 ? niff::kAccSharp
                                           : 0;
    auto* acc = m_root->New<chk_Accidental>();
    if (!acc || !acc->SetByte(0, shape) || !m_root->NewTag<tag_SmallSize>(acc))
        return false;
    // Ties the accidental to the trill's ornament chunk and places it above.
    auto* anchorTag = m_root->NewTag<tag_AnchorOvr>(acc);
    auto* accPlace = anchorTag ? m_root->NewTag<tag_LogPlace>(acc) : nullptr;
    return anchorTag && anchorTag->SetLong(0, niff::kIdOrnament) && accPlace && accPlace->SetByte(1, 1);
}

// Writes the second node of a trill line: the line shape and the ID of the start, with no width or
// place of its own. The entry is removed even if a step failed.
bool CDIZ_FIN::WriteTrillEnd(int record) {
    const auto* anchor = dynamic_cast<const CLongChunkEnd*>(m_collector.RecordObject(record));
    const CLongChunkData* data = anchor ? anchor->GetData() : nullptr;
    if (!data)
        return true;
    const auto found = m_trillIds.find(ObjectKey(*data));
    if (found == m_trillIds.end())
        return true;
    auto* chunk = m_root->New<chk_Ornament>();
    const bool ok =
        chunk && chunk->SetShort(0, niff::kOrnTrillLine) && AddShortTag(chunk, niff::kTagId.id, found->second);
    m_trillIds.erase(found);
    return ok;
}

}  // namespace corv
