// Which point symbols the editor may pick under its selection filter (CChunk::MatchesFilter): the hover test, the
// rubber band and the mode clicks ask every box's owner. Each symbol answers for its own palette tools in Insert
// mode (would the tool act on it) and Delete mode (does it show the tool's feature), then for the modes that take
// any symbol of its kind. The filter bits are those of model/ChunkFilter.h.

#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/ChunkFilter.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <initializer_list>

namespace corv {

namespace {

// Palette tools the rules name.
constexpr int kToolFirstNote = 16400;  // "Note 2/1"
constexpr int kToolLastNote = 16408;   // "Note 1/128"
constexpr int kToolCluster = 16409;
constexpr int kToolRightBeam = 16410;  // the first stem of a beam
constexpr int kToolMiddleBeam = 16411;
constexpr int kToolLeftBeam = 16412;        // the last stem
// These three lie inside the note range: by the numbering of NoteValueTool, 16404 is code 5 and
// 16406 is code 7. A test for grace events must therefore choose between the two ranges, not add
// them.
constexpr int kToolFirstGraceNote = 16404;  // grace events take the eighth to the thirty-second
constexpr int kToolLastGraceNote = 16406;
constexpr int kToolGraceNote = 16413;
constexpr int kToolFirstHeadKind = 16568;  // head kinds 0..5
constexpr int kToolTie = 16414;
constexpr int kToolMultipleTie = 16415;
constexpr int kToolFirstAccidental = 16416;
constexpr int kToolLastAccidental = 16420;
constexpr int kToolFirstRest = 16422;  // "Rest 2/1", duration code 1
constexpr int kToolLastRest = 16430;
constexpr int kToolDot = 16432;
constexpr int kToolDoubleDot = 16433;
constexpr int kToolFirstArticulation = 16434;
constexpr int kToolLegato = 16436;
constexpr int kToolFermata = 16439;
constexpr int kToolLastArticulation = 16446;
constexpr int kToolFirstClef = 16447;
constexpr int kToolLastClef = 16455;
constexpr int kToolFirstBarline = 16456;
constexpr int kToolLastPlainBarline = 16461;
constexpr int kToolFirstJump = 16462;
constexpr int kToolLastJump = 16467;
constexpr int kToolEnding = 16468;
constexpr int kToolEndingEnd = 16469;
constexpr int kToolFirstJumpWord = 16470;
// From kToolFirstBarline to here one range covers barlines, jumps, endings and jump words, 16456
// to 16472, so a tool put into that span counts as a barline's in Insert mode.
constexpr int kToolLastBarlineTool = 16472;
constexpr int kToolFirstTimeSignature = 16474;
constexpr int kToolLastTimeSignature = 16481;
constexpr int kToolFirstKey = 16482;
constexpr int kToolLastKey = 16496;
constexpr int kToolCustomTimeSignature = 16497;
constexpr int kToolFirstTuplet = 16498;  // "Duplet" .. "Custom Rhythmic Group", then the hairpins
constexpr int kToolLastTuplet = 16503;
// kToolFirstTuplet up to here, 16498 to 16507, tests tuplets and hairpins together, as the chords
// do; the rests stop at kToolLastTuplet and so do not act on the hairpin tools.
constexpr int kToolLastHairpin = 16507;
constexpr int kToolFirstDynamic = 16508;
constexpr int kToolLastDynamic = 16515;
constexpr int kToolSforzato = 16516;
constexpr int kToolSforzando = 16517;
constexpr int kToolFirstTempoWord = 16518;
constexpr int kToolLastTempoWord = 16525;
constexpr int kToolRitenuto = 16526;
constexpr int kToolAccelerando = 16527;
constexpr int kToolLyric = 16530;
constexpr int kToolFirstStaffArticulation = 16546;
constexpr int kToolTurn = 16548;
constexpr int kToolFirstBowing = 16549;
constexpr int kToolLastStaffArticulation = 16550;
constexpr int kToolDecelerando = 16552;
constexpr int kToolDynamicExtra1 = 16554;
constexpr int kToolDynamicExtra2 = 16555;
constexpr int kToolArpeggio = 16556;
constexpr int kToolGlissando = 16557;
constexpr int kToolDynamicExtra3 = 16558;
constexpr int kToolFirstBarlineExtra = 16559;
constexpr int kToolLastBarlineExtra = 16560;
constexpr int kToolSeptuplet = 16561;
constexpr int kToolTempoExtra = 16562;
constexpr int kToolFirstTremolo = 16564;
constexpr int kToolLastTremolo = 16567;

// Dots a duration symbol can carry.
constexpr int kMaxDots = 6;

// A mask of several bits asks for at least one of them, not for all; callers pass joined masks on
// that ground.
bool Has(int filter, int bit) {
    return (filter & bit) != 0;
}

bool IsOneOf(int tool, std::initializer_list<int> tools) {
    for (const int each : tools)
        if (each == tool)
            return true;
    return false;
}

// The rule most point symbols share: Delete with no tool or one of the symbol's own tools, and Select,
// Properties and Insert without a tool.
bool MatchesOwnTools(int filter, int tool, bool ownTool, bool asksProperties) {
    // A foreign tool in Delete mode is not refused here: it falls through to the mode bits below,
    // which may still accept the symbol.
    if (Has(filter, kFilterToolShows) && (tool == 0 || ownTool))
        return true;
    // asksProperties gates only the kFilterEverything bit. A symbol that passes false can still be
    // picked through kFilterMarkings or without a tool.
    return Has(filter, kFilterMarkings) || (asksProperties && Has(filter, kFilterEverything)) ||
           AsksAnyWithoutTool(filter, tool);
}

// As MatchesOwnTools, and besides Insert with one of the symbol's own tools.
bool ActsOrMatchesOwnTools(int filter, int tool, bool ownTool, bool asksProperties) {
    return (Has(filter, kFilterToolActs) && ownTool) || MatchesOwnTools(filter, tool, ownTool, asksProperties);
}

// The note-value tool of a chord: codes 1 (breve) to 9 have a tool each; anything else reads as a quarter.
int NoteValueTool(int code) {
    // Code 1 gives 16399 + 1 = 16400 and code 9 gives 16408, the last note tool. Without the range
    // check code 0 would give 16399, and code 10 would give 16409, which is the cluster tool.
    return code >= 1 && code <= 9 ? kToolFirstNote - 1 + code : kToolFirstNote - 1 + CDurationChunk::kQuarter;
}

// The beam tool a chord's place in its beam stands for: it starts, ends or runs through it; 0 without a beam.
int BeamTool(const CDurationChunk& chord, const CLongChunkData* beam) {
    if (beam == nullptr)
        return 0;
    // Members are compared by address, and the first before the last, so a chord that is both
    // reads as the start of the beam.
    if (beam->GetFirstMember() == &chord)
        return kToolRightBeam;
    return beam->GetLastMember() == &chord ? kToolLeftBeam : kToolMiddleBeam;
}

bool IsDotTool(int tool) {
    return tool == kToolDot || tool == kToolDoubleDot;
}

}  // namespace

// ---- Notes, rests and chords ----

// The Tie and Glissando tools act on a note that has a note to reach and no tie (glissando) out yet.
bool CNoteChunk::MatchesFilter(int filter, int tool, int options) const {
    if (Has(options, kFilterOptionAll))
        return true;
    // Accidental, tie and glissando tests that fail do not refuse the note: control runs on to the
    // tests below, where a broader mode bit can still pick it. The arpeggio test is final.
    if (Has(filter, kFilterToolActs)) {
        if (ToolInRange(tool, kToolFirstAccidental, kToolLastAccidental))
            return true;
        if ((tool == kToolTie && CanTieToNext()) || (tool == kToolGlissando && CanGlissToNext()))
            return true;
        if (tool == kToolArpeggio) {
            // A note outside an event, or in one that already has an arpeggio, is refused at once,
            // even if the filter also holds kFilterEverything.
            const CVerticalEventChunk* event = GetVerticalEvent();
            return event != nullptr && event->GetArpeggio() == nullptr;
        }
    }
    if (Has(filter, kFilterToolShows)) {
        if (tool == kToolCluster || ToolInRange(tool, kToolFirstAccidental, kToolLastAccidental))
            return true;
        if (tool == kToolTie)
            return GetTie(1) != nullptr;
        if (tool == kToolGlissando)
            return GetGliss(1) != nullptr;
    }
    return Has(filter, kFilterEverything) || AsksAnyWithoutTool(filter, tool);
}

bool CRestChunk::MatchesFilter(int filter, int tool, int options) const {
    if (Has(options, kFilterOptionAll))
        return true;
    if (Has(filter, kFilterToolActs)) {
        if (ToolInRange(tool, kToolFirstRest, kToolLastRest))
            return tool - kToolFirstRest + 1 != GetDurationCode();
        // The limit is exclusive: five dots leave the rest open to the tool, six refuse it.
        if (IsDotTool(tool))
            return GetDots() < kMaxDots;
        if (tool == kToolFermata || ToolInRange(tool, kToolFirstTuplet, kToolLastTuplet) || tool == kToolSeptuplet)
            return true;
    }
    if (Has(filter, kFilterToolShows)) {
        // Any rest tool picks any rest for deletion, whatever its duration; only Insert compares
        // the codes.
        if (tool == 0 || ToolInRange(tool, kToolFirstRest, kToolLastRest))
            return true;
        if (IsDotTool(tool))
            return GetDots() > 0;
        if (tool == kToolFermata)
            return GetFermata() != 0;
    }
    return Has(filter, kFilterMarkings | kFilterTexts | kFilterEverything) || AsksAnyWithoutTool(filter, tool);
}

// The Multiple Tie tool acts on a chord with a note that can be tied to the next chord, the tremolo tools on a
// tremolo member or a chord that has a partner for one.
bool CStemChunk::MatchesFilter(int filter, int tool, int options) const {
    // Both answers come first, so none of the final returns in the tool branches can overrule
    // them.
    if (AsksAnyWithoutTool(filter, tool) || Has(options, kFilterOptionAll))
        return true;
    if (Has(filter, kFilterToolActs)) {
        if (ToolInRange(tool, kToolFirstNote, kToolCluster) ||
            ToolInRange(tool, kToolFirstArticulation, kToolLastArticulation) ||
            ToolInRange(tool, kToolFirstTuplet, kToolLastHairpin) || tool == kToolSforzato || tool == kToolSforzando ||
            ToolInRange(tool, kToolFirstStaffArticulation, kToolLastStaffArticulation) || tool == kToolSeptuplet)
            return true;
        if (IsDotTool(tool))
            return GetDots() < kMaxDots;
        // A chord with no note to tie is not refused outright but goes on to the remaining rules,
        // unlike the dot test above, which is final.
        if (tool == kToolMultipleTie && HasTieableNote())
            return true;
        // Membership is tested first, so the search for a partner runs only for a chord that is in
        // no tremolo yet.
        if (ToolInRange(tool, kToolFirstTremolo, kToolLastTremolo) &&
            (IsTremoloMember() || FindTremoloPartnerCandidate() != nullptr))
            return true;
    }
    if (Has(filter, kFilterToolShows)) {
        const CStemArticulations& marks = GetArticulations();
        // Only zero means that a mark is absent; a negative value counts as shown as well.
        const auto shows = [&marks](int byte) { return marks.Signed(byte) != 0; };
        // The cases are final: a chord without the mark is refused even if the filter holds
        // kFilterMarkings or kFilterTexts. Tools with no case go on to the ranges below and then
        // to those bits.
        switch (tool) {
            case 0:
                return true;
            case kToolMultipleTie:
                return HasTiedNote();
            case kToolDot:
            case kToolDoubleDot:
                return GetDots() > 0;
            case kToolFirstArticulation:
                return shows(CStemArticulations::kStaccato);
            case kToolFirstArticulation + 1:
                return shows(CStemArticulations::kTenuto);
            // Offset 2 is skipped: 16434 + 2 = 16436 is kToolLegato, which has no case here and is
            // left to the mode bits at the end.
            case kToolFirstArticulation + 3:
                return shows(CStemArticulations::kAccent);
            case kToolFirstArticulation + 4:
                return shows(CStemArticulations::kSoftAccent);
            case kToolFermata:
                return GetFermata() != 0;
            case kToolFermata + 2:
                return shows(CStemArticulations::kMordent);
            case kToolFermata + 3:
                return shows(CStemArticulations::kInvertedMordent);
            case kToolSforzato:
            case kToolSforzando:
                return shows(CStemArticulations::kSforzato);
            case kToolTurn:
                return shows(CStemArticulations::kTurn);
            // Tools 16549 and 16550 share the bowing byte. Its value is not compared with the
            // tool, so either one picks a chord with any nonzero bowing.
            case kToolFirstBowing:
            case kToolFirstBowing + 1:
                return shows(CStemArticulations::kBowing);
            default:
                break;
        }
        if (ToolInRange(tool, kToolFirstNote, kToolLastNote))
            return true;
        // Tools 16443 to 16446 share one byte and ask only whether it is set, not for its value.
        if (ToolInRange(tool, kToolFermata + 4, kToolLastArticulation))
            return shows(CStemArticulations::kTremoloStrokes);
        if (ToolInRange(tool, kToolFirstTremolo, kToolLastTremolo))
            return IsTremoloMember();
    }
    return Has(filter, kFilterMarkings | kFilterTexts);
}

bool CTabulatureNoteChunk::MatchesFilter(int filter, int tool, int /*options*/) const {
    if (Has(filter, kFilterToolActs) && ToolInRange(tool, kToolFirstNote, kToolCluster))
        return true;
    if (Has(filter, kFilterToolShows) && (tool == 0 || ToolInRange(tool, kToolFirstNote, kToolCluster)))
        return true;
    return AsksAnyWithoutTool(filter, tool) || Has(filter, kFilterTexts);
}

bool CTabulatureStemChunk::MatchesFilter(int filter, int tool, int options) const {
    if (Has(options, kFilterOptionAll))
        return true;
    if (Has(filter, kFilterToolActs)) {
        if (ToolInRange(tool, kToolFirstNote, kToolLastNote))
            return true;
        if (tool == kToolCluster || IsDotTool(tool) || tool == kToolLegato ||
            ToolInRange(tool, kToolFirstTuplet, kToolLastHairpin) || tool == kToolSeptuplet)
            return GetDots() < kMaxDots;
    }
    if (Has(filter, kFilterToolShows)) {
        if (tool == 0 || ToolInRange(tool, kToolFirstNote, kToolLastNote))
            return true;
        if (IsDotTool(tool))
            return GetDots() > 0;
    }
    return Has(filter, kFilterMarkings);
}

// The GetToolCommand methods go the other way than the filters: from a symbol's state to the tool
// that stands for it. A result of 0 means that no tool does.
int CTabulatureStemChunk::GetToolCommand() const {
    return NoteValueTool(GetDurationCode());
}

int CTabulatureStemChunk::GetToolCommand2() const {
    return BeamTool(*this, GetBeam());
}

// Dots are the third command here but the fourth of CStemChunk, whose third tells of grace notes;
// a caller must not read the same slot alike for both.
int CTabulatureStemChunk::GetToolCommand3() const {
    if (GetDots() == 0)
        return 0;
    return GetDots() == 2 ? kToolDoubleDot : kToolDot;
}

// ---- Chords and their notes ----

int CStemChunk::GetToolCommand() const {
    return NoteValueTool(GetDurationCode());
}

int CStemChunk::GetToolCommand2() const {
    return BeamTool(*this, GetBeam());
}

int CStemChunk::GetToolCommand3() const {
    return IsGrace() ? kToolGraceNote : 0;
}

int CStemChunk::GetToolCommand4() const {
    if (GetDots() == 0)
        return 0;
    // Two dots have a tool of their own; one dot and any count above two are reported as the
    // single dot, so three dots read as 16432.
    return GetDots() == 2 ? kToolDoubleDot : kToolDot;
}

// Head kinds belong to single notes, so a chord can answer only when it has exactly one; an empty
// chord and one of several notes give 0. The note answers from its own field and does not ask the
// chord back, so the two cannot call each other forever.
int CStemChunk::GetToolCommand5() const {
    return GetNotes().size() == 1 ? GetNotes().front()->GetToolCommand5() : 0;
}

// The first four commands are the chord's, so a note passes them on; a note with no chord gives 0
// for each.
int CNoteChunk::GetToolCommand() const {
    return m_stem ? m_stem->GetToolCommand() : 0;
}

int CNoteChunk::GetToolCommand2() const {
    return m_stem ? m_stem->GetToolCommand2() : 0;
}

int CNoteChunk::GetToolCommand3() const {
    return m_stem ? m_stem->GetToolCommand3() : 0;
}

int CNoteChunk::GetToolCommand4() const {
    return m_stem ? m_stem->GetToolCommand4() : 0;
}

int CNoteChunk::GetToolCommand5() const {
    // Head kind 3 gives 16568 + 3 = 16571. Without the check a kind of -1 would give 16567, which
    // is a tremolo tool.
    return m_headKind >= 0 && m_headKind < kHeadKindCount ? kToolFirstHeadKind + m_headKind : 0;
}

// ---- Vertical events ----

bool CVerticalEventChunk::AcceptsTool(int filter, int tool, int options) const {
    // Where kFilterOptionAll opens a note or a chord, it closes an event to tools and pasting
    // alike.
    if (Has(options, kFilterOptionAll))
        return false;
    if (Has(filter, kFilterToolActs)) {
        const auto hasFreeSlot = [this] { return CountVoices(false) < kVoiceSlots; };
        if (tool == kToolRitenuto || tool == kToolAccelerando || tool == kToolDecelerando)
            return true;
        if (tool == kToolLyric) {
            // An event without a measure, or in one that is not a CMeasure, gives null here and
            // still takes the lyric tool; only grace events and ossia staves refuse it.
            const auto* measure =
                GetMeasure() != nullptr ? dynamic_cast<const CMeasure*>(&GetMeasure()->GetMeasureObject()) : nullptr;
            return !IsGrace() && (measure == nullptr || !measure->IsOssiaStaff());
        }
        // A quarter, 16403, lies below the grace range, so a grace event does not take it and the
        // answer falls to the paste bits; an eighth, 16404, needs a free voice slot in either kind
        // of event.
        if (IsGrace() ? ToolInRange(tool, kToolFirstGraceNote, kToolLastGraceNote)
                      : ToolInRange(tool, kToolFirstNote, kToolLastNote))
            return hasFreeSlot();
        if (ToolInRange(tool, kToolFirstRest, kToolLastRest))
            return !IsGrace() && hasFreeSlot();
    }
    return Has(filter, kFilterPaste | kFilterPasteReplace);
}

// ---- Signs at the start of bars ----

bool CClefChunk::MatchesFilter(int filter, int tool, int options) const {
    // Stands before the option test, so clefs of these two kinds are never picked, not even under
    // kFilterOptionAll.
    if (GetClefKind() == kPercussion || GetClefKind() == kTablature)
        return false;
    const bool clefTool = ToolInRange(tool, kToolFirstClef, kToolLastClef);
    return Has(options, kFilterOptionAll) || ActsOrMatchesOwnTools(filter, tool, clefTool, false);
}

bool CKeySignatureChunk::MatchesFilter(int filter, int tool, int options) const {
    const bool keyTool = ToolInRange(tool, kToolFirstKey, kToolLastKey);
    return Has(options, kFilterOptionAll) || ActsOrMatchesOwnTools(filter, tool, keyTool, true);
}

bool CTimeSignatureChunk::MatchesFilter(int filter, int tool, int options) const {
    // The custom tool, 16497, needs its own test: the key tools 16482 to 16496 lie between it and
    // the other time tools.
    const bool timeTool =
        ToolInRange(tool, kToolFirstTimeSignature, kToolLastTimeSignature) || tool == kToolCustomTimeSignature;
    return Has(options, kFilterOptionAll) || ActsOrMatchesOwnTools(filter, tool, timeTool, true);
}

// ---- Barlines and jumps ----

bool CBarlineChunk::MatchesFilter(int filter, int tool, int options) const {
    if (Has(options, kFilterOptionAll))
        return true;
    if (Has(filter, kFilterToolShows)) {
        // A barline is offered for deletion only between two systems; one with a missing neighbour
        // on either side is refused, and the answer is final.
        if (tool == 0 || ToolInRange(tool, kToolFirstBarline, kToolLastPlainBarline))
            return GetLeftSystem() != nullptr && GetRightSystem() != nullptr;
        if (tool == kToolEnding)
            return GetEndingNumbers() != 0;
        if (tool == kToolEndingEnd)
            return IsEndingEnd();
    }
    if (Has(filter, kFilterToolActs) && (ToolInRange(tool, kToolFirstBarline, kToolLastBarlineTool) ||
                                         ToolInRange(tool, kToolFirstBarlineExtra, kToolLastBarlineExtra)))
        return true;
    return Has(filter, kFilterPaste | kFilterPasteReplace | kFilterEverything) || AsksAnyWithoutTool(filter, tool);
}

bool CJumpChunk::MatchesFilter(int filter, int tool, int options) const {
    if (Has(options, kFilterOptionAll))
        return true;
    // The gap between the first two ranges, 16468 and 16469, holds the ending tools, which the
    // barline answers for. Insert with a jump tool has no rule here; the barline takes it.
    if (Has(filter, kFilterToolShows) && (tool == 0 || ToolInRange(tool, kToolFirstJump, kToolLastJump) ||
                                          ToolInRange(tool, kToolFirstJumpWord, kToolLastBarlineTool) ||
                                          ToolInRange(tool, kToolFirstBarlineExtra, kToolLastBarlineExtra)))
        return true;
    return AsksAnyWithoutTool(filter, tool);
}

// ---- Symbols at a place in the bar ----

bool CArpeggioChunk::MatchesFilter(int filter, int tool, int options) const {
    // Insert with its own tool has no rule here: the arpeggio tool acts on a note whose event has
    // no arpeggio yet.
    return Has(options, kFilterOptionAll) || MatchesOwnTools(filter, tool, tool == kToolCommand, true);
}

bool CTextChunk::MatchesFilter(int filter, int tool, int options) const {
    if (Has(options, kFilterOptionAll) || (Has(filter, kFilterToolActs) && tool == kToolCommand))
        return true;
    // Text does not use the shared rule: kFilterEverything and the question without a tool have no
    // say, so beyond its own tool and Delete only kFilterMarkings picks it.
    return (Has(filter, kFilterToolShows) && (tool == 0 || tool == kToolCommand)) || Has(filter, kFilterMarkings);
}

bool CGuitarChordChunk::MatchesFilter(int filter, int tool, int options) const {
    return Has(options, kFilterOptionAll) || ActsOrMatchesOwnTools(filter, tool, tool == kToolCommand, true);
}

bool CTempoMarkChunk::MatchesFilter(int filter, int tool, int options) const {
    // The range runs to this class's own kToolCommand, while CTempoSymbolChunk ends its range at
    // kToolLastTempoWord.
    const bool own = ToolInRange(tool, kToolFirstTempoWord, kToolCommand) || tool == kToolTempoExtra;
    return Has(options, kFilterOptionAll) || MatchesOwnTools(filter, tool, own, true);
}

bool CTempoSymbolChunk::MatchesFilter(int filter, int tool, int options) const {
    const bool own = ToolInRange(tool, kToolFirstTempoWord, kToolLastTempoWord) || tool == kToolTempoExtra;
    return Has(options, kFilterOptionAll) || MatchesOwnTools(filter, tool, own, true);
}

bool CBreathChunk::MatchesFilter(int filter, int tool, int options) const {
    return Has(options, kFilterOptionAll) || MatchesOwnTools(filter, tool, tool == kToolCommand, false);
}

bool CRehearsalChunk::MatchesFilter(int filter, int tool, int options) const {
    const bool own = ToolInRange(tool, kFirstToolCommand, kFirstToolCommand + 9);
    return Has(options, kFilterOptionAll) || MatchesOwnTools(filter, tool, own, false);
}

bool CExpressionChunk::MatchesFilter(int filter, int tool, int options) const {
    return Has(options, kFilterOptionAll) || ActsOrMatchesOwnTools(filter, tool, tool == kToolCommand, true);
}

bool CDynaSymbolChunk::MatchesFilter(int filter, int tool, int options) const {
    // Tool 0 is counted as an own tool, so Insert without a tool picks the mark by the next test,
    // not through the shared rule.
    const bool own = tool == 0 || ToolInRange(tool, kToolFirstDynamic, kToolLastDynamic) ||
                     IsOneOf(tool, {kToolDynamicExtra1, kToolDynamicExtra2, kToolDynamicExtra3});
    if (Has(options, kFilterOptionAll) || (Has(filter, kFilterToolActs | kFilterToolShows) && own))
        return true;
    // Passing false for ownTool loses nothing, as Delete with an own tool or none has been
    // answered above; only the mode bits are left.
    return MatchesOwnTools(filter, tool, false, true);
}

// A pedal mark answers as the other marks at a place in the bar: its own two tools.
bool CPedalChunk::MatchesFilter(int filter, int tool, int options) const {
    const bool own = tool == kPedalDownCommand || tool == kPedalUpCommand;
    return Has(options, kFilterOptionAll) || MatchesOwnTools(filter, tool, own, true);
}

}  // namespace corv
