#include "recognition/driver/RecognisedNotes.h"

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"

#include <cstdio>
#include <map>
#include <numeric>
#include <utility>

namespace corv {

namespace {

constexpr std::int32_t kWholeTicks = CDurationChunk::kBreveTicks / 2;

// Which stave line of its page a staff's bar was read from: a bar whose source rectangle lies on another page,
// or does not overlap the previous bar's rows, starts a new line.
class CLineCounter {
public:
    // Fills the page, line and bar in the line of anything read from an image (a note, a bar).
    template <class TRead>
    void Next(const SourceImageRect& rect, TRead& note) {
        if (!rect.HasImage()) {
            note.page = note.line = note.lineBar = -1;
            return;
        }
        if (!m_seen || rect.page != m_last.page) {
            m_line = 0;
            m_bar = 0;
        } else if (rect.top > m_last.bottom || rect.bottom < m_last.top) {
            ++m_line;
            m_bar = 0;
        } else {
            ++m_bar;
        }
        m_seen = true;
        m_last = rect;
        note.page = rect.page;
        note.line = m_line;
        note.lineBar = m_bar;
    }

private:
    bool m_seen = false;
    SourceImageRect m_last;
    int m_line = 0;
    int m_bar = 0;
};

int StaffOfHead(int ownStaff, std::int32_t pitch) {
    switch (pitchword::StaffFlagOf(pitch)) {
        case pitchword::kStaffAbove:
            return ownStaff - 1;
        case pitchword::kStaffBelow:
            return ownStaff + 1;
        default:
            return ownStaff;
    }
}

// Calls visit(part, staff, system, measure, lines) for every shown bar of the score: part by part, staff by staff,
// the bars of a staff in system order; `lines` counts the staff's own stave lines.
template <class TVisit>
void ForEachShownBar(const CScore& score, TVisit visit) {
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager* manager = static_cast<CPart&>(score.GetPart(p)->GetPartObject()).GetSystemManager();
        if (!manager)
            continue;
        for (const CStaff* staff : manager->GetStaves()) {
            CLineCounter lines;
            for (const CSystem* system : manager->GetSystems()) {
                for (const CMeasure* measure : system->GetMeasures()) {
                    if (measure->GetStaff() == staff && measure->IsShown())
                        visit(p, *staff, *system, *measure, lines);
                }
            }
        }
    }
}

}  // namespace

std::vector<TRecognisedNote> ListRecognisedNotes(const CScore& score) {
    std::vector<TRecognisedNote> notes;
    // Beams are numbered per staff of their heads: a chord of one staff's bar whose heads stand on the staff
    // above or below (a beam between the staves) numbers its beam among that staff's beams.
    std::map<std::pair<int, int>, std::map<const CLongChunkData*, int>> beamsOfStaff;
    ForEachShownBar(
        score, [&](int part, const CStaff& staff, const CSystem& system, const CMeasure& measure, CLineCounter& lines) {
            TRecognisedNote where;
            where.part = part;
            where.bar = system.GetIndex();
            lines.Next(measure.GetSourceImageRect(), where);
            int eventIndex = 0;
            for (const CMeasureChunk* chunk : measure.GetChunks()) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                if (!event)
                    continue;
                where.event = eventIndex++;
                where.eventPosition = event->GetPosition();
                where.onset = event->GetTime();
                where.grace = event->IsGrace();
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
                    if (!chord)
                        continue;
                    TRecognisedNote note = where;
                    note.voice = slot;
                    note.code = chord->GetDurationCode();
                    note.dots = chord->GetDots();
                    const CLongChunkData* beam = chord->GetBeam();
                    for (const CNoteChunk* head : chord->GetNotes()) {
                        note.staff = StaffOfHead(staff.GetIndex(), head->GetPitch());
                        if (beam) {
                            auto& beams = beamsOfStaff[{part, note.staff}];
                            note.beam = beams.emplace(beam, static_cast<int>(beams.size())).first->second;
                        }
                        note.position = pitchword::StepOf(head->GetPitch()) - pitchword::kBottomLine;
                        notes.push_back(note);
                    }
                }
            }
        });
    return notes;
}

std::vector<TRecognisedBar> ListRecognisedBars(const CScore& score) {
    std::vector<TRecognisedBar> bars;
    ForEachShownBar(
        score, [&](int part, const CStaff& staff, const CSystem& system, const CMeasure& measure, CLineCounter& lines) {
            TRecognisedBar bar;
            bar.part = part;
            bar.staff = staff.GetIndex();
            bar.bar = system.GetIndex();
            lines.Next(measure.GetSourceImageRect(), bar);
            bars.push_back(bar);
        });
    return bars;
}

std::string DurationClassName(int code) {
    static const char* const kNames[] = {"breve", "whole", "half", "quarter", "eighth",
                                         "16th",  "32nd",  "64th", "128th"};
    return CDurationChunk::IsValidCode(code) ? kNames[code - 1] : "?";
}

std::string FormatRecognisedNote(const TRecognisedNote& note) {
    const std::int32_t divisor = std::gcd(note.onset, kWholeTicks);
    char onset[32];
    if (note.onset == 0 || divisor == kWholeTicks)
        std::snprintf(onset, sizeof onset, "%d", note.onset / kWholeTicks);
    else
        std::snprintf(onset, sizeof onset, "%d/%d", note.onset / divisor, kWholeTicks / divisor);
    char source[64] = "";
    if (note.page >= 0)
        std::snprintf(source, sizeof source, " (page %d line %d bar %d)", note.page + 1, note.line + 1,
                      note.lineBar + 1);
    char beam[16] = "-";
    if (note.beam >= 0)
        std::snprintf(beam, sizeof beam, "%d", note.beam + 1);
    char text[256];
    std::snprintf(text, sizeof text, "part %d staff %d bar %d%s voice %d position %d onset %s %s%s dots %d beam %s",
                  note.part + 1, note.staff + 1, note.bar + 1, source, note.voice + 1, note.position, onset,
                  note.grace ? "grace " : "", DurationClassName(note.code).c_str(), note.dots, beam);
    return text;
}

}  // namespace corv
