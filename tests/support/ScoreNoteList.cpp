/*
 * Brings a score part and the text of the verovio tool into the same kind of list, so that a test
 * can compare them. ListScoreNotes walks staves, measures, chunks, voice slots and heads while it
 * keeps a running bar start in quarter notes; ParseVerovioNotes fills the list from text instead.
 * Both sort the notes the same way at the end but leave the graces in the order they were met.
 * FormatNoteList turns either list into lines of the form the parser reads.
 */
#include "support/ScoreNoteList.h"

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace corv::test {

namespace {

// Ticks of a quarter note: a whole note is 0x2A000.
constexpr double kQuarterTicks = 0x2A000 / 4.0;
// The same 43008 ticks as an integer, for GetDurationInUnits; dividing its result by kQuarterTicks
// gives quarter notes.
constexpr std::int32_t kQuarterUnits = 0x2A000 / 4;

// Length of one bar in quarter notes: 6/8 gives 4.0 * 6 / 8 = 3. A system without a time signature
// counts as 4.
double BarQuarters(const CSystem& system) {
    const CTimeSignatureChunk* time = system.GetTimeSignature();
    if (!time)
        return 4;
    const int beats = time->GetNumerator();
    // A zero denominator takes the numerator's value, so the quotient comes to 4 quarters; if both
    // are zero, the last line returns 4 as well.
    const int type = time->GetDenominator() != 0 ? time->GetDenominator() : beats;
    return type > 0 ? 4.0 * beats / type : 4;
}

void Sort(std::vector<TScoreNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const TScoreNote& a, const TScoreNote& b) {
        if (a.staff != b.staff)
            return a.staff < b.staff;
        // The two flags differ here, so this puts pitched notes before unpitched ones within a
        // staff.
        if (a.unpitched != b.unpitched)
            return b.unpitched;
        if (a.onset != b.onset)
            return a.onset < b.onset;
        if (a.pitch != b.pitch)
            return a.pitch < b.pitch;
        return a.duration < b.duration;
    });
}

// Where a percussion head shows, counted as on a five-line staff: the written place moves with the visible
// line count as the MusicXML export moves it (two lines down 2, four lines up 3, five lines up 4, relative
// to E4 at the fifth step).
int PlaceOnStaff(const CNoteBaseChunk& head, const CMeasure& measure) {
    const auto* note = dynamic_cast<const CNoteChunk*>(&head);
    if (!note)
        return 0;
    const int lines = measure.GetVisibleLineCount();
    // On five lines the 4 cancels the final -4, so a head at kBottomLine gives 0; on two lines the
    // same head gives -6, on four -1, and on other counts -4.
    const int shift = lines == 2 ? -2 : lines == 4 ? 3 : lines == 5 ? 4 : 0;
    return pitchword::StepOf(note->GetPitch()) - pitchword::kBottomLine + shift - 4;
}

}  // namespace

TScoreNoteList ListScoreNotes(const CPart& part, int firstStaff) {
    TScoreNoteList list;
    const CSystemManager& manager = *part.GetSystemManager();
    int number = firstStaff;
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        const CStaff& staff = *manager.GetStaff(s);
        // An ossia is passed over before the count goes up, so it leaves no gap in the staff
        // numbers.
        if (staff.IsOssia())
            continue;
        double barStart = 0;
        for (const CMeasure* measure : staff.GetMeasures()) {
            // A slot without a measure or system adds nothing to barStart.
            if (!measure || !measure->GetSystem())
                continue;
            // Starts afresh in each measure: graces at the end of one bar do not mark the first
            // note of the next.
            bool graceBefore = false;
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                if (!event)
                    continue;
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const CDurationChunk* voice = event->GetVoiceChunk(slot);
                    for (const CNoteBaseChunk* head : voice ? voice->CollectNotes() : std::vector<CNoteBaseChunk*>()) {
                        const bool unpitched = staff.IsPercussion();
                        const int pitch = unpitched ? PlaceOnStaff(*head, *measure) : head->GetMidiKey(true);
                        // Graces carry no onset or duration, only staff and pitch.
                        if (event->IsGrace()) {
                            list.graces.emplace_back(number, pitch);
                            continue;
                        }
                        list.notes.push_back({number, pitch, unpitched, barStart + event->GetTime() / kQuarterTicks,
                                              voice->GetDurationInUnits(kQuarterUnits) / kQuarterTicks, graceBefore});
                    }
                }
                // Set only after all voice slots are done, so each head of an event sees the event
                // before it. Chunks of other kinds between the two leave the flag alone.
                graceBefore = event->IsGrace();
            }
            // One system can stand for several bars of rest: a count of 4 in 3/4 moves the bar
            // start by 12 quarters. A count below 1 is taken as a single bar.
            const int copies = std::max(measure->GetSystem()->GetMultiRestCount(), 1);
            barStart += BarQuarters(*measure->GetSystem()) * copies;
        }
        ++number;
    }
    Sort(list.notes);
    return list;
}

TScoreNoteList ParseVerovioNotes(const std::vector<std::string>& lines, std::vector<std::string>& log) {
    TScoreNoteList list;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "log") {
            log.push_back(line);
            continue;
        }
        if (word != "staff")
            continue;
        TScoreNote note;
        std::string kind;
        in >> note.staff >> kind >> note.pitch;
        // Any kind other than "unpitched" and "grace" is read as a pitched note with onset and
        // duration. The text does not tell which notes follow graces, so afterGrace stays false.
        note.unpitched = kind == "unpitched";
        if (kind == "grace") {
            list.graces.emplace_back(note.staff, note.pitch);
        } else {
            in >> note.onset >> note.duration;
            list.notes.push_back(note);
        }
    }
    Sort(list.notes);
    return list;
}

// Four decimals hide tiny rounding differences: a third of a quarter prints as 0.3333 however it
// was summed. afterGrace is not printed.
std::vector<std::string> FormatNoteList(const TScoreNoteList& list) {
    std::vector<std::string> lines;
    char text[96];
    for (const TScoreNote& note : list.notes) {
        std::snprintf(text, sizeof text, "staff %d %s %d %.4f %.4f", note.staff, note.unpitched ? "unpitched" : "note",
                      note.pitch, note.onset, note.duration);
        lines.emplace_back(text);
    }
    for (const auto& [staff, pitch] : list.graces)
        lines.push_back("staff " + std::to_string(staff) + " grace " + std::to_string(pitch));
    return lines;
}

}  // namespace corv::test
