// Random edits of the score, its parts (inserted, emptied and deleted), systems (split, scaled, appended to and
// deleted with their signatures), staves (inserted and deleted and cleared with their ossias, relinked, moved into
// another system, every measure shown), measures (merged, cleared, made repeat-last, their symbols deleted by kind
// and range, their geometry set and copied), measure symbols, rests, notes, vertical events and key and time
// signatures, the whole-score passes (velocities, scaling, empty systems, useless clefs, staff geometry, ossia
// staves), the staff passes over a selection and over every bar of a staff, the editor's selection deleted, and
// bars copied through the score clipboard and pasted at a barline or a
// note position in every mode, with undo and redo, on the small score of ScoreUndoFixture: undo must give back the
// saved bytes from before each edit, redo those from after it, and the grid must stay sound throughout. One sequence
// has a fixed seed; the second takes a new seed every run (printed; CORV_UNDO_SEED=<seed> replays it); a third adds
// dynamic marks and checks after every step that each staff keeps the dynamics a relink would give it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <span>
#include <tuple>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/COpGridValue.h"
#include "model/COpSwapMeasures.h"
#include "model/CPasteAssociations.h"
#include "model/CScoreClipboard.h"
#include "model/CScoreValueOperation.h"
#include "model/ClefLists.h"
#include "model/ScoreEdits.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CTupletChunkData.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

// Four tests share this seed. Each action draws from a generator passed by reference, so one Pick
// more or fewer in any action shifts the numbers that later draws from that generator receive, and
// a fixed run then goes through other edits than before.
constexpr std::uint32_t kFixedSeed = 20261213;
// The minimum counts in the tests are fractions of this number: with 2500 steps a run must show
// more than 625 edits, 250 undos and 125 redos, and more than 250 steps with a governing mark or a
// clef change. Changing it moves those limits along with it.
constexpr int kSteps = 2500;
// How often the edits that fill bars are listed among the others.
constexpr int kContentCopies = 3;

// Draws evenly from 0 to count - 1, both ends included. The count must be at least 1, because the
// distribution requires its lower bound not to exceed its upper one; callers therefore test a list
// for emptiness before they pick from it. The standard leaves the distribution's method open, so
// another standard library may turn the same seed into other numbers.
int Pick(std::mt19937& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

// Takes whichever part stands at index 0 at this moment. The actions that insert and delete parts
// can put another one there, so the result is looked up again for each use and not kept from one
// step to the next. The cast is to a reference: a front part of another type would throw
// std::bad_cast and not pass unnoticed as null.
CPart& ThePart(CScore& score) {
    return dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
}

// The grid of systems and staves that nearly all actions draw their targets from. Like ThePart it
// follows the part in front, so edits to a second or third part come about through the whole-score
// passes or after that part has moved to the front.
CSystemManager& Manager(CScore& score) {
    return *ThePart(score).GetSystemManager();
}

// Draws a system first and then one of its two ends with equal chance. The part must have at least
// one system, since Pick cannot draw from none.
CBarlineChunk* AnyBarline(std::mt19937& random, CScore& score) {
    CSystem* system = Manager(score).GetSystem(Pick(random, Manager(score).GetSystemCount()));
    return Pick(random, 2) == 0 ? system->GetStartBarline() : system->GetEndBarline();
}

// A jump of a random barline, or null when that barline has none.
CJumpChunk* AnyJump(std::mt19937& random, CScore& score) {
    // The barline is drawn once and then asked for its jumps, so a barline without jumps gives
    // null even when others have some. The jump actions answer false in that case.
    const CBarlineChunk* barline = AnyBarline(random, score);
    return barline->GetJumps().empty() ? nullptr
                                       : barline->GetJump(Pick(random, static_cast<int>(barline->GetJumps().size())));
}

CSystem* AnySystem(std::mt19937& random, CScore& score) {
    // The range is the number of systems as the last edit left it, so an inserted or deleted
    // system counts from the next draw on.
    return Manager(score).GetSystem(Pick(random, Manager(score).GetSystemCount()));
}

CStaff* AnyStaff(std::mt19937& random, CScore& score) {
    return Manager(score).GetStaff(Pick(random, Manager(score).GetStaffCount()));
}

CMeasure* AnyMeasure(std::mt19937& random, CScore& score) {
    // The slot is drawn from the number of staves, which relies on the grid rule that a system has
    // a measure at each staff index. The callers use the result without a null test, so a hole in
    // the grid would show as a crash here.
    return AnySystem(random, score)->GetMeasure(Pick(random, Manager(score).GetStaffCount()));
}

// A symbol of a random measure, or null when that measure holds none.
CMeasureChunk* AnyChunk(std::mt19937& random, CScore& score) {
    // One measure is drawn and not searched for: in a score with many empty bars this often gives
    // null, and the action that asked then answers false. The emptiness test also keeps Pick from
    // being called with zero.
    CMeasure* measure = AnyMeasure(random, score);
    const auto chunks = measure->GetChunks();
    return chunks.empty() ? nullptr : chunks[static_cast<std::size_t>(Pick(random, static_cast<int>(chunks.size())))];
}

// The program's one clipboard, kept from one edit to the next as the application keeps it.
CScoreClipboard& TheClipboard() {
    // Created at the first call and alive until the program ends, so it outlasts the fixture of a
    // single test. When a copy takes nothing, the bars of an earlier copy are still there for the
    // paste that follows.
    static CScoreClipboard clipboard;
    return clipboard;
}

// Copies a run of bars of one staff, or now and then of every staff, as the editor's Copy does.
void CopySomeBars(std::mt19937& random, CScore& score, CScoreClipboard& clipboard) {
    CSystemManager& manager = Manager(score);
    const int first = Pick(random, manager.GetSystemCount());
    // The run is one to three bars long and is cut at the last system. With four systems, a start
    // at 3 and a draw of 2, the sum 5 is cut to 3 and a single bar is copied.
    const int last = std::min(manager.GetSystemCount() - 1, first + Pick(random, 3));
    const bool everyStaff = Pick(random, 3) == 0;
    // Drawn even when every staff is to be copied, so both cases use the same count of random
    // numbers.
    const int staff = Pick(random, manager.GetStaffCount());
    // The chosen measures are kept in a list, so that exactly those marked for the copy are
    // unmarked after it, without a walk through the whole grid.
    std::vector<CMeasure*> selected;
    for (int system = first; system <= last; ++system) {
        for (int index = 0; index < manager.GetStaffCount(); ++index) {
            if (everyStaff || index == staff)
                selected.push_back(manager.GetStaff(index)->GetMeasure(system));
        }
    }
    for (CMeasure* measure : selected)
        measure->SelectMeasure();
    // Copying works on one part. The bars marked here come from the part in front, and if the
    // count of marked parts is anything but one, the clipboard is left as it was.
    if (CScoreClipboard::CountMarkedParts(score) == 1)
        clipboard.CopySelection(ThePart(score), true, true);
    // Unmarking comes after the copy, which reads the marks, and before the paste of the calling
    // action, which must not meet bars that are still selected.
    for (CMeasure* measure : selected)
        measure->DeselectMeasure();
}

// A vertical event of a random measure, or null when that measure holds none.
CVerticalEventChunk* AnyEvent(std::mt19937& random, CScore& score) {
    // Filters the symbols of one random measure by type, so the draw is even among its time
    // columns whatever else the bar holds. Derived event types pass the cast as well.
    std::vector<CVerticalEventChunk*> events;
    for (CMeasureChunk* chunk : AnyMeasure(random, score)->GetChunks()) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            events.push_back(event);
    }
    return events.empty() ? nullptr : events[static_cast<std::size_t>(Pick(random, static_cast<int>(events.size())))];
}

// A rest of a random event, or null.
CRestChunk* AnyRest(std::mt19937& random, CScore& score) {
    // Draws an event and then one of its voice slots. The result is null when the bar has no
    // event, when the slot is empty, since a dynamic_cast of null gives null, and when the slot
    // holds something other than a rest. Rest actions therefore test it before use.
    CVerticalEventChunk* event = AnyEvent(random, score);
    return event ? dynamic_cast<CRestChunk*>(event->GetVoiceChunk(Pick(random, CVerticalEventChunk::kVoiceSlots)))
                 : nullptr;
}

// Gives multiples of 0x1000 from 0 to 0x8000. Callers use it for single positions and also for the
// length of a range, where 0 leaves a range whose two ends are the same.
std::int32_t AnyPosition(std::mt19937& random) {
    // Few distinct positions, so that moves often land on a position another symbol already has.
    return 0x1000 * Pick(random, 9);
}

// Selects some voices of a random staff's events, runs the staff pass and clears the selection again: what
// stays selected is not part of the saved score.
bool WithSelectedVoices(std::mt19937& random, CScore& score, const std::function<bool(CStaff&)>& pass) {
    // The staff whose voices get selected is the one handed to the pass, so a pass that works on a
    // staff meets the selection. The selection may also turn out empty, which tests that a pass
    // with nothing to do reports it properly.
    CStaff& staff = *AnyStaff(random, score);
    for (const CMeasure* measure : staff.GetMeasures()) {
        // A staff may list a null measure, for which an empty span is walked. Both branches need
        // the same type for the conditional, hence the spelled-out span.
        for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            // The event test sits in the loop condition, so symbols that are not time columns run
            // through no slots.
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                if (CDurationChunk* voice = event->GetVoiceChunk(slot); voice && Pick(random, 2) == 0)
                    voice->Select();
            }
        }
    }
    // The result is held back until the selection is cleared. Returning the call directly would
    // leave voices marked, and later passes over a selection would then work on more than they
    // chose.
    const bool done = pass(staff);
    // The clearing walks the whole grid of the front part, looked up again after the pass, and not
    // just the staff chosen above. This also covers symbols that the pass itself selected. A time
    // signature belongs to its system and would not be reached here, but no user of this helper
    // selects one.
    for (CSystem* system : Manager(score).GetSystems()) {
        for (CMeasure* measure : system->GetMeasures())
            if (measure)
                measure->DeselectAll();
    }
    return done;
}

// A bar without a time column when there is one, else any bar.
CMeasure* AnyBarToFill(std::mt19937& random, CScore& score) {
    // Gathers the bars without time columns from the whole grid. When some exist, three draws in
    // four take one of them; the fourth takes any bar, so that notes and rests are also added
    // beside existing columns and into slots already filled.
    std::vector<CMeasure*> empty;
    for (CSystem* system : Manager(score).GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            if (measure && measure->CountVerticalEvents() == 0)
                empty.push_back(measure);
        }
    }
    return empty.empty() || Pick(random, 4) == 0
               ? AnyMeasure(random, score)
               : empty[static_cast<std::size_t>(Pick(random, static_cast<int>(empty.size())))];
}

// Duration bits of a half, a quarter or an eighth.
std::uint32_t AnyShortValue(std::mt19937& random) {
    // Shifts 0x100 right by 0, 1 or 2: 0x100 is a half, 0x80 a quarter and 0x40 an eighth. The
    // actions that write 0x80 or 0x40 directly use the same bits.
    return 0x100u >> Pick(random, 3);
}

// Each entry is a name and a function that gets the generator, the recorder and the score. The
// function makes its changes through the recorder and answers whether it made an edit; false
// stands for no target found or a command that refused.
std::vector<TUndoAction> ContentActions() {
    using R = std::mt19937;
    using Rec = COperationRecorder;
    return {
        {"rests added to a bar",
         [](R& r, Rec& rec, CScore& s) {
             // A column of rests in one or two voices at a beat; a filled slot refuses its rest.
             CMeasure* measure = AnyBarToFill(r, s);
             // The beat is a fraction of the bar: 0, 0.25, 0.5 or 0.75. It is drawn once, outside
             // the loop, so that both rests land in the same column.
             const double fraction = 0.25 * Pick(r, 4);
             const int first = Pick(r, CVerticalEventChunk::kVoiceSlots);
             bool any = false;
             for (int i = 0, n = 1 + Pick(r, 2); i < n; ++i) {
                 // The voices wrap around: a start at voice 3 with two rests uses voices 3 and 0.
                 // With at most two rests and four slots, one column never gets the same voice
                 // twice from this loop.
                 const int voice = (first + i) % CVerticalEventChunk::kVoiceSlots;
                 // The call stands left of the or, so it runs even after an earlier rest went in.
                 // With the operands exchanged, the second rest would never be tried after a first
                 // success.
                 any = measure->AddRestAtFraction(&rec, fraction, AnyShortValue(r), voice) != nullptr || any;
             }
             return any;
         }},
        {"chord added to a bar",
         [](R& r, Rec& rec, CScore& s) {
             // Up to three heads of one value in one voice at a beat; a bar without a clef in force takes one at
             // its start first, which keeps what the staff holds.
             CMeasure* measure = AnyBarToFill(r, s);
             // Remembers a clef that was recorded before the notes. If no note goes in afterwards,
             // the action must still answer true, because the score has already changed.
             bool clefAdded = false;
             if (!measure->GetClefAt(0)) {
                 const std::int32_t kinds[] = {CClefChunk::kTreble, CClefChunk::kBass, CClefChunk::kAlto};
                 // Without a clef there is nothing to spell the heads with, so a refused clef ends
                 // the action before any note is tried. At this point nothing else has been
                 // changed.
                 if (!measure->SetStartClefKindWithUndo(&rec, kinds[Pick(r, 3)]))
                     return false;
                 clefAdded = true;
             }
             // Beat, value and voice are drawn once for all heads, which makes them one chord.
             // Pitches are drawn for each head and run from 48 to 77; raw velocities run from 30
             // to 110 in steps of 10.
             const double fraction = 0.25 * Pick(r, 4);
             const std::uint32_t bits = AnyShortValue(r);
             const int voice = Pick(r, CVerticalEventChunk::kVoiceSlots);
             bool any = false;
             for (int i = 0, n = 1 + Pick(r, 3); i < n; ++i) {
                 CNoteChunk* note = measure->AddNoteAtFraction(&rec, 48 + Pick(r, 30), fraction, bits, voice);
                 // A head counts when both the note and its velocity were accepted. The bracket is
                 // left of the or for the same reason as with the rests: each head is tried
                 // whatever became of the ones before.
                 any = (note && note->SetRawVelocityWithUndo(&rec, 30 + 10 * Pick(r, 9))) || any;
             }
             return any || clefAdded;
         }},
    };
}

// Declared ahead because ScoreActions, which joins the two lists, stands before the long
// definition.
std::vector<TUndoAction> EditActions();

// Many edits empty bars (cleared, deleted, whole staves converted) and one empty bar stays empty for every edit
// that works on columns, voices and notes: the edits that fill bars again come as often as those that empty
// them, so that the later steps still find content to work on.
std::vector<TUndoAction> ScoreActions() {
    // Joins the lists by weight. The two content entries go in three times, giving six entries,
    // while each entry of EditActions goes in once. An edit becomes more frequent by being listed
    // again, without any change to how steps are drawn.
    std::vector<TUndoAction> actions;
    for (int copy = 0; copy < kContentCopies; ++copy) {
        const std::vector<TUndoAction> content = ContentActions();
        actions.insert(actions.end(), content.begin(), content.end());
    }
    const std::vector<TUndoAction> edits = EditActions();
    actions.insert(actions.end(), edits.begin(), edits.end());
    return actions;
}

// The entries look up their targets when they run and keep no pointer for a later step, since
// undo, redo or another edit may have replaced the object by then. Values come from small sets on
// purpose: a command then also meets the value that is already there. To add an edit, add an entry
// that makes its changes through the recorder and clears any selection it made.
std::vector<TUndoAction> EditActions() {
    using R = std::mt19937;
    using Rec = COperationRecorder;
    return {
        {"title and composer",
         [](R& r, Rec& rec, CScore& s) {
             return s.SetTitleComposerWithUndo(&rec, "T" + std::to_string(Pick(r, 5)),
                                               "C" + std::to_string(Pick(r, 5)));
         }},
        {"first-edit flag", [](R& r, Rec& rec, CScore& s) { return s.SetParamWithUndo(&rec, 0, Pick(r, 2) == 1); }},
        {"default tempo",
         [](R& r, Rec& rec, CScore& s) {
             return s.SetDefaultTempoWithUndo(&rec, {3 + Pick(r, 3), Pick(r, 2) == 1, 60 + 10 * Pick(r, 10)});
         }},
        {"drum track",
         [](R& r, Rec& rec, CScore& s) {
             // The track is built in a local list and handed over with the part it belongs to. One
             // time in three no part is named; otherwise any part of the score may be taken, not
             // just the one in front.
             CDrumTrackList list;
             list.Clear();
             list.InsertFrom(Pick(r, 2) == 0 ? "Rock" : "Waltz", Pick(r, 4));
             IScorePart* part = Pick(r, 3) == 0 ? nullptr : s.GetPart(Pick(r, s.GetPartCount()));
             return SetDrumTrackWithUndo(s, &rec, list, part);
         }},
        {"text styles",
         [](R& r, Rec& rec, CScore& s) {
             // The styles are changed in a local and set as one value, so a single undo step
             // covers the whole list.
             CETextStyleMgr styles = s.GetTextStyles();
             // Removal takes the last style and stops at the fixed ones, so the indexes of the
             // remaining styles do not shift. The size is tested before the draw, so a list of
             // just the fixed styles goes on to the other two branches.
             if (styles.GetSize() > CETextStyleMgr::kFixedStyleCount && Pick(r, 2) == 0)
                 styles.RemoveAt(styles.GetSize() - 1);
             else if (Pick(r, 2) == 0)
                 styles.AddRecognitionStyle(20 + Pick(r, 20), Pick(r, 2) == 1);
             else if (styles.GetSize() > 0)
                 styles.GetAt(Pick(r, styles.GetSize())).lfHeight = -10 - Pick(r, 30);
             return SetTextStylesWithUndo(s, &rec, styles);
         }},
        {"score voices",
         [](R& r, Rec& rec, CScore& s) {
             CInstrumentTemplateTable table = s.GetInstrumentTemplates();
             // An empty table has no row to rename and would give Pick a count of zero, so a
             // template is added in that case; otherwise one is added one time in three.
             if (table.GetCount() == 0 || Pick(r, 3) == 0)
                 table.AddTemplate();
             else
                 table.SetName(Pick(r, table.GetCount()), "V" + std::to_string(Pick(r, 5)));
             return SetInstrumentTemplatesWithUndo(s, &rec, table);
         }},
        {"part name",
         [](R& r, Rec& rec, CScore& s) { return ThePart(s).SetNameWithUndo(&rec, "P" + std::to_string(Pick(r, 4))); }},
        {"part parameter",
         [](R& r, Rec& rec, CScore& s) { return ThePart(s).SetParamWithUndo(&rec, Pick(r, 4), Pick(r, 3) * 100); }},
        {"system width dragged",
         [](R& r, Rec& rec, CScore& s) {
             // Several resizes in one edit fold into one operation.
             CSystem* system = AnySystem(r, s);
             bool done = true;
             // One to four resizes, to widths between 1000 and 2750. Each call stands left of the
             // and, so later resizes are made even after a refused one, while the result still
             // says whether all of them were accepted.
             for (int i = 0, n = 1 + Pick(r, 4); i < n; ++i)
                 done = system->SetWidthWithUndo(&rec, 1000 + 250 * Pick(r, 8)) && done;
             return done;
         }},
        {"spacing parameter",
         [](R& r, Rec& rec, CScore& s) {
             return AnySystem(r, s)->SetSpacingParamWithUndo(&rec, Pick(r, 6), Pick(r, 4) * 50);
         }},
        {"multi-measure rest",
         [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->SetMultiRestWithUndo(&rec, Pick(r, 4)); }},
        {"staff name",
         [](R& r, Rec& rec, CScore& s) {
             return AnyStaff(r, s)->SetNameAndAbbreviationWithUndo(&rec, "S" + std::to_string(Pick(r, 3)),
                                                                   "s" + std::to_string(Pick(r, 3)));
         }},
        {"staff template",
         [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->SetTemplateWithUndo(&rec, Pick(r, 3)); }},
        {"staff bracketing",
         [](R& r, Rec& rec, CScore& s) {
             return AnyStaff(r, s)->SetBracketingWithUndo(&rec, static_cast<std::uint32_t>(Pick(r, 8)));
         }},
        {"measure parameter",
         [](R& r, Rec& rec, CScore& s) {
             return AnyMeasure(r, s)->SetParamWithUndo(&rec, Pick(r, CMeasure::kParamCount), 600 + Pick(r, 4));
         }},
        {"measure shown",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->SetShownWithUndo(&rec, Pick(r, 2) == 1); }},
        {"repeat last measure",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->SetRepeatLastWithUndo(&rec, Pick(r, 2) == 1); }},
        {"symbol hidden",
         [](R& r, Rec& rec, CScore& s) {
             CMeasureChunk* chunk = AnyChunk(r, s);
             return chunk && chunk->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"symbol dragged",
         [](R& r, Rec& rec, CScore& s) {
             CMeasureChunk* chunk = AnyChunk(r, s);
             if (!chunk)
                 return false;
             bool done = true;
             // Up to three moves in one edit, as in a drag with the mouse: undo must bring back
             // the place before the first move, not the one before the last.
             for (int i = 0, n = 1 + Pick(r, 3); i < n; ++i)
                 done = chunk->SetPositionWithUndo(&rec, AnyPosition(r)) && done;
             return done;
         }},
        {"symbol deleted",
         [](R& r, Rec& rec, CScore& s) {
             // Hidden first half of the time: the deletion records the un-hiding before itself.
             CMeasureChunk* chunk = AnyChunk(r, s);
             if (!chunk)
                 return false;
             // When the hiding is chosen but refused, the action ends there, so the deletion is
             // never tested on a symbol in a state other than the one intended.
             if (Pick(r, 2) == 1 && !chunk->SetHiddenWithUndo(&rec, true))
                 return false;
             return chunk->Delete(&rec);
         }},
        {"barline parameter",
         [](R& r, Rec& rec, CScore& s) {
             const int index = Pick(r, CBarlineChunk::kParamCount);
             // One value per parameter, each from its own range: 1 to 8, 0 or 1, 0 to 2, and 2 to
             // 4. All four are drawn and one is used, so the count of draws does not depend on the
             // index. The table has four entries, so a larger kParamCount needs a longer table.
             const std::int32_t values[] = {1 + Pick(r, 8), Pick(r, 2), Pick(r, 3), 2 + Pick(r, 3)};
             return AnyBarline(r, s)->SetParamWithUndo(&rec, index, values[index]);
         }},
        {"ending numbers",
         [](R& r, Rec& rec, CScore& s) {
             return AnyBarline(r, s)->SetAltRepeatNumWithUndo(&rec, static_cast<std::uint32_t>(Pick(r, 4)));
         }},
        {"ending end",
         [](R& r, Rec& rec, CScore& s) { return AnyBarline(r, s)->SetAltRepeatEndWithUndo(&rec, Pick(r, 2) == 1); }},
        {"jump inserted",
         [](R& r, Rec& rec, CScore& s) {
             return AnyBarline(r, s)->InsertJumpWithUndo(&rec, 1 + Pick(r, 12)) != nullptr;
         }},
        {"jump hidden",
         [](R& r, Rec& rec, CScore& s) {
             CJumpChunk* jump = AnyJump(r, s);
             return jump && jump->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"jump dragged",
         [](R& r, Rec& rec, CScore& s) {
             CJumpChunk* jump = AnyJump(r, s);
             if (!jump)
                 return false;
             bool done = true;
             // Both coordinates are drawn anew for each move, from four values apiece, so some
             // moves leave one of them, or both, unchanged.
             for (int i = 0, n = 1 + Pick(r, 3); i < n; ++i)
                 done = jump->SetPositionWithUndo(&rec, 0x8800E00 + 0x100 * static_cast<std::uint32_t>(Pick(r, 4)),
                                                  100 * Pick(r, 4)) &&
                        done;
             return done;
         }},
        {"jump deleted",
         [](R& r, Rec& rec, CScore& s) {
             CJumpChunk* jump = AnyJump(r, s);
             return jump && jump->Delete(&rec);
         }},
        {"system inserted",
         [](R& r, Rec& rec, CScore& s) {
             // The index may equal the number of systems, which places the new one after the last.
             // With three systems the draw covers 0 to 3.
             return Manager(s).InsertSystemWithUndo(&rec, Pick(r, Manager(s).GetSystemCount() + 1), Pick(r, 2) == 1) !=
                    nullptr;
         }},
        {"system deleted", [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->DeleteWithUndo(&rec); }},
        {"system split",
         [](R& r, Rec& rec, CScore& s) {
             // Anywhere from before the content to past it, the edges included.
             CSystem* system = AnySystem(r, s);
             // The split point runs from one eighth before the start to one eighth past the end.
             // For a width of 2000 the draws 0, 1, 9 and 10 give -250, 0, 2000 and 2250. The
             // multiplication comes before the division, so integer rounding happens once, at the
             // end.
             return system->SplitAtWithUndo(system->GetScaledWidth() * (Pick(r, 11) - 1) / 8, &rec) != nullptr;
         }},
        {"measures merged",
         [](R& r, Rec& rec, CScore& s) {
             CSystem* system = AnySystem(r, s);
             CSystem* next = system->GetNext();
             const int slot = Pick(r, Manager(s).GetStaffCount());
             // Merges the bars of one staff in two neighbouring systems, so the same slot is used
             // on both sides. The last system has no neighbour, and the test for it comes before
             // anything is read from there.
             return next && system->GetMeasure(slot)->MergeWithUndo(*next->GetMeasure(slot), &rec, Pick(r, 2) == 1);
         }},
        {"staff inserted",
         [](R& r, Rec& rec, CScore& s) {
             CStaff* below = Pick(r, 2) == 1 ? AnyStaff(r, s) : nullptr;
             // The index runs from -1 to the number of staves, one step beyond the existing
             // indexes at both ends. With two staves that is -1, 0, 1 or 2.
             return ThePart(s).InsertStaffWithUndo(&rec, Pick(r, Manager(s).GetStaffCount() + 2) - 1, Pick(r, 3),
                                                   below) != nullptr;
         }},
        {"staff deleted", [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->DeleteWithUndo(&rec); }},
        {"staff cleared", [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->ClearWithUndo(&rec); }},
        {"staves relinked",
         [](R& r, Rec& rec, CScore& s) {
             // An ascending choice of as many main staves as the system shows measures on.
             CSystem* system = AnySystem(r, s);
             const int mains = Manager(s).GetNonOssiaStaffCount();
             std::vector<int> order;
             for (int staff = 0; staff < mains; ++staff)
                 order.push_back(staff);
             // Shuffling, cutting and sorting gives a random choice in ascending order with no
             // staff twice. With three main staves and two shown measures, an order of 2, 0, 1 is
             // cut to 2, 0 and sorted to 0, 2.
             std::shuffle(order.begin(), order.end(), r);
             // The minimum keeps the list from growing: a resize beyond the number of main staves
             // would fill up with zeros and name staff 0 more than once.
             order.resize(static_cast<std::size_t>(std::min(mains, system->CountShownMainMeasures())));
             std::sort(order.begin(), order.end());
             return system->RelinkStavesWithUndo(order, &rec, Pick(r, 2) == 1 ? CSystem::kRelinkOnward : 0);
         }},
        {"staves moved into a system",
         [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->MoveStavesIntoWithUndo(*AnySystem(r, s), &rec); }},
        {"repeat-last measure",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->MakeRepeatLastWithUndo(&rec); }},
        {"measure content cleared",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->ClearContentWithUndo(&rec, Pick(r, 2) == 1); }},
        {"rest hidden",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             return rest && rest->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"rest parameter",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             const int index = Pick(r, 5);
             // Each of the five parameters has its own range: 0 to 2, 1 to 4, 3 to 6, -1 to 1, and
             // 40 to 42. The index is drawn from the same five, and a new parameter needs an entry
             // here and a larger draw above.
             const std::int32_t values[] = {Pick(r, 3), 1 + Pick(r, 4), 3 + Pick(r, 4), Pick(r, 3) - 1,
                                            40 + Pick(r, 3)};
             return rest && rest->SetParamWithUndo(&rec, index, values[index]);
         }},
        {"rest permanent voice",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             // The draw gives -1 as well as the slot numbers 0 to 3, so the value outside the four
             // slots is tried too.
             return rest && rest->SetPermanentVoiceWithUndo(&rec, Pick(r, 5) - 1);
         }},
        {"rest to another voice",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             return rest && rest->SetVoiceWithUndo(&rec, Pick(r, CVerticalEventChunk::kVoiceSlots));
         }},
        {"rest dragged",
         [](R& r, Rec& rec, CScore& s) {
             // Several moves in one edit fold into one operation.
             CRestChunk* rest = AnyRest(r, s);
             if (!rest)
                 return false;
             bool done = true;
             // The pitches lie within two steps of the default on either side, so a drag may well
             // end where it began or pass through the default.
             for (int i = 0, n = 1 + Pick(r, 3); i < n; ++i)
                 done = rest->SetBasePitchWithUndo(&rec, CRestChunk::kDefaultPosition + Pick(r, 5) - 2) && done;
             return done;
         }},
        {"rest deleted",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             return rest && rest->DeleteWithUndo(&rec);
         }},
        {"rest inserted",
         [](R& r, Rec& rec, CScore& s) {
             // A filled slot refuses the rest, and the edit with it.
             CVerticalEventChunk* event = AnyEvent(r, s);
             return event && event->InsertDurationChunkWithUndo(&rec, kRestKind, Pick(r, 5) - 1, 3 + Pick(r, 3));
         }},
        {"rest to another event",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             // Rest and destination are drawn independently, so the destination may be the event
             // the rest is already in. It is also drawn when no rest was found, which keeps the
             // count of draws from depending on that test alone.
             CVerticalEventChunk* event = AnyEvent(r, s);
             return rest && event && rest->MoveToVerticalEventWithUndo(&rec, *event, Pick(r, 5) - 1);
         }},
        {"rest dots",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             // The dot count runs from -2 to 6, so the command also gets negative counts.
             return rest && rest->SetDotsWithUndo(&rec, Pick(r, 9) - 2, Pick(r, 2) == 1);
         }},
        {"rest note value",
         [](R& r, Rec& rec, CScore& s) {
             // Codes 0 and 10 are refused.
             CRestChunk* rest = AnyRest(r, s);
             return rest && rest->SetDurationCodeWithUndo(&rec, Pick(r, 11));
         }},
        {"rest fermata and order key",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             if (!rest)
                 return false;
             // The values are made of two parts, a multiple of 0x100 and a small number. For the
             // fermata they run from -1, when both draws are 0, up to 0x201; for the other call
             // from 0 to 0x204.
             return Pick(r, 2) == 0 ? rest->SetFermataWithUndo(&rec, 0x100 * Pick(r, 3) + Pick(r, 3) - 1)
                                    : rest->SetParam1WithUndo(&rec, 0x100 * Pick(r, 3) + Pick(r, 5));
         }},
        {"rest permanent voice cleared",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             return rest && rest->ClearPermanentVoiceWithUndo(&rec);
         }},
        {"rest to a free slot of another event",
         [](R& r, Rec& rec, CScore& s) {
             CRestChunk* rest = AnyRest(r, s);
             CVerticalEventChunk* event = AnyEvent(r, s);
             return rest && event && rest->ChangeVerticalEventWithUndo(&rec, *event);
         }},
        {"event dragged",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyEvent(r, s);
             // The steps are half those of AnyPosition and run from 0x800 to 0x7800. A column
             // moved here can therefore stand between the positions used elsewhere or exactly on
             // one, but never at the start of the bar.
             return event && event->SetPositionWithUndo(&rec, 0x800 * (1 + Pick(r, 15)));
         }},
        {"lyric text",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyEvent(r, s);
             return event && event->SetLyricTextWithUndo(&rec, Pick(r, 3), "t" + std::to_string(Pick(r, 3)),
                                                         Pick(r, 2) == 0 ? CLyricItem::kHyphen : CLyricItem::kWordEnd);
         }},
        {"grace event",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyEvent(r, s);
             return event && event->SetGraceWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"lyric",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyEvent(r, s);
             CLyricItem item;
             item.InitFromText(Pick(r, 3) == 0 ? "" : "ly" + std::to_string(Pick(r, 3)), CLyricItem::kWordEnd, 0);
             return event && event->SetLyricWithUndo(&rec, Pick(r, 4), item);
         }},
        {"voices reordered",
         [](R& r, Rec& rec, CScore& s) {
             CVerticalEventChunk* event = AnyEvent(r, s);
             // The order must name each slot once. Shuffling a list that starts as 0, 1, 2, 3
             // keeps it so; with more slots the list would need more starting values, since
             // unlisted array elements are zero.
             std::array<int, CVerticalEventChunk::kVoiceSlots> order{0, 1, 2, 3};
             std::shuffle(order.begin(), order.end(), r);
             return event && event->ReorderVoicesWithUndo(&rec, order);
         }},
        {"key signature changed",
         [](R& r, Rec& rec, CScore& s) {
             CKeySignatureChunk* key = AnyMeasure(r, s)->GetKeySignature();
             return key &&
                    key->SetKeyWithUndo(&rec, static_cast<std::uint8_t>(Pick(r, 8)),
                                        Pick(r, 2) == 1 ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats,
                                        Pick(r, 2) == 1);
         }},
        {"key signature inserted",
         [](R& r, Rec& rec, CScore& s) {
             // The new symbol's id is requested from the recorder, as with the inserted time
             // signatures and clefs.
             return InsertKeySignature(&rec, rec.NewObjectId(), *AnyMeasure(r, s)) != nullptr;
         }},
        {"key signature deleted",
         [](R& r, Rec& rec, CScore& s) {
             CKeySignatureChunk* key = AnyMeasure(r, s)->GetKeySignature();
             return key && key->DeleteWithUndo(&rec);
         }},
        {"key signature pasted",
         [](R& r, Rec& rec, CScore& s) {
             const CKeySignatureChunk* key = AnyMeasure(r, s)->GetKeySignature();
             // Associations belong to one paste, so each pasting action starts with an empty set.
             // Source and destination are drawn separately and may be the same bar.
             CPasteAssociations associations;
             return key && key->Paste(*AnyMeasure(r, s), &rec, associations) != nullptr;
         }},
        {"measure pasted",
         [](R& r, Rec& rec, CScore& s) {
             CPasteAssociations associations;
             const CMeasure* source = AnyMeasure(r, s);
             return source->PasteFrom(*AnyMeasure(r, s), &rec, associations, 0x2000 * Pick(r, 5));
         }},
        {"staff pasted",
         [](R& r, Rec& rec, CScore& s) {
             CPasteAssociations associations;
             const CStaff* source = AnyStaff(r, s);
             // From the first or the second system: the part grows by a system at most.
             return source->PasteInto(*AnyStaff(r, s), &rec, associations, Pick(r, 2), 0, Pick(r, 4) == 0);
         }},
        {"time signature changed",
         [](R& r, Rec& rec, CScore& s) {
             CTimeSignatureChunk* time = AnySystem(r, s)->GetTimeSignature();
             return time && time->SetSignatureWithUndo(&rec, 2 + Pick(r, 5), Pick(r, 3) * 4, Pick(r, 2) == 1);
         }},
        {"time signature inserted",
         [](R& r, Rec& rec, CScore& s) {
             return InsertTimeSignature(&rec, rec.NewObjectId(), *AnySystem(r, s)) != nullptr;
         }},
        {"time signature pasted",
         [](R& r, Rec& rec, CScore& s) {
             const CTimeSignatureChunk* time = AnySystem(r, s)->GetTimeSignature();
             CPasteAssociations associations;
             return time && time->Paste(*AnySystem(r, s), &rec, associations) != nullptr;
         }},
        {"time signature deleted",
         [](R& r, Rec& rec, CScore& s) {
             CTimeSignatureChunk* time = AnySystem(r, s)->GetTimeSignature();
             return time && time->DeleteWithUndo(&rec);
         }},
        {"symbol to another measure",
         [](R& r, Rec& rec, CScore& s) {
             CMeasureChunk* chunk = AnyChunk(r, s);
             // The destination is drawn whether or not there is a symbol to move, and it may be
             // the measure the symbol is already in.
             CMeasure* destination = AnyMeasure(r, s);
             return chunk && chunk->ChangeMeasureWithUndo(&rec, *destination);
         }},
        {"measures swapped",
         [](R& r, Rec& rec, CScore& s) {
             // Key signatures govern runs of one staff: the swap is only for measures outside every run.
             CStaff* staffA = AnyStaff(r, s);
             CStaff* staffB = AnyStaff(r, s);
             CSystem* systemA = AnySystem(r, s);
             CSystem* systemB = AnySystem(r, s);
             // Both cells are looked up through a staff index and a system. The two draws may name
             // the same cell, in which case a measure is to be swapped with itself.
             const CMeasure* a = systemA->GetMeasure(staffA->GetIndex());
             const CMeasure* b = systemB->GetMeasure(staffB->GetIndex());
             if (!a || !b || a->GetKeySignature() || b->GetKeySignature())
                 return false;
             // The operation is given directly to the recorder, without a command around it that
             // would check the key signatures, so the test above has to do that. It names the
             // cells by staff and system, since the measures themselves change cells with the
             // swap.
             return rec.Do(std::make_unique<COpSwapMeasures>(staffA, systemA, staffB, systemB));
         }},
        {"measure image rectangle",
         [](R& r, Rec& rec, CScore& s) {
             SourceImageRect rect;
             // The page is -1, 0 or 1. The right edge is always 100 more than the left, so the
             // rectangle never has its edges reversed.
             rect.page = static_cast<std::int16_t>(Pick(r, 3) - 1);
             rect.left = 10 * Pick(r, 4);
             rect.right = rect.left + 100;
             return rec.Do(std::make_unique<COpMeasureRecogRect>(AnyMeasure(r, s), rect));
         }},
        {"staff drum set",
         [](R& r, Rec& rec, CScore& s) {
             CStaff* staff = AnyStaff(r, s);
             TDrumKeyMaps maps = staff->GetDrumKeyMaps();
             // One entry of a local set of maps is changed, to a value from 0 to 127, and the set
             // is then handed over whole. The other entries stay as the staff had them.
             maps[static_cast<std::size_t>(Pick(r, static_cast<int>(maps.size())))] =
                 static_cast<std::uint8_t>(Pick(r, 128));
             return staff->SetDrumSetWithUndo(&rec, maps);
         }},
        {"nested edits",
         [](R& r, Rec& rec, CScore& s) {
             // Inner transactions of the commands a command calls land in the one outer edit.
             rec.Begin(44040);
             const bool first = AnyMeasure(r, s)->SetShownWithUndo(&rec, Pick(r, 2) == 1);
             CMeasureChunk* chunk = AnyChunk(r, s);
             // A bar without symbols counts as success here, because the first change alone is
             // enough for the edit.
             const bool second = !chunk || chunk->Delete(&rec);
             // End stands first in the chain so that it runs whatever the two changes answered.
             // Placed last, it would be skipped after a refused change, and the inner transaction
             // would stay open.
             return rec.End() && first && second;
         }},
        {"bars per line",
         [](R& r, Rec& rec, CScore& s) {
             // Pagination's changes to the shown flags are part of the edit, from the first layout on.
             CPart& part = ThePart(s);
             // The layout is made under the recorder before the bars per line are set. Otherwise
             // the changes of a first layout would have no part in this edit, and undo could not
             // give back the bytes from before it.
             part.RepaginateRecorded(&rec);
             // The range starts between -1 and the last system and extends up to three further,
             // possibly beyond the end. The number of bars per line includes 0.
             const int first = Pick(r, Manager(s).GetSystemCount() + 1) - 1;
             part.SetMeasuresPerLine(&rec, first, first + Pick(r, 4), Pick(r, 4));
             return true;
         }},
        {"empty lines",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).AddEmptyLines(&rec, Pick(r, 3), Pick(r, 3));
             return true;
         }},
        {"first-line indent",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).SetFirstLineIndent(&rec, 1000 * Pick(r, 3));
             return true;
         }},
        {"staff geometry of the part",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).SetStaffGeometryAll(&rec, 100 * Pick(r, 3), 2000 + 100 * Pick(r, 3), 2000 + 50 * Pick(r, 3));
             return true;
         }},
        {"staff space of the part",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).SetStaffSpaceAll(&rec, 500 + 50 * Pick(r, 4));
             return true;
         }},
        {"system layout copied",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).CopySystemLayoutToAll(&rec, AnySystem(r, s));
             return true;
         }},
        {"grand-staff bracketing",
         [](R& r, Rec& rec, CScore& s) {
             // Two values from 0 to 7 are packed into separate bytes: 5 and 3 give 0x503. The
             // plain bracketing action fills just the low byte, so this one adds the words with
             // the second byte set.
             const auto word = static_cast<std::uint32_t>(Pick(r, 8) << 8 | Pick(r, 8));
             return AnyStaff(r, s)->SetBracketingWithUndo(&rec, word);
         }},
        {"staff grouping reapplied",
         [](R& r, Rec& rec, CScore& s) {
             (void)r;
             return ThePart(s).ReapplyStaffGrouping(&rec);
         }},
        {"piano staves paired",
         [](R& r, Rec& rec, CScore& s) {
             (void)r;
             return ThePart(s).PairPianoStaves(&rec);
         }},
        {"layout scaled", [](R& r, Rec& rec, CScore& s) { return ThePart(s).ScaleAll(&rec, 50 + 50 * Pick(r, 3)); }},
        {"key signatures unified",
         [](R& r, Rec& rec, CScore& s) {
             return Pick(r, 2) ? ThePart(s).UnifyKeySignaturesByStaff(&rec)
                               : ThePart(s).UnifyKeySignaturesBySystem(&rec);
         }},
        {"unused voices removed",
         [](R& r, Rec& rec, CScore& s) {
             CSystemManager::TVoiceUsage usage;
             Manager(s).GetVoiceUsage(usage);
             // The table starts as what the score really uses, and one entry among the first three
             // rows and four columns is then set to zero. Applying it treats that voice as unused
             // although it may well have content, which makes the pass do real work.
             usage[static_cast<std::size_t>(Pick(r, 3))][static_cast<std::size_t>(Pick(r, 4))] = 0;
             return ThePart(s).ApplyVoiceUsage(&rec, usage);
         }},
        {"staff pan", [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->SetPanWithUndo(&rec, 30 * Pick(r, 5)); }},
        {"time signatures unified",
         [](R& r, Rec& rec, CScore& s) {
             (void)r;
             return ThePart(s).UnifyTimeSignatures(&rec);
         }},
        {"staves of a recognised part named",
         [](R& r, Rec& rec, CScore& s) {
             (void)r;
             ThePart(s).NameRecognisedStaves(&rec);
             return true;
         }},
        {"edit whose object goes in the middle",
         [](R& r, Rec& rec, CScore& s) {
             // The second change names a symbol the first one deleted: the recorder takes back the whole edit.
             CMeasureChunk* chunk = AnyChunk(r, s);
             if (!chunk)
                 return false;
             // Built while the symbol still exists, since it reads the hidden flag and holds the
             // symbol. The flag is inverted, so the operation would be a real change if the symbol
             // were there.
             auto late = std::make_unique<COpHideChunk>(chunk, !chunk->IsHidden());
             // Puts a change that succeeds in front of the failing one, so that taking back the
             // edit has something to restore. 3333 is not among the widths the drag action sets.
             AnySystem(r, s)->SetWidthWithUndo(&rec, 3333);
             chunk->Delete(&rec);
             return rec.Do(std::move(late));
         }},
        {"chunks of a kind deleted in a range",
         [](R& r, Rec& rec, CScore& s) {
             const TKindCode kinds[] = {0, CTestMark::Kind(), kVerticalEventKind};
             const std::int32_t from = AnyPosition(r);
             // The range starts at a multiple of 0x1000 and is 0 to 0x8000 long, so it may span a
             // single position or run to as far as 0x10000. The action counts as an edit when at
             // least one symbol went.
             return AnyMeasure(r, s)->DeleteChunksWithUndo(&rec, kinds[Pick(r, 3)], from, from + AnyPosition(r),
                                                           Pick(r, 2) == 1, Pick(r, 4) == 0) > 0;
         }},
        {"chunks of other kinds deleted",
         [](R& r, Rec& rec, CScore& s) {
             const TKindCode kept[] = {Pick(r, 2) == 1 ? CTestMark::Kind() : kVerticalEventKind};
             CMeasure* measure = AnyMeasure(r, s);
             // The repeat-last sign goes too, with or without chunks to delete.
             const bool repeatLast = measure->IsRepeatLast();
             // The flag is read before the call because the call removes the sign. The deletion
             // stands left of the or and therefore runs in both cases.
             return measure->DeleteChunksNotOfKindsWithUndo(&rec, kept) > 0 || repeatLast;
         }},
        {"text inserted",
         [](R& r, Rec& rec, CScore& s) {
             CTextChunk* text = InsertText(&rec, *AnyMeasure(r, s), AnyPosition(r));
             return text && text->SetStyleWithUndo(&rec, Pick(r, s.GetTextStyles().GetSize()));
         }},
        {"signatures of a bar recorded again",
         [](R& r, Rec& rec, CScore& s) {
             CSystem* system = AnySystem(r, s);
             // The key signatures are tried after the time signature was accepted; a refusal of
             // the first ends the action.
             return system->ReapplyTimeSignatureWithUndo(&rec) && system->ReapplyKeySignaturesWithUndo(&rec);
         }},
        {"voices of a bar reordered",
         [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->ReorderVoicesWithUndo(&rec, Pick(r, 2) == 1); }},
        {"bar beamed anew", [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->AutoBeamWithUndo(&rec); }},
        {"selected measures of a bar beamed anew",
         [](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = AnyMeasure(r, s);
             measure->SelectMeasure();
             // The result is stored, not returned, so the selection is cleared whether or not
             // anything was beamed.
             const bool done = measure->GetSystem()->AutoBeamSelectedWithUndo(&rec);
             measure->DeselectMeasure();
             return done;
         }},
        {"selection of a bar deleted",
         [](R& r, Rec& rec, CScore& s) {
             // A chunk, or the voice of a time column, of a random bar; the selection is gone afterwards.
             CSystem* system = AnySystem(r, s);
             CMeasure* measure = system->GetMeasure(Pick(r, system->GetMeasureCount()));
             const auto chunks = measure->GetChunks();
             if (chunks.empty())
                 return false;
             CMeasureChunk* chunk = chunks[static_cast<std::size_t>(Pick(r, static_cast<int>(chunks.size())))];
             auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
             // For a time column a filled slot selects that voice. Where the slot is empty, or the
             // symbol is not a column, the symbol itself is selected, so both kinds of selection
             // reach the deletion.
             if (CDurationChunk* voice =
                     event ? event->GetVoiceChunk(Pick(r, CVerticalEventChunk::kVoiceSlots)) : nullptr)
                 voice->Select();
             else
                 chunk->Select();
             // Read before the deletion: the symbol may be gone afterwards, and its pointer must
             // not be used from there on.
             const bool selected = system->CountSelectedVerticalEvents() > 0 || chunk->IsSelected();
             const bool done = system->DeleteSelectedWithUndo(&rec);
             system->DeselectAll();
             // The deletion counts when something was selected to begin with. The selection is
             // cleared one line earlier, so that an unsuccessful deletion leaves no mark behind
             // either.
             return selected && done;
         }},
        {"text styles of a bar changed",
         [](R& r, Rec& rec, CScore& s) {
             CSystem* system = AnySystem(r, s);
             const int style = Pick(r, s.GetTextStyles().GetSize());
             // One of three ways to change styles. The first two take the bar as a whole, the
             // remap with a target that may equal its source; the third gives the style to a
             // random choice of the bar's texts, which may be none.
             const int what = Pick(r, 3);
             if (what == 0)
                 return system->ResetTextStyleWithUndo(&rec, style);
             if (what == 1)
                 return system->RemapTextStylesWithUndo(&rec, {{style, Pick(r, s.GetTextStyles().GetSize())}});
             for (CMeasure* measure : system->GetMeasures()) {
                 for (CMeasureChunk* chunk : measure->GetChunks()) {
                     if (chunk->GetKind() == kTextKind && Pick(r, 2) == 1)
                         chunk->Select();
                 }
             }
             const bool done = system->ApplyTextStyleToSelectedWithUndo(&rec, style);
             system->DeselectAll();
             return done;
         }},
        {"eighths added to a bar",
         [](R& r, Rec& rec, CScore& s) {
             // Two eighths side by side in a voice free of the fixture's rests, for the beaming passes; a staff
             // without a clef to spell them is made standard first.
             CMeasure* measure = AnyMeasure(r, s);
             // Set when the bar has no clef at its start. The staff is then converted before notes
             // are added, and a refusal of the conversion ends the action with nothing changed.
             const bool madeStandard = !measure->GetClefAt(0);
             if (madeStandard && !measure->GetStaff()->MakeStandardStaff(&rec))
                 return false;
             const int voice = 2 + Pick(r, 2);
             // Starts at 0, 0.125 and so on to 0.625, which places the second eighth at 0.75 at
             // the latest, still inside the bar.
             const double start = 0.125 * Pick(r, 6);
             // When the first note is refused, the answer is whether the staff was converted,
             // since that change is already recorded and makes the action an edit on its own.
             if (!measure->AddNoteAtFraction(&rec, 60 + Pick(r, 12), start, 0x40, voice))
                 return madeStandard;
             // The result is ignored on purpose: the first note has changed the score, so the edit
             // stands even if the second is refused.
             measure->AddNoteAtFraction(&rec, 60 + Pick(r, 12), start + 0.125, 0x40, voice);
             return true;
         }},
        {"every bar beamed anew", [](R&, Rec& rec, CScore& s) { return Manager(s).ApplyAutoBeams(&rec); }},
        {"selected measures of the score beamed anew",
         [](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = AnyMeasure(r, s);
             measure->SelectMeasure();
             const bool done = s.RebeamSelectedMeasures(&rec);
             measure->DeselectMeasure();
             return done;
         }},
        {"selected texts of the score restyled",
         [](R& r, Rec& rec, CScore& s) {
             for (CSystem* system : Manager(s).GetSystems()) {
                 for (CMeasure* measure : system->GetMeasures()) {
                     for (CMeasureChunk* chunk : measure->GetChunks()) {
                         if (chunk->GetKind() == kTextKind && Pick(r, 2) == 1)
                             chunk->Select();
                     }
                 }
             }
             const bool done = s.SetStyleOfSelectedTexts(&rec, Pick(r, s.GetTextStyles().GetSize()));
             // The texts were selected in all systems of the front part, so the clearing covers
             // the same systems and not just those where a text was changed.
             for (CSystem* system : Manager(s).GetSystems())
                 system->DeselectAll();
             return done;
         }},
        {"rests of the score placed again",
         [](R&, Rec&, CScore& s) {
             // Every change of a column places its voices already: the pass must leave the saved score as it is.
             s.ResolveRestCollisions();
             // The pass gets no recorder, so a change it made would have no undo step. Answering
             // false declares the score untouched, in line with the claim above.
             return false;
         }},
        {"voices of the first bars reordered",
         [](R&, Rec& rec, CScore& s) { return Manager(s).ReorderVoicesDownward(&rec); }},
        {"line layouts handed to the bars",
         [](R&, Rec& rec, CScore& s) {
             // The pages are laid out under the recorder first, so that the layouts handed on come
             // from a pagination belonging to this same edit.
             ThePart(s).RepaginateRecorded(&rec);
             return s.RelayoutPartPages(&rec);
         }},
        {"voices of a bar deleted",
         [](R& r, Rec& rec, CScore& s) {
             CMeasure* measure = AnyMeasure(r, s);
             const int what = Pick(r, 3);
             if (what == 0)
                 return measure->DeleteVoiceWithUndo(&rec, Pick(r, CVerticalEventChunk::kVoiceSlots));
             // The other two cases empty the bar's columns first and then clean up after that, one
             // through the columns and the other through the symbols left empty. If no voices
             // could be deleted, there is nothing to clean up and the action ends.
             if (!measure->DeleteAllVoicesWithUndo(&rec))
                 return false;
             return what == 1 ? measure->RemoveEmptyVerticalEventsWithUndo(&rec)
                              : measure->DeleteEmptyChunksWithUndo(&rec);
         }},
        {"voices, chords or lyric lines of a bar changed",
         [](R& r, Rec& rec, CScore& s) {
             // The selection passes act on a random choice of voices; the others on the whole bar.
             CMeasure* measure = AnyMeasure(r, s);
             // The events are collected before anything is changed, and the voices are selected
             // for each of the thirteen cases below. For the passes that do not look at the
             // selection the marks make no difference.
             std::vector<CVerticalEventChunk*> events;
             measure->CollectVerticalEvents(events);
             for (CVerticalEventChunk* event : events) {
                 for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                     if (CDurationChunk* voice = event->GetVoiceChunk(slot); voice && Pick(r, 2) == 1)
                         voice->Select();
                 }
             }
             bool done = false;
             // Draws 0 to 7 are the passes over the selection, 8 to 12 those over the whole bar,
             // the last through the default branch. A new case needs a larger count in the draw,
             // or it is never reached.
             switch (Pick(r, 13)) {
                 case 0:
                     done = measure->SetHeadKindOfSelectionWithUndo(&rec, Pick(r, 6));
                     break;
                 case 1:
                     done = measure->ToggleHalfBeamsOfSelectionWithUndo(&rec);
                     break;
                 case 2:
                     done = measure->ChangeArticulationOfSelectionWithUndo(&rec, 1 + Pick(r, 15), Pick(r, 2) == 1);
                     break;
                 case 3:
                     done = measure->ClearArticulationsOfSelectionWithUndo(&rec);
                     break;
                 case 4:
                     done = measure->SwapVoiceOrderOfSelectionWithUndo(&rec);
                     break;
                 case 5:
                     done = measure->MergeSelectedEventsWithUndo(&rec);
                     break;
                 case 6:
                     done = measure->SplitSelectedEventsWithUndo(&rec);
                     break;
                 case 7:
                     // The shift runs from -2 to 2 and includes 0, a request to move that moves
                     // nothing.
                     done = measure->ShiftSelectedWithUndo(&rec, Pick(r, 5) - 2, 0);
                     break;
                 case 8:
                     done = measure->FlipEvenVoiceStemsWithUndo(&rec);
                     break;
                 case 9:
                     done = measure->SetHeadKindWithUndo(&rec, nullptr, Pick(r, 6));
                     break;
                 case 10:
                     done = measure->SetDurationParamWithUndo(&rec, CDurationChunk::kParamFermata, Pick(r, 3), true,
                                                              Pick(r, 2) == 1);
                     break;
                 case 11:
                     done = measure->InsertLyricLineWithUndo(&rec, Pick(r, 2));
                     break;
                 default:
                     done = measure->DeleteLyricLineWithUndo(&rec, Pick(r, 2));
                     break;
             }
             // The cases leave the switch by break and do not return from inside it, so this
             // clearing is reached after all of them.
             measure->DeselectAll();
             return done;
         }},
        {"vertical events deleted",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->DeleteVerticalEventsWithUndo(&rec) > 0; }},
        // The edits that leave the part in front with one staff and one system come seldom, so that most edits
        // still find the full part.
        {"part inserted",
         [](R& r, Rec& rec, CScore& s) {
             // One time in eight the new part goes to the front and becomes the one most edits
             // work on. Otherwise the index is 1 up to the number of parts, which means behind the
             // last.
             const int index = Pick(r, 8) == 0 ? 0 : 1 + Pick(r, s.GetPartCount());
             // Three parts are the limit, so that the score and the time for saving it at each
             // step stay small. The count is tested before the call, which is then not made at
             // all.
             return s.GetPartCount() < 3 && s.InsertPartWithUndo(&rec, index) != nullptr;
         }},
        {"part deleted",
         [](R& r, Rec& rec, CScore& s) {
             // One part must remain, because ThePart reads index 0 without a test. The test also
             // ensures that the draw below has at least one index to choose from.
             if (s.GetPartCount() < 2)
                 return false;
             // The front part goes one time in eight. With two parts the other draws all give 1,
             // with three they give 1 or 2.
             const int index = Pick(r, 8) == 0 ? 0 : 1 + Pick(r, s.GetPartCount() - 1);
             return s.DeletePartWithUndo(dynamic_cast<CPart&>(s.GetPart(index)->GetPartObject()), &rec);
         }},
        {"grid of the part emptied",
         [](R& r, Rec& rec, CScore& s) { return Pick(r, 8) == 0 && Manager(s).ClearWithUndo(&rec); }},
        {"system scaled",
         [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->ScaleWithUndo(&rec, 50 + 25 * Pick(r, 5)); }},
        {"every measure of a system shown",
         [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->ShowAllMeasuresWithUndo(&rec); }},
        {"next system's content appended",
         [](R& r, Rec& rec, CScore& s) {
             CSystem* system = AnySystem(r, s);
             CSystem* next = system->GetNext();
             // The neighbour is tested first, since the last system has none and the argument is a
             // reference.
             return next && system->AppendNextWithUndo(*next, &rec, Pick(r, 2) == 1);
         }},
        {"time signature of a bar set",
         [](R& r, Rec& rec, CScore& s) {
             return AnySystem(r, s)->SetTimeSignatureWithUndo(&rec, 2 + Pick(r, 3), Pick(r, 2) == 1 ? 4 : 8) != nullptr;
         }},
        {"line gap of every system",
         [](R& r, Rec& rec, CScore& s) { return Manager(s).SetLineGapAll(&rec, 50 * Pick(r, 4)); }},
        {"note added to a bar",
         [](R& r, Rec& rec, CScore& s) {
             // Voices 2 and 3 are free of the fixture's rests; the velocity gives the controller passes a range.
             CNoteChunk* note =
                 AnyMeasure(r, s)->AddNoteAtFraction(&rec, 48 + Pick(r, 24), 0.25 * Pick(r, 3), 0x80, 2 + Pick(r, 2));
             // The note may be refused, for instance for want of a place, and then no velocity is
             // set. Values run from 20 to 110, which gives the normalising and resetting passes
             // different velocities to change.
             return note && note->SetRawVelocityWithUndo(&rec, 20 + 10 * Pick(r, 10));
         }},
        {"velocities of the score normalised",
         [](R& r, Rec& rec, CScore& s) { return s.NormalizeVelocityControllers(&rec, 0.25 * (1 + Pick(r, 3))); }},
        {"velocities of the score reset", [](R&, Rec& rec, CScore& s) { return s.ResetVelocityControllers(&rec); }},
        {"score scaled", [](R& r, Rec& rec, CScore& s) { return s.ScaleAll(&rec, 50 + 50 * Pick(r, 3)); }},
        {"empty systems of the score removed", [](R&, Rec& rec, CScore& s) { return s.CleanUpSystems(&rec); }},
        {"useless clefs of the score removed", [](R&, Rec& rec, CScore& s) { return s.RemoveUselessClefs(&rec); }},
        {"staff geometry of a bar set",
         [](R& r, Rec& rec, CScore& s) {
             return AnyMeasure(r, s)->SetStaffGeometryWithUndo(&rec, 1000 * Pick(r, 3), 1000 * Pick(r, 3),
                                                               400 + 100 * Pick(r, 3));
         }},
        {"geometry of a bar copied to another",
         [](R& r, Rec& rec, CScore& s) {
             const CMeasure* source = AnyMeasure(r, s);
             // Source and target may be the same bar. The two flags are drawn independently, so
             // copies with both of them off occur as well.
             return source->CopyGeometryTo(*AnyMeasure(r, s), &rec, Pick(r, 2) == 1, Pick(r, 2) == 1);
         }},
        {"multi-measure rest of a bar cleared",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->ClearMultiRestWithUndo(&rec); }},
        {"every measure of a staff shown",
         [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->ShowAllMeasures(&rec); }},
        {"staff geometry of the score unified", [](R&, Rec& rec, CScore& s) { return s.UnifyStaffGeometry(&rec); }},
        {"ossia staves of the score tidied", [](R&, Rec& rec, CScore& s) { return s.TidyOssiaStaves(&rec); }},
        {"staff made a tablature",
         [](R& r, Rec& rec, CScore& s) {
             return AnyStaff(r, s)->MakeTablature(&rec, 4 + 2 * Pick(r, 2), nullptr, Pick(r, 2) == 1);
         }},
        {"staff made standard", [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->MakeStandardStaff(&rec); }},
        {"staff made percussion", [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->MakePercussion(&rec); }},
        {"redundant key signatures of a staff removed",
         [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->RemoveRedundantKeySignatures(&rec); }},
        {"selection deleted",
         [](R& r, Rec& rec, CScore& s) {
             // Now and then whole bars, otherwise symbols, voices and time signatures, in random bars.
             for (int i = 0, n = 1 + Pick(r, 4); i < n; ++i) {
                 // Draw 0 takes a bar, 1 a time signature, 2 a voice, and 3 to 5 any symbol, which
                 // makes symbols half of the choices. A round may find nothing to select, and
                 // several rounds may mark the same thing, or a symbol in a bar that is already
                 // marked.
                 const int what = Pick(r, 6);
                 if (what == 0) {
                     AnyMeasure(r, s)->SelectMeasure();
                 } else if (what == 1) {
                     if (CTimeSignatureChunk* signature = AnySystem(r, s)->GetTimeSignature())
                         signature->Select();
                 } else if (what == 2) {
                     CVerticalEventChunk* event = AnyEvent(r, s);
                     if (CDurationChunk* voice =
                             event ? event->GetVoiceChunk(Pick(r, CVerticalEventChunk::kVoiceSlots)) : nullptr)
                         voice->Select();
                 } else if (CMeasureChunk* chunk = AnyChunk(r, s)) {
                     chunk->Select();
                 }
             }
             // The deletion sees all the marks of the one to four rounds together, so whole bars
             // and single symbols are mixed in one edit.
             const bool done = Manager(s).DeleteSelectionWithUndo(&rec);
             // What stays selected is not part of the saved score; later edits start from no selection.
             for (CSystem* system : Manager(s).GetSystems()) {
                 // A time signature belongs to the system and not to a measure, so clearing the
                 // measures does not reach it and it is unmarked by itself.
                 if (CTimeSignatureChunk* signature = system->GetTimeSignature())
                     signature->Deselect();
                 for (CMeasure* measure : system->GetMeasures())
                     measure->DeselectAll();
             }
             return done;
         }},
        {"unused ossia staves deleted",
         [](R&, Rec& rec, CScore& s) { return Manager(s).DeleteUnusedOssiaStaves(&rec); }},
        {"bars copied and pasted at a barline",
         [](R& r, Rec& rec, CScore& s) {
             CScoreClipboard& clipboard = TheClipboard();
             CopySomeBars(r, s, clipboard);
             // With more than eight systems the paste is not tried, since pasted bars can make the
             // score longer step by step. The copy was made all the same, and its content stays
             // for a later paste.
             if (!clipboard.HasContent() || Manager(s).GetSystemCount() > 8)
                 return false;
             // A reference into the clipboard, so the three switches are changed in place and stay
             // as they are set until this action runs again.
             CPasteOptions& options = clipboard.GetOptions();
             options.insertNewBars = static_cast<std::uint8_t>(Pick(r, 2));
             options.beforeBarline = static_cast<std::uint8_t>(Pick(r, 2));
             options.replace = static_cast<std::uint8_t>(Pick(r, 2));
             // Any barline of the part may be the target. An index equal to the number of systems
             // stands for the place after the last bar.
             const int index = Pick(r, Manager(s).GetSystemCount() + 1);
             return clipboard.PasteAtBarline(Manager(s), index, rec, static_cast<std::uint8_t>(Pick(r, 2)));
         }},
        {"bars copied and pasted at a note position",
         [](R& r, Rec& rec, CScore& s) {
             CScoreClipboard& clipboard = TheClipboard();
             CopySomeBars(r, s, clipboard);
             // The draws for bar, position and mode are made after the content test, so an empty
             // clipboard uses up no further numbers. The position is a multiple of 0x1000 up to
             // 0x7000.
             return clipboard.HasContent() &&
                    clipboard.PasteAtVerticalEvent(*AnyMeasure(r, s), 0x1000 * Pick(r, 8), rec,
                                                   static_cast<std::uint8_t>(Pick(r, 2)));
         }},
        // The part's and manager's passes new with vertical alignment: the selected texts and dynamics lined up
        // (with some voices selected, so that the time columns count), the selected heads nudged, or every
        // system spaced again.
        {"symbols aligned, heads nudged or systems spaced by the part",
         [](R& r, Rec& rec, CScore& s) {
             const int what = Pick(r, 3);
             // Spacing all systems needs no selection, so it is done before the helper is called.
             // It is always counted as an edit, as the call gives no result that is used here.
             if (what == 2) {
                 Manager(s).RespaceAllWithUndo(&rec);
                 return true;
             }
             return WithSelectedVoices(r, s, [&](CStaff& staff) {
                 for (const CMeasure* measure : staff.GetMeasures())
                     for (CMeasureChunk* chunk : measure ? measure->GetChunks() : std::span<CMeasureChunk* const>())
                         if (dynamic_cast<CMeasureSimplePosChunk*>(chunk) != nullptr && Pick(r, 2) == 0)
                             chunk->Select();
                 // Both passes belong to the part and find the selection themselves; the staff was
                 // needed just to place it. Nudging counts when it changed at least one thing, and
                 // its step of -1, 0 or 1 includes no move at all.
                 return what == 0 ? ThePart(s).AlignVertically(&rec)
                                  : ThePart(s).EditShapeAndPosition(&rec, Pick(r, 3) - 1, 0) > 0;
             });
         }},
        // The staff passes over the selection and over every bar of a staff, a few actions each picking one pass,
        // so that the passes that often find nothing to do do not crowd out the other edits.
        {"staff pass over a selection",
         [](R& r, Rec& rec, CScore& s) {
             // The choice and its values are drawn before the helper selects voices and apply to
             // all nine cases, used or not. The number of draws made here thus does not depend on
             // which pass is chosen.
             const int what = Pick(r, 9);
             const int kind = 1 + Pick(r, 15);
             const bool above = Pick(r, 2) == 1;
             const int steps = Pick(r, 5) - 2;
             return WithSelectedVoices(r, s, [&](CStaff& staff) {
                 switch (what) {
                     case 0:
                         return staff.FlipSelectedStemsWithUndo(&rec);
                     case 1:
                         return staff.MergeSelectedEventsWithUndo(&rec);
                     case 2:
                         return staff.SplitSelectedEventsWithUndo(&rec);
                     case 3:
                         return staff.SwapVoiceOrderOfSelectionWithUndo(&rec);
                     case 4:
                         return staff.ToggleHalfBeamsOfSelectionWithUndo(&rec);
                     case 5:
                         return staff.ChangeArticulationOfSelectionWithUndo(&rec, kind, above);
                     case 6:
                         return staff.ClearArticulationsOfSelectionWithUndo(&rec);
                     case 7:
                         return staff.ShiftSelectedWithUndo(&rec, steps, 0);
                     default:
                         // The remainder turns the kind, drawn from 1 to 15 for the articulations,
                         // into a head kind from 0 to 3, so no separate draw is needed.
                         return staff.SetHeadKindOfSelectionWithUndo(&rec, kind % 4);
                 }
             });
         }},
        {"staff pass over a run of bars",
         [](R& r, Rec& rec, CScore& s) {
             CStaff& staff = *AnyStaff(r, s);
             switch (Pick(r, 3)) {
                 case 0: {
                     // Start and end are drawn so that they are either both given or both null: -1
                     // gives two nulls. With four bars, a start at 3 and a draw of 2, the end is
                     // cut to 3.
                     const int first = Pick(r, staff.GetMeasureCount() + 1) - 1;
                     const int last = first < 0 ? -1 : std::min(staff.GetMeasureCount() - 1, first + Pick(r, 3));
                     return staff.DeleteVoiceWithUndo(&rec, first < 0 ? nullptr : staff.GetMeasure(first),
                                                      last < 0 ? nullptr : staff.GetMeasure(last), Pick(r, 4));
                 }
                 case 1:
                     return staff.RelocateEdgeAnchorsWithUndo(&rec, nullptr);
                 default:
                     return staff.SetStaffPositionOfKindWithUndo(&rec, kDynamicKind, 0x8800000 + 0x100 * Pick(r, 16),
                                                                 Pick(r, 2) == 1);
             }
         }},
        {"staff pass over the values of every bar",
         [](R& r, Rec& rec, CScore& s) {
             CStaff& staff = *AnyStaff(r, s);
             // Nine passes with equal chance, the last through the default branch. They share one
             // entry in the list, so together they come as often as any single edit listed once.
             switch (Pick(r, 9)) {
                 case 0:
                     return staff.CompressVelocitiesWithUndo(&rec, 0.25 * (1 + Pick(r, 3)));
                 case 1:
                     return staff.ResetVelocitiesWithUndo(&rec, 40 + 20 * Pick(r, 4));
                 case 2:
                     return staff.DeleteHiddenTempoMarksWithUndo(&rec);
                 case 3:
                     return staff.CompressTempiWithUndo(&rec, 0.5);
                 case 4:
                     return staff.SetDynamicsVolumeWithUndo(&rec, 20 + 10 * Pick(r, 8), 3 + Pick(r, 13));
                 case 5:
                     return staff.SetTempoWordTempoWithUndo(&rec, 60 + 20 * Pick(r, 4), Pick(r, 8));
                 case 6:
                     return staff.SetArpeggioPropertyWithUndo(&rec, static_cast<std::uint8_t>(Pick(r, 4)));
                 case 7:
                     return staff.SetDurationParamWithUndo(&rec, 1 + Pick(r, 4), Pick(r, 3), Pick(r, 2) == 1,
                                                           Pick(r, 2) == 1);
                 default:
                     return staff.SetHeadKindWithUndo(&rec, nullptr, Pick(r, 4));
             }
         }},
        {"page templates of the part replaced",
         [](R& r, Rec& rec, CScore& s) {
             CPageTemplateList templates = ThePart(s).GetPageTemplates();
             if (Pick(r, 2) == 0) {
                 // The two constants serve as the counts of the draws, so neither value itself is
                 // ever drawn: no custom paper and no unset orientation.
                 templates.InitDefaults(Pick(r, kPaperCustom), Pick(r, kOrientationUnset));
             } else {
                 // Entry 0 must exist before its top is adjusted, and the list may still be empty.
                 // The adjustment is 50 to 200 in steps of 50.
                 templates.EnsureEntry(0);
                 templates.AdjustTop(0, 50 * (1 + Pick(r, 4)));
             }
             return ThePart(s).SetPageTemplatesWithUndo(&rec, templates);
         }},
        {"selected notes beamed or their stems flipped by the part",
         [](R& r, Rec& rec, CScore& s) {
             const bool beam = Pick(r, 2) == 0;
             return WithSelectedVoices(r, s, [&](CStaff&) {
                 // The staff argument is not used: the part looks for the selected notes itself.
                 // The choice between beaming and flipping was made before the selection was
                 // drawn.
                 return beam ? ThePart(s).BeamSelectedNotes(&rec) : ThePart(s).FlipSelectedStems(&rec);
             });
         }},
        // Tuplets: one over a bar's columns, from before one to after the same or a later one; tuplets over the
        // beams of a pattern along a staff; or a run of them along the staff hidden or shown.
        {"tuplet made or a run of them hidden",
         [](R& r, Rec& rec, CScore& s) {
             CStaff& staff = *AnyStaff(r, s);
             std::vector<CTupletChunkData*> tuplets;
             for (CLongChunkData* data : staff.GetSpanningData())
                 if (auto* tuplet = dynamic_cast<CTupletChunkData*>(data))
                     tuplets.push_back(tuplet);
             // Without a tuplet on the staff just cases 0 and 1 can be drawn, which keeps the
             // default branch from picking out of an empty list. With tuplets the draws 2 and 3
             // both go to the default, so half the time it hides or shows a run.
             switch (Pick(r, tuplets.empty() ? 2 : 4)) {
                 case 0: {
                     CMeasure& measure = *staff.GetMeasure(Pick(r, staff.GetMeasureCount()));
                     std::vector<CVerticalEventChunk*> events;
                     measure.CollectVerticalEvents(events);
                     if (events.empty())
                         return false;
                     const int first = Pick(r, static_cast<int>(events.size()));
                     // The last column is never before the first and never outside the list. With
                     // five columns and a first of 3, the draw is 0 or 1 and the last is 3 or 4.
                     const int last = first + Pick(r, static_cast<int>(events.size()) - first);
                     // The anchors stay inside the bar: one at the bar's start stands after a column there.
                     const auto inBar = [](std::int32_t position) {
                         // A column at position 0 would give an anchor at -1, outside the bar; it
                         // is raised to 0. The upper limit does the same for a column at the
                         // largest position.
                         return std::clamp(position, 0, CMeasureChunk::kMaxPosition);
                     };
                     // The anchors stand one unit outside the chosen columns, so that these lie
                     // between them. Columns at 0x1000 and 0x2000 give anchors at 0xFFF and
                     // 0x2001.
                     auto* tuplet = dynamic_cast<CTupletChunkData*>(CAnchoredSpanData::CreateWithUndo(
                         rec, kTupletDataKind, 0, measure,
                         inBar(events[static_cast<std::size_t>(first)]->GetPosition() - 1), measure,
                         inBar(events[static_cast<std::size_t>(last)]->GetPosition() + 1)));
                     // Half of the new tuplets keep the data they were created with; the others
                     // are set to five in the time of four, so that later passes over tuplets meet
                     // different ratios.
                     return tuplet && (Pick(r, 2) == 0 || tuplet->SetDataWithUndo(&rec, 5, 4, "5"));
                 }
                 case 1: {
                     static const char* const patterns[] = {"E0E0", "E0E0E0", "D0D0D0"};
                     return staff.InsertTupletsWithUndo(&rec, patterns[Pick(r, 3)], 3, 2, "3") > 0;
                 }
                 default: {
                     const CTupletChunkData& from =
                         *tuplets[static_cast<std::size_t>(Pick(r, static_cast<int>(tuplets.size())))];
                     // The counts passed are those of the tuplet the run is taken from, so that
                     // this tuplet itself fits what is asked for.
                     return staff.SetTupletsHiddenWithUndo(&rec, from.GetActualCount(), from.GetNormalCount(), from,
                                                           Pick(r, 2) == 1);
                 }
             }
         }},
        // A symbol to another measure of the part, or to another place of its own, in one step.
        {"symbol to another measure and place",
         [](R& r, Rec& rec, CScore& s) {
             CMeasureChunk* chunk = AnyChunk(r, s);
             // The symbol's own measure, or null when no symbol was found or it belongs to none.
             // The measure is reached through an interface, so the object behind it has to be
             // cast.
             auto* own = chunk && chunk->GetMeasure()
                             ? dynamic_cast<CMeasure*>(&chunk->GetMeasure()->GetMeasureObject())
                             : nullptr;
             // One time in three the symbol keeps its measure and gets just a new position. The
             // random draw in the other cases may also hit its own measure.
             CMeasure* destination = own && Pick(r, 3) == 0 ? own : AnyMeasure(r, s);
             return chunk && chunk->MoveToMeasureWithUndo(&rec, *destination, AnyPosition(r));
         }},
        {"chord beamed with a beam tool",
         [](R& r, Rec& rec, CScore& s) {
             // Right, Left or Middle Beam on a chord of a random event: it starts, ends or joins its neighbours'
             // beams, or splits its own there.
             CVerticalEventChunk* event = AnyEvent(r, s);
             // The cast lets through voices with a stem and turns rests and empty slots into null,
             // so the beam tools are tried on chords alone.
             auto* chord =
                 event ? dynamic_cast<CStemChunk*>(event->GetVoiceChunk(Pick(r, CVerticalEventChunk::kVoiceSlots)))
                       : nullptr;
             if (!chord)
                 return false;
             switch (Pick(r, 3)) {
                 case 0:
                     return chord->BeamRightWithUndo(&rec);
                 case 1:
                     return chord->BeamLeftWithUndo(&rec);
                 default:
                     return chord->BeamMiddleWithUndo(&rec);
             }
         }},
    };
}

// Dynamic marks put into random bars, for the run that follows them through the edits of the others; listed
// three times, so that marks come about as often as the edits that empty bars take them away.
std::vector<TUndoAction> ScoreActionsWithDynamics() {
    // The marks are appended behind the common list, so the other edits keep their indexes and
    // weights in this run.
    std::vector<TUndoAction> actions = ScoreActions();
    for (int copy = 0; copy < 3; ++copy) {
        actions.push_back({"dynamic mark inserted", [](std::mt19937& r, COperationRecorder& rec, CScore& s) {
                               // The third argument runs from 3 to 15, the same range that the
                               // volume action uses to name a dynamic, so the marks put in here
                               // are ones that action can meet.
                               return InsertSimpleMeasureChunk(&rec, *AnyMeasure(r, s), kDynamicKind, 3 + Pick(r, 13),
                                                               AnyPosition(r)) != nullptr;
                           }});
    }
    return actions;
}

// What is wrong with the dynamics kept along the staves, or empty: every measure must start with the end
// dynamic of the measure before it (none for the first) and end with its own last mark or that one, every
// vertical event must have the mark in force at its place, and every mark must list exactly the measures and
// events that point at it, each once: what a relink of the whole staff makes.
std::string CheckDynamics(CScore& score, bool& anyEventGoverned) {
    // Works in two passes per staff. The first follows the mark in force from bar to bar and
    // compares it with what measures and events point at; the second goes from each mark back to
    // its lists. Both directions are needed, because an edit can correct the pointer and forget
    // the list, or the reverse. Returns at the first problem with its place, so the message names
    // the earliest.
    anyEventGoverned = false;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const auto* part = dynamic_cast<const CPart*>(score.GetPart(p));
        // All parts are checked, not just the one in front, since whole-score passes and pastes
        // touch the others. A part that is not a CPart gives an empty list of staves and is passed
        // over.
        for (const CStaff* staff : part ? part->GetSystemManager()->GetStaves() : std::vector<CStaff*>{}) {
            const std::string where = "part " + std::to_string(p) + ", staff " + std::to_string(staff->GetIndex());
            std::vector<const CDynaSymbolChunk*> marks;
            // Starts as null for each staff, so the first bar must start without a dynamic. If bar
            // 0 holds a column, mark A and another column, and bar 1 one column, then bar 0 starts
            // with null and ends with A, its columns have null and A, and bar 1 has A throughout.
            const CDynaSymbolChunk* inForce = nullptr;
            for (const CMeasure* measure : staff->GetMeasures()) {
                if (!measure)
                    continue;
                const std::string bar = where + ", bar " + std::to_string(staff->IndexOfMeasure(measure));
                if (measure->GetStartDynamic() != inForce)
                    return bar + " does not start with the dynamic in force";
                for (const CMeasureChunk* chunk : measure->GetChunks()) {
                    // The walk takes the symbols in the order of the measure's list and treats
                    // that as their order in time. At equal positions the list order therefore
                    // decides whether a column comes under the mark.
                    if (const auto* mark = dynamic_cast<const CDynaSymbolChunk*>(chunk)) {
                        marks.push_back(mark);
                        inForce = mark;
                    } else if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                               event && chunk->GetKind() == kVerticalEventKind) {
                        // Checked for symbols whose kind is exactly that of a vertical event.
                        // Derived types with another kind are passed over here and in the count
                        // below, and the two places must stay alike or the totals would differ.
                        if (event->GetDynamic() != inForce)
                            return bar + ": an event does not have the dynamic in force at its place";
                        // Becomes true at the first column that stands under a mark. The caller
                        // counts such steps to see whether the run had chains to test at all.
                        anyEventGoverned = anyEventGoverned || inForce;
                    }
                }
                // After the last symbol the value in force is either the bar's own last mark or
                // the one it started with, so one comparison covers both cases. It is carried on
                // unchanged to the next bar.
                if (measure->GetEndDynamic() != inForce)
                    return bar + " does not end with the dynamic in force";
            }
            for (const CDynaSymbolChunk* mark : marks) {
                // Counts what points at the mark, to be compared with the lengths of its lists.
                // For mark A in the example above this gives one start, two ends and two events.
                std::size_t starts = 0, ends = 0, events = 0;
                for (const CMeasure* measure : staff->GetMeasures()) {
                    if (!measure)
                        continue;
                    // Exactly one entry is required: zero means the list was not extended, and two
                    // that an entry was added again without removing the old one.
                    const auto once = [](const auto& list, const auto* item) {
                        return std::count(list.begin(), list.end(), item) == 1;
                    };
                    starts += measure->GetStartDynamic() == mark ? 1 : 0;
                    ends += measure->GetEndDynamic() == mark ? 1 : 0;
                    // The mark has two lists of measures: with false those that start under it,
                    // with true those that end under it. A bar through which the mark simply lasts
                    // must be in both.
                    if ((measure->GetStartDynamic() == mark && !once(mark->GetMeasures(false), measure)) ||
                        (measure->GetEndDynamic() == mark && !once(mark->GetMeasures(true), measure)))
                        return where + ": a mark does not list a measure it governs once";
                    for (const CMeasureChunk* chunk : measure->GetChunks()) {
                        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                        if (event && chunk->GetKind() == kVerticalEventKind && event->GetDynamic() == mark) {
                            ++events;
                            if (!once(mark->GetEvents(), event))
                                return where + ": a mark does not list an event it governs once";
                        }
                    }
                }
                // Each governed item has been found once in its list by now. If a list is
                // nevertheless longer than the count, it holds something that no longer points at
                // the mark, such as a bar that was deleted or moved. Equal sizes rule this out
                // without looking at the entries.
                if (mark->GetMeasures(false).size() != starts || mark->GetMeasures(true).size() != ends ||
                    mark->GetEvents().size() != events)
                    return where + ": a mark lists what it does not govern";
            }
        }
    }
    return {};
}

// Runs the common list of edits on a fresh fixture and checks the clef lists of the staves after
// the steps. The expectations at the end are about the run itself: they fail when so many edits
// are refused that passing would prove little.
void RunSequence(std::uint32_t seed, bool withSignatures = true) {
    TScoreUndoFixture fixture(withSignatures);
    // CheckClefLists needs somewhere to report clef changes inside a bar. This run does not
    // evaluate it; the test with clef changes does.
    bool changed = false;
    const TUndoRunResult result = RunUndoProperty(fixture.document, ScoreActions(), seed, kSteps,
                                                  [&] { return CheckClefLists(fixture.Score(), changed); });
    // Printed before the expectations, so that the seed and the counts are in the output even when
    // one of them fails.
    PrintUndoRun(seed, result);
    EXPECT_EQ(result.failure, "");
    // The limits are a quarter, a tenth and a twentieth of the steps. They leave room for refused
    // edits, yet they fail if a change to the list makes most actions end without doing anything.
    EXPECT_GT(result.edits, kSteps / 4);
    EXPECT_GT(result.undos, kSteps / 10);
    EXPECT_GT(result.redos, kSteps / 20);
}

TEST(ScoreOperationsPropertyTest, FixedSeed) {
    RunSequence(kFixedSeed);
}

// Without key signatures the measure swaps of part linking (refused under a key) run too.
TEST(ScoreOperationsPropertyTest, FixedSeedWithoutSignatures) {
    RunSequence(kFixedSeed, false);
}

// Dynamic marks join the edits, and after every step each staff keeps the dynamics a relink would give it:
// marks moved, deleted and brought back, and bars inserted, deleted, swapped and moved between staves. The
// edits empty the bars as the run goes on (the voices of whole staves go), so what shows that the run tried
// the chains is the steps after which some mark governed some column, not the count of edits.
TEST(ScoreOperationsPropertyTest, FixedSeedWithDynamicMarks) {
    TScoreUndoFixture fixture(true);
    // Marks from the start, before and after the columns of the first two staves.
    for (const auto& [staff, system, position] : {std::tuple{0, 0, 0x7000}, {0, 2, 0x1000}, {1, 1, 0x2000}}) {
        // These marks go in without the recorder, before the run starts: they belong to the
        // initial state and no undo takes them away. The test creates them with new and hands them
        // to the measure, and deletes nothing itself. The position is set first, so the mark has
        // its place when the bar receives it.
        auto* mark = new CDynaSymbolChunk(fixture.document.Next());
        mark->SetPosition(position);
        Manager(fixture.Score()).GetStaff(staff)->GetMeasure(system)->AddChunk(*mark);
    }
    int governedSteps = 0;
    const TUndoRunResult result =
        RunUndoProperty(fixture.document, ScoreActionsWithDynamics(), kFixedSeed, kSteps, [&] {
            // A fresh flag for each step; what counts is the state after this step, not whether a
            // mark ever governed a column before.
            bool governed = false;
            std::string problem = CheckDynamics(fixture.Score(), governed);
            governedSteps += governed ? 1 : 0;
            // An empty text means that the chains are in order; anything else comes back as the
            // run's failure, which the expectation below then shows.
            return problem;
        });
    PrintUndoRun(kFixedSeed, result);
    std::cout << "steps after which a mark governed a column: " << governedSteps << "\n";
    EXPECT_EQ(result.failure, "");
    // More than 250 of the 2500 steps must leave a column under a mark. Without this limit a run
    // that lost its marks or notes early would pass, although it had nothing left to check.
    EXPECT_GT(governedSteps, kSteps / 10);
}

// Clefs put into random bars at random places (inside the bar as well as at its start) with a random kind,
// for the run that follows them through the edits of the others, listed three times like the dynamic marks.
std::vector<TUndoAction> ScoreActionsWithClefChanges() {
    std::vector<TUndoAction> actions = ScoreActions();
    // The added entries stand behind the common ones, like the dynamic marks, so the weights among
    // the other edits remain as they were.
    for (int copy = 0; copy < 3; ++copy) {
        actions.push_back({"clef inserted", [](std::mt19937& r, COperationRecorder& rec, CScore& s) {
                               static const std::int32_t kinds[] = {CClefChunk::kTreble, CClefChunk::kBass,
                                                                    CClefChunk::kAlto, CClefChunk::kTenor};
                               // Insertion and kind are two recorded changes in one edit, so undo
                               // must take back both together. The position may be 0, the start of
                               // the bar, as well as any later multiple of 0x1000 up to 0x8000.
                               CClefChunk* clef = InsertClef(&rec, *AnyMeasure(r, s), AnyPosition(r),
                                                             static_cast<TObjectId>(rec.NewObjectId()));
                               // Unlike the chord action this one also draws the tenor clef. The
                               // kind drawn may be the one the new clef has already, in which case
                               // the answer is whatever the command gives for an unchanged value.
                               return clef && clef->SetClefWithUndo(&rec, kinds[Pick(r, 4)]);
                           }});
    }
    return actions;
}

// Clefs come, move, change and go among the other edits, and after every step each staff keeps the clefs a
// relink would give it. What shows that the run tried the lists is the steps after which some column stood
// after a clef change inside its bar.
TEST(ScoreOperationsPropertyTest, FixedSeedWithClefChanges) {
    TScoreUndoFixture fixture(true);
    int changedSteps = 0;
    const TUndoRunResult result =
        RunUndoProperty(fixture.document, ScoreActionsWithClefChanges(), kFixedSeed, kSteps, [&] {
            // Set by the check when some column stands behind a clef change within its own bar. A
            // clef at the start of a bar is the simple case, so a step where it stays false says
            // little about the lists.
            bool changed = false;
            std::string problem = CheckClefLists(fixture.Score(), changed);
            changedSteps += changed ? 1 : 0;
            return problem;
        });
    PrintUndoRun(kFixedSeed, result);
    std::cout << "steps after which a column stood after a clef change in its bar: " << changedSteps << "\n";
    EXPECT_EQ(result.failure, "");
    // Guards against a run whose bars were emptied so early that clefs inside them had no columns
    // to govern: more than a tenth of the steps must have had such a column.
    EXPECT_GT(changedSteps, kSteps / 10);
}

TEST(ScoreOperationsPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = UndoPropertyRunSeed();
    // Printed before the run begins, so the seed is known even if an edit crashes the program and
    // the result is never printed.
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunSequence(seed);
}

}  // namespace
}  // namespace corv::test
