// The system manager's finish of a part that recognition built: the measures tidied, the courtesy bars a page
// shows at its line ends merged into their neighbours, unread ending numbers counted, signatures and clefs
// chained again, the ossia staves a page found joined to their pairs, and tablature staves given the rhythm of
// the staff above.

#include "model/CSystemManager.h"

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "layout/CStaffTupletMatcher.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

#include <algorithm>
#include <map>
#include <vector>

namespace corv {

namespace {

constexpr int kBarlineKindParam = 0;
constexpr int kRepeatCountParam = 3;
constexpr std::int32_t kDefaultRepeatCount = 2;
constexpr std::uint32_t kUnreadEnding = 255;  // the numbers of an ending that recognition could not read

// The kind of a start barline that also opens the repeat its bar's clef-only neighbour opened.
std::int32_t WithLeftRepeat(std::int32_t kind) {
    switch (kind) {
        case CBarlineChunk::kDouble:
            return CBarlineChunk::kLeftRepeatAfterDouble;
        case CBarlineChunk::kFinal:
            return CBarlineChunk::kLeftRepeatAfterFinal;
        case CBarlineChunk::kRightRepeat:
            return CBarlineChunk::kDoubleRepeat;
        default:
            return CBarlineChunk::kLeftRepeat;
    }
}

bool ReapplyKeySignaturesWithUndo(CSystem& system, COperationRecorder* recorder) {
    bool done = true;
    for (CMeasure* measure : system.GetMeasures())
        if (measure && measure->OwnsKeySignature()) {
            CKeySignatureChunk& key = *measure->GetKeySignature();
            done = key.SetKeyWithUndo(recorder, key.GetCount(), key.GetKeyKind(), key.HasCourtesy()) && done;
        }
    return done;
}

bool ReapplyTimeSignatureWithUndo(CSystem& system, COperationRecorder* recorder) {
    if (!system.OwnsTimeSignature())
        return true;
    CTimeSignatureChunk& signature = *system.GetTimeSignature();
    return signature.SetSignatureWithUndo(recorder, signature.GetNumerator(), signature.GetDenominator(),
                                          signature.HasCourtesy());
}

bool HasRepeatLast(const CSystem* system) {
    return system && system->HasRepeatLastMeasure();
}

// The notation a recognised staff's line counts show. A staff whose first shown bar has at most four lines and
// whose later bars fewer than five is a percussion staff, and so is one that starts without a clef and reads
// the percussion clef somewhere; one with more six-line bars than five-line ones is a guitar tablature.
enum class TRecognisedKind { Standard, Percussion, Tablature };

TRecognisedKind RecognisedKindOf(const CStaff& staff) {
    constexpr int kLineCountParam = 4;
    const CMeasure* firstShown = staff.GetFirstShownMeasure();
    bool percussion = firstShown && firstShown->GetParam(kLineCountParam) <= 4;
    bool afterFirst = false;
    const CMeasure* first = staff.GetMeasure(0);
    const bool startsWithoutClef = !first || !first->GetClefAt(0);
    bool percussionClef = false;
    int sixLines = 0;
    int fiveLines = 0;
    for (const CMeasure* measure : staff.GetMeasures()) {
        if (!measure)
            continue;
        const std::int32_t lines = measure->GetParam(kLineCountParam);
        if (afterFirst && lines >= 5)
            percussion = false;
        afterFirst = afterFirst || measure == firstShown;
        const CClefChunk* clef = measure->GetClefAt(0);
        percussionClef = percussionClef || (clef && clef->GetClefKind() == CClefChunk::kPercussion);
        if (measure->IsShown()) {
            sixLines += lines == 6 ? 1 : 0;
            fiveLines += lines == 5 ? 1 : 0;
        }
    }
    if (percussion || (startsWithoutClef && percussionClef))
        return TRecognisedKind::Percussion;
    return fiveLines < sixLines ? TRecognisedKind::Tablature : TRecognisedKind::Standard;
}

bool ConvertRecognisedStaff(CStaff& staff, COperationRecorder* recorder) {
    constexpr int kGuitarStrings = 6;
    switch (RecognisedKindOf(staff)) {
        case TRecognisedKind::Percussion:
            return staff.MakePercussion(recorder);
        case TRecognisedKind::Tablature:
            return staff.MakeTablature(recorder, kGuitarStrings, nullptr, false);
        case TRecognisedKind::Standard:
            break;
    }
    return true;
}

}  // namespace

bool CSystemManager::FinishRecognition(COperationRecorder* recorder, std::int32_t joinOffsetVoices) {
    bool done = true;
    for (CStaff* staff : std::vector<CStaff*>(m_staves)) {
        staff->AfterLoad();
        done = ConvertRecognisedStaff(*staff, recorder) && done;
    }
    for (CStaff* staff : m_staves)
        staff->RebuildSpanningMarkings();
    for (CSystem* system : m_systems)
        system->FinishRecognition(recorder, joinOffsetVoices);
    done = MergeBarlines(recorder) && done;
    done = NumberUnreadEndings(recorder) && done;
    for (CStaff* staff : m_staves) {
        staff->RebuildSpanningMarkings();
        done = staff->RemoveRedundantKeySignatures(recorder) && done;
    }
    ChainTimeSignatures();
    done = RemoveUselessClefs(recorder) && done;
    // The voices of every staff take their order before the markings are rebuilt and again after them, before
    // the tablature staves read the rhythm of the staff above.
    ReorderVoicesDownward(recorder);
    for (CStaff* staff : m_staves)
        staff->RebuildSpanningMarkings();
    RefreshPedalsAll();
    ReorderVoicesDownward(recorder);
    MatchTablatureStaves();
    return done;
}

int CSystemManager::MatchTablatureStaves() {
    int matched = 0;
    for (std::size_t i = 1; i < m_staves.size(); ++i) {
        CStaff& above = *m_staves[i - 1];
        if (!m_staves[i]->IsTablature() || above.IsTablature() || above.IsPercussion())
            continue;
        CStaffTupletMatcher matcher;
        matched += matcher.Match(*m_staves[i], above) ? 1 : 0;
    }
    return matched;
}

bool CSystemManager::MergeBarlines(COperationRecorder* recorder) {
    bool done = true;
    // The count is read again after every merge: a merge removes a system.
    for (int a = 0; a + 1 < GetSystemCount();) {
        CSystem& system = *m_systems[static_cast<std::size_t>(a)];
        if (HasRepeatLast(&system) || HasRepeatLast(GetSystem(a - 1))) {
            ++a;
            continue;
        }
        std::map<TKindCode, int> kinds;
        system.CountKinds(kinds);
        if (kinds.count(kVerticalEventKind) != 0) {
            ++a;
            continue;
        }
        CBarlineChunk* start = system.GetStartBarline();
        CBarlineChunk* end = system.GetEndBarline();
        if (kinds.count(kClefKind) != 0) {
            // A clef alone before a left repeat: the clef joins the bar the repeat opens.
            if (end && start && end->GetBarlineKind() == CBarlineChunk::kLeftRepeat) {
                const std::int32_t kind = WithLeftRepeat(start->GetBarlineKind());
                done = end->MergeSystemsWithUndo(recorder) && done;
                done = start->SetParamWithUndo(recorder, kBarlineKindParam, kind) && done;
            }
            ++a;
            continue;
        }
        const bool key = kinds.count(kKeySignatureKind) != 0;
        const bool time = kinds.count(kTimeSignatureKind) != 0;
        CSystem* next = GetSystem(a + 1);
        std::map<TKindCode, int> nextKinds;
        next->CountKinds(nextKinds);
        const bool courtesyKey = !key && !time && nextKinds.count(kKeySignatureKind) != 0;
        if (a == 0 || !start || !end || (!key && !time && !courtesyKey)) {
            ++a;
            continue;
        }
        // Signatures standing alone after a line's last barline announce the next line's: the bar joins the one
        // before it, whose barline it takes.
        if (courtesyKey || key) {
            done = ReapplyKeySignaturesWithUndo(*next, recorder) && done;
            done = ReapplyKeySignaturesWithUndo(system, recorder) && done;
        }
        if (time) {
            done = ReapplyTimeSignatureWithUndo(*next, recorder) && done;
            done = ReapplyTimeSignatureWithUndo(system, recorder) && done;
        }
        done = end->SetParamWithUndo(recorder, kBarlineKindParam, start->GetBarlineKind()) && done;
        if (!start->MergeSystemsWithUndo(recorder)) {
            done = false;
            ++a;
        }
    }
    return done;
}

bool CSystemManager::NumberUnreadEndings(COperationRecorder* recorder) {
    if (m_systems.empty())
        return true;
    bool done = true;
    CBarlineChunk* first = m_systems.front()->GetStartBarline();
    std::uint32_t current = first ? first->GetEndingNumbers() : 0;
    // An unread ending at the very start of the part is the first ending, as one anywhere else would be.
    if (current == kUnreadEnding) {
        current = 1;
        done = first->SetAltRepeatNumWithUndo(recorder, current);
    }
    for (CSystem* system : m_systems) {
        CBarlineChunk* barline = system->GetEndBarline();
        if (!barline)
            continue;
        std::uint32_t numbers = barline->GetEndingNumbers();
        const bool closes = barline->IsEndingEnd();
        std::uint32_t carried = 0;
        if (closes && numbers != 0) {
            // An ending closes here and the next one opens: it plays the pass after the one that closed.
            // The numbers stop at the mask's highest bit: doubling past it would read as no ending at all.
            constexpr std::uint32_t kLastEnding = 0x80000000u;
            current = current == 0 ? 1 : current >= kLastEnding ? kLastEnding : current * 2;
            if (numbers == kUnreadEnding)
                numbers = current;
            carried = numbers;
        } else {
            if (numbers != 0) {
                current = numbers;
                if (numbers == kUnreadEnding)
                    numbers = current = 1;
            }
            carried = closes ? 0 : current;
        }
        if (numbers != barline->GetEndingNumbers())
            done = barline->SetAltRepeatNumWithUndo(recorder, numbers) && done;
        current = carried;
    }
    return done;
}

bool CSystemManager::RemoveUselessClefs(COperationRecorder* recorder) {
    bool done = true;
    const CPitchDeferralPass deferral(*this);
    for (CStaff* staff : m_staves)
        done = staff->RemoveUselessClefs(recorder) && done;
    return done;
}

void CSystemManager::LinkOssiaPairs() {
    for (std::size_t i = 0; i + 1 < m_staves.size(); ++i)
        if (m_staves[i]->IsOssia() && m_staves[i + 1]->IsOssia())
            m_staves[i]->MoveSpanningMarkingsTo(*m_staves[i + 1]);
}

bool CBarlineChunk::MergeSystemsWithUndo(COperationRecorder* recorder) {
    CSystem* left = GetLeftSystem();
    CSystem* right = GetRightSystem();
    if (!left || !right)
        return false;
    if (!DeleteJumpsWithUndo(recorder) || !SetAltRepeatEndWithUndo(recorder, false) ||
        !SetAltRepeatNumWithUndo(recorder, 0) || !SetParamWithUndo(recorder, kRepeatCountParam, kDefaultRepeatCount))
        return false;
    if (!left->AppendNextWithUndo(*right, recorder, false))
        return false;
    const std::int64_t width = std::int64_t{left->GetNominalWidth()} + right->GetNominalWidth();
    if (!left->SetWidthWithUndo(recorder, static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX))))
        return false;
    return right->DeleteWithUndo(recorder);
}

}  // namespace corv
