/*
 * Turns a table of barlines into a list of system plays. Build resets the state, Prepare notes
 * which jumps exist, and PlayRange walks the systems, handing repeated sections to PlayRepeat.
 * Both follow jumps, mostly by calling PlayRange again for the stretch to be replayed. This
 * recursion ends because a jump is marked in m_taken before its replay starts. The stop flags
 * reach into the nested calls and make PlayRepeat leave a section early.
 */
#include "model/CPlayOrderBuilder.h"

#include <algorithm>
#include <bit>

#include "model/CPart.h"
#include "model/CRepeatStructure.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"

namespace corv {
namespace {

using Jump = CJumpChunk::Type;

// A double repeat barline satisfies this and ClosesRepeat alike, so code that tests both depends
// on the order of its tests.
bool OpensRepeat(std::int32_t kind) {
    return kind == CBarlineChunk::kLeftRepeat || kind == CBarlineChunk::kDoubleRepeat ||
           kind == CBarlineChunk::kLeftRepeatAfterDouble || kind == CBarlineChunk::kLeftRepeatAfterFinal;
}

bool ClosesRepeat(std::int32_t kind) {
    return kind == CBarlineChunk::kRightRepeat || kind == CBarlineChunk::kDoubleRepeat;
}

// 1-based index of the highest set bit; 0 for none.
int HighestPass(std::uint32_t mask) {
    return std::bit_width(mask);
}

std::int32_t BoundedPasses(std::int32_t count) {
    return std::clamp(count, 0, CPlayOrderBuilder::kMaxPasses);
}

// Shifts left, dropping bits past 64 instead of shifting by the width or more.
std::uint64_t ShiftLeft(std::uint64_t value, int by) {
    return by >= 64 ? 0 : value << by;
}

}  // namespace

CPlayOrderBuilder::CPlayOrderBuilder(std::vector<TPlayOrderBarline> barlines) : m_barlines(std::move(barlines)) {
    if (m_barlines.empty())
        m_barlines.resize(1);
    // There is one barline more than there are systems; the single row added for an empty table
    // makes this 0, not -1.
    m_systemCount = static_cast<int>(m_barlines.size()) - 1;
}

std::vector<TPlayOrderBarline> CPlayOrderBuilder::ReadBarlines(const CSystemManager& manager) {
    const int count = manager.GetSystemCount();
    std::vector<TPlayOrderBarline> table(static_cast<std::size_t>(count) + 1);
    auto read = [](const CBarlineChunk* barline, TPlayOrderBarline& row) {
        if (!barline)
            return;
        row.kind = barline->GetBarlineKind();
        row.endingNumbers = barline->GetEndingNumbers();
        row.endingEnd = barline->IsEndingEnd();
        row.repeatCount = barline->GetRepeatCount();
        CBarlineChunk::TJumpTypeFlags present{};
        barline->MarkJumpTypes(present);
        for (int type = Jump::kDaCapoAlCoda; type <= Jump::kDalSegno; ++type) {
            if (present[static_cast<std::size_t>(type)])
                row.jumps |= 1u << type;
        }
    };
    for (int i = 0; i < count; ++i)
        read(manager.GetSystem(i)->GetStartBarline(), table[static_cast<std::size_t>(i)]);
    // Inner barlines were read as the start of the system after them; the last one has no such
    // system.
    if (count > 0)
        read(manager.GetSystem(count - 1)->GetEndBarline(), table.back());
    return table;
}

void CPlayOrderBuilder::BuildPlayOrder(const CPart& part, CRepeatStructure& order) {
    order.Clear();
    const CSystemManager* manager = part.GetSystemManager();
    if (!manager)
        return;
    CPlayOrderBuilder builder(ReadBarlines(*manager));
    for (const TPlayStep& step : builder.Build())
        order.Append({step.system, manager->GetSystem(step.system), step.playNumber});
}

// Can be run again on the same builder, as it resets all marks and counts and leaves the barlines
// alone. Prepare must come before PlayRange, which relies on m_present and m_jumpsInRepeats.
std::vector<TPlayStep> CPlayOrderBuilder::Build() {
    m_steps.clear();
    m_steps.reserve(CRepeatStructure::kReservedEntries);
    m_taken.fill(false);
    m_present.fill(false);
    m_stopAtCoda = m_stopAtFine = m_stopAtDc = m_jumpsInRepeats = false;
    Prepare();
    m_playCounts.assign(static_cast<std::size_t>(m_systemCount), 0);
    PlayRange(0, m_systemCount - 1);
    return std::move(m_steps);
}

void CPlayOrderBuilder::Prepare() {
    // From the back: a barline that closes a repeat puts the systems before it inside a repeated section until
    // the barline that opens it.
    bool inside = false;
    for (int i = m_systemCount - 1; i >= 0; --i) {
        const TPlayOrderBarline& barline = Start(i);
        // A double repeat must end up with inside true, so opening is tested before closing. The
        // jump test follows both, so a jump on the closing barline counts as inside.
        if (OpensRepeat(barline.kind))
            inside = false;
        if (ClosesRepeat(barline.kind))
            inside = true;
        const bool replays = Has(barline, Jump::kDaCapoAlCoda) || Has(barline, Jump::kDalSegnoAlCoda) ||
                             Has(barline, Jump::kDaCapoAlFine) || Has(barline, Jump::kDaCapoAlSegno) ||
                             Has(barline, Jump::kDalSegnoAlFine);
        if (inside && replays) {
            m_jumpsInRepeats = true;
            break;
        }
    }
    for (const TPlayOrderBarline& barline : m_barlines) {
        for (int type = 0; type < static_cast<int>(m_present.size()); ++type)
            m_present[static_cast<std::size_t>(type)] = m_present[static_cast<std::size_t>(type)] || Has(barline, type);
    }
}

// For a segno on barline 3 the start search answers 3, the system that begins there, and the end
// search 2, the system that finishes there. The first match wins; -1 means none.
int CPlayOrderBuilder::FindSystemWithJump(int type, bool onStartBarline) const {
    for (int i = 0; i < m_systemCount; ++i) {
        if (Has(onStartBarline ? Start(i) : End(i), type))
            return i;
    }
    // A sign after the last system starts nothing that can be played: one past the last.
    if (onStartBarline && m_systemCount > 0 && Has(End(m_systemCount - 1), type))
        return m_systemCount;
    return -1;
}

bool CPlayOrderBuilder::BeginsInRepeat() const {
    // A repeat whose opening barline is missing repeats from the first system.
    for (int i = 0; i < m_systemCount; ++i) {
        const TPlayOrderBarline& barline = End(i);
        // Closing is tested before opening, so a double repeat counts as the end of a section that
        // began at system 0.
        if (barline.endingNumbers != 0 || ClosesRepeat(barline.kind))
            return true;
        if (OpensRepeat(barline.kind))
            return false;
    }
    return false;
}

// A To Coda is passed over while a D.C. or D.S. al Coda of the piece is still to be taken. Those
// mark themselves taken before replaying, so the sign can work during the replay.
bool CPlayOrderBuilder::ToCodaAllowed() const {
    const bool dcPending = m_present[Jump::kDaCapoAlCoda] && !m_taken[Jump::kDaCapoAlCoda];
    const bool dsPending = m_present[Jump::kDalSegnoAlCoda] && !m_taken[Jump::kDalSegnoAlCoda];
    return !dcPending && !dsPending;
}

void CPlayOrderBuilder::Play(int system) {
    std::int32_t& count = m_playCounts[static_cast<std::size_t>(system)];
    m_steps.push_back({system, count});
    ++count;
}

void CPlayOrderBuilder::PlayRange(int first, int last) {
    // Limits outside the piece are cut. A segno or coda after the last system gives a first above
    // last, and nothing is played.
    first = std::max(first, 0);
    last = std::min(last, m_systemCount - 1);
    int i = first;
    while (i <= last) {
        if (i == 0 && BeginsInRepeat()) {
            i = PlayRepeat(0, last);
        } else if (OpensRepeat(Start(i).kind)) {
            i = PlayRepeat(i, last);
            // This test must precede the increment: kOrderEnded is the largest 32-bit int, and
            // adding 1 would overflow.
            if (i > last)
                return;
            ++i;
            continue;
        } else {
            Play(i);
            const TPlayOrderBarline& barline = End(i);
            if (Has(barline, Jump::kDaCapoAlFine) && !Taken(Jump::kDaCapoAlFine)) {
                DcAlFine();
                return;
            }
            if (Has(barline, Jump::kDalSegnoAlFine) && !Taken(Jump::kDalSegnoAlFine)) {
                DsAlFine();
                return;
            }
            // With jumps inside repeats, a jump outside them waits for its system's second play.
            if (m_playCounts[static_cast<std::size_t>(i)] > 1 || !m_jumpsInRepeats) {
                // These three replay a stretch and come back, so the walk continues with the next
                // system; they check m_taken themselves.
                if (Has(barline, Jump::kDaCapoAlSegno))
                    DcAlSegno();
                if (Has(barline, Jump::kDaCapoAlCoda))
                    DcAlCoda();
                if (Has(barline, Jump::kDalSegnoAlCoda))
                    DsAlCoda();
                if (Has(barline, Jump::kDalSegno) && !Taken(Jump::kDalSegno)) {
                    Ds();
                    return;
                }
                if (Has(barline, Jump::kToCoda) && !Taken(Jump::kToCoda) && ToCodaAllowed()) {
                    ToCoda();
                    return;
                }
                if (Has(barline, Jump::kDaCapo) && !Taken(Jump::kDaCapo)) {
                    // The piece is played again from the start up to this system, and ends there.
                    Taken(Jump::kDaCapo) = true;
                    // In a piece of six systems without repeats, a D.C. at the end of system 3
                    // gives 0 1 2 3 0 1 2 3; systems 4 and 5 are not played.
                    last = i;
                    i = 0;
                    continue;
                }
            }
        }
        if (i > last)
            return;
        ++i;
    }
}

// Finds the end of the section, gives each system a mask of the passes it plays in, then walks the
// section once per pass. Answers the section's last system, `end` when a stop flag cut it short,
// or kOrderEnded.
int CPlayOrderBuilder::PlayRepeat(int start, int end) {
    // The section ends at the first system whose end barline closes it without opening an ending.
    int regionEnd = end;
    for (int i = start; i <= end; ++i) {
        const TPlayOrderBarline& barline = End(i);
        // A repeat barline that also opens an ending, as between endings 1 and 2, does not end the
        // section. If no barline closes it, the section runs to `end`.
        if (barline.endingNumbers == 0 && (barline.endingEnd || ClosesRepeat(barline.kind))) {
            regionEnd = i;
            break;
        }
    }

    // With a count of 0 and no endings, the masks all become 0 and the section is skipped.
    int passes = BoundedPasses(Start(start).repeatCount);
    std::vector<TPassRecord> records;
    records.reserve(static_cast<std::size_t>(regionEnd - start + 1));
    TPassRecord record;
    std::uint32_t nested = 0;
    for (int j = start; j <= regionEnd; ++j) {
        const TPlayOrderBarline& barline = Start(j);
        // The record carries over from system to system. It is reset before the new ending is
        // read, since one barline can close ending 1 and open ending 2.
        if (barline.endingEnd)
            record = TPassRecord{};
        if (barline.endingNumbers != 0) {
            record.mask = barline.endingNumbers;
            // A left repeat standing where an ending opens is nested in that ending; at `start` it
            // is the section's own opening.
            if (OpensRepeat(barline.kind) && j != start) {
                record.nestedMask = barline.endingNumbers;
                record.nestedCount = barline.repeatCount;
            }
            passes = std::max(passes, HighestPass(barline.endingNumbers));
        }
        records.push_back(record);
        nested |= record.nestedMask;
    }

    // Each pass becomes one bit, or, where a repeat is nested in it, as many bits as the nested repeat plays;
    // bits past the 32 of a mask are dropped.
    int expandedPasses = 0;
    // Take two passes with a two-time repeat nested in ending 1. Systems outside the endings get
    // binary 101, those in ending 1 get 011 and those in ending 2 get 100. So pass 0 plays the
    // opening and ending 1, pass 1 only ending 1 again, and pass 2 the opening and ending 2.
    for (TPassRecord& each : records) {
        std::uint64_t mask = 0;
        for (int m = passes - 1; m >= 0; --m) {
            const bool played = (each.mask >> m) & 1u;
            if ((nested >> m) & 1u) {
                const int width = std::clamp(each.nestedCount, 2, kMaxPasses);
                mask = ShiftLeft(mask, width) | (played ? 1u : 0u);
                // The bits above the lowest are the extra rounds of the nested repeat, in which
                // only systems of that ending play.
                if ((each.nestedMask >> m) & 1u)
                    mask |= ((std::uint64_t{1} << width) - 1) & ~std::uint64_t{1};
            } else {
                mask = ShiftLeft(mask, 1) | (played ? 1u : 0u);
            }
        }
        each.mask = static_cast<std::uint32_t>(mask);
        expandedPasses = std::max(expandedPasses, HighestPass(each.mask));
    }

    for (int pass = 0; pass < expandedPasses; ++pass) {
        int g = start;
        while (g <= regionEnd && g <= end) {
            const TPassRecord& own = records[static_cast<std::size_t>(g - start)];
            if (!((own.mask >> pass) & 1u)) {
                ++g;
                continue;
            }
            Play(g);
            const TPlayOrderBarline& barline = End(g);
            // The caller passed its own last system as `end`, so answering it finishes the
            // caller's range too.
            if ((m_stopAtFine && Has(barline, Jump::kFine)) || (m_stopAtDc && Has(barline, Jump::kDaCapo)) ||
                (m_stopAtCoda && Has(barline, Jump::kCoda)))
                return end;

            if (Has(barline, Jump::kToCoda) && !Taken(Jump::kToCoda) && ToCodaAllowed()) {
                const int coda = FindSystemWithJump(Jump::kCoda, true);
                // A coda at regionEnd or beyond counts as outside the section. During a coda
                // replay it is not played here, because the caller that began the replay goes on
                // by itself.
                if (coda < start || coda > regionEnd - 1) {
                    Taken(Jump::kToCoda) = true;
                    if (!m_stopAtCoda && coda != -1)
                        PlayRange(coda, m_systemCount - 1);
                    return kOrderEnded;
                }
                // The coda lies inside the section: this pass goes on there. The jumps at the barline just
                // left are not followed, as its system did not end its pass.
                Taken(Jump::kToCoda) = true;
                g = coda;
                continue;
            }

            int next = g + 1;
            // The jumps below wait for the last pass this system plays in: mask 11 jumps in pass
            // 1, mask 01 already in pass 0.
            if (HighestPass(own.mask) == pass + 1) {
                if (Has(barline, Jump::kDaCapoAlSegno))
                    DcAlSegno();
                // After a coda replay the pass goes on after the coda system; a coda before the section
                // leaves the pass where it was.
                if (Has(barline, Jump::kDaCapoAlCoda)) {
                    const int coda = DcAlCoda();
                    if (coda >= start)
                        next = coda + 1;
                }
                if (Has(barline, Jump::kDalSegnoAlCoda)) {
                    const int coda = DsAlCoda();
                    if (coda >= start)
                        next = coda + 1;
                }
                if (Has(barline, Jump::kDaCapoAlFine) && !Taken(Jump::kDaCapoAlFine)) {
                    DcAlFine();
                    return kOrderEnded;
                }
                if (Has(barline, Jump::kDalSegnoAlFine) && !Taken(Jump::kDalSegnoAlFine)) {
                    DsAlFine();
                    return kOrderEnded;
                }
                if (Has(barline, Jump::kDalSegno) && !Taken(Jump::kDalSegno)) {
                    const int segno = FindSystemWithJump(Jump::kSegno, true);
                    Taken(Jump::kDalSegno) = true;
                    if (segno < start || segno > regionEnd - 1) {
                        if (segno >= 0)
                            PlayRange(segno, m_systemCount - 1);
                        return kOrderEnded;
                    }
                    next = segno;
                }
                if (Has(barline, Jump::kDaCapo) && !Taken(Jump::kDaCapo)) {
                    Taken(Jump::kDaCapo) = true;
                    // Makes the replay leave the section when it first plays this system, instead
                    // of running the remaining passes.
                    m_stopAtDc = true;
                    PlayRange(0, g);
                    m_stopAtDc = false;
                }
            }
            g = next;
        }
    }
    return regionEnd;
}

void CPlayOrderBuilder::DcAlSegno() {
    if (Taken(Jump::kDaCapoAlSegno))
        return;
    Taken(Jump::kDaCapoAlSegno) = true;
    const int segno = FindSystemWithJump(Jump::kSegno, false);
    if (segno >= 0)
        PlayRange(0, segno);
}

// Answers the system that ends at the coda, or -1 if the jump was already taken or there is no
// coda; PlayRepeat picks its next system from this. The stop flag is lowered again because normal
// play follows.
int CPlayOrderBuilder::DcAlCoda() {
    if (Taken(Jump::kDaCapoAlCoda))
        return -1;
    Taken(Jump::kDaCapoAlCoda) = true;
    const int coda = FindSystemWithJump(Jump::kCoda, false);
    if (coda < 0)
        return -1;
    m_stopAtCoda = true;
    PlayRange(0, coda);
    m_stopAtCoda = false;
    return coda;
}

int CPlayOrderBuilder::DsAlCoda() {
    if (Taken(Jump::kDalSegnoAlCoda))
        return -1;
    // Marked even when a sign turns out to be missing, so a jump that cannot be followed does not
    // hold back To Coda.
    Taken(Jump::kDalSegnoAlCoda) = true;
    const int coda = FindSystemWithJump(Jump::kCoda, false);
    const int segno = FindSystemWithJump(Jump::kSegno, true);
    if (coda < 0 || segno < 0)
        return -1;
    m_stopAtCoda = true;
    PlayRange(segno, coda);
    m_stopAtCoda = false;
    return coda;
}

void CPlayOrderBuilder::DcAlFine() {
    if (Taken(Jump::kDaCapoAlFine))
        return;
    Taken(Jump::kDaCapoAlFine) = true;
    // Stays set until the next Build, as the callers end their range after this replay. Without a
    // Fine the last system is -1 and nothing is replayed.
    m_stopAtFine = true;
    PlayRange(0, FindSystemWithJump(Jump::kFine, false));
}

void CPlayOrderBuilder::DsAlFine() {
    if (Taken(Jump::kDalSegnoAlFine))
        return;
    Taken(Jump::kDalSegnoAlFine) = true;
    const int segno = FindSystemWithJump(Jump::kSegno, true);
    if (segno < 0)
        return;
    m_stopAtFine = true;
    PlayRange(segno, FindSystemWithJump(Jump::kFine, false));
}

void CPlayOrderBuilder::Ds() {
    if (Taken(Jump::kDalSegno))
        return;
    Taken(Jump::kDalSegno) = true;
    const int segno = FindSystemWithJump(Jump::kSegno, true);
    // The replay runs to the last system, so PlayRange returns after it; going on would play the
    // tail twice.
    if (segno >= 0)
        PlayRange(segno, m_systemCount - 1);
}

void CPlayOrderBuilder::ToCoda() {
    if (Taken(Jump::kToCoda))
        return;
    Taken(Jump::kToCoda) = true;
    if (!ToCodaAllowed())
        return;
    const int coda = FindSystemWithJump(Jump::kCoda, true);
    // While m_stopAtCoda is set, returning is enough: the replay's range ends and its starter goes
    // on.
    if (coda != -1 && !m_stopAtCoda)
        PlayRange(coda, m_systemCount - 1);
}

}  // namespace corv
