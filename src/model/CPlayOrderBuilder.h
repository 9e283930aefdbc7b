#pragma once
// Works out the order in which a part's systems are played from what its barlines say: repeat kinds, ending
// numbers, ending end flags, repeat counts and jumps (D.C., D.S., Fine, segno, coda, "To Coda"). A short-lived
// analyser: CPart::BuildPlayOrder makes one on the stack, runs it and drops it.
//
// The analysis is a pure function of the barline table, so it can be tried on tables written by hand. Every jump
// type is followed at most once per build and pass counts are bounded by the 32 bits of a pass mask, so any
// table, however damaged, gives a finite order.

#include <array>
#include <cstdint>
#include <vector>

namespace corv {

class CPart;
class CRepeatStructure;
class CSystemManager;

// What the play order reads of one barline.
struct TPlayOrderBarline {
    std::int32_t kind = 1;            // barline kind (plain 1 ... repeat kinds 4 to 8)
    std::uint32_t endingNumbers = 0;  // bit n-1: the ending opening here is played in pass n
    bool endingEnd = false;           // an ending closes here
    std::int32_t repeatCount = 2;     // passes of the section that opens here
    std::uint32_t jumps = 0;          // bit t set: a jump of type t (1..12) stands at the barline
};

// One played system: its index and how many times it was played before in this order.
struct TPlayStep {
    std::int32_t system = 0;
    std::int32_t playNumber = 0;
    bool operator==(const TPlayStep&) const = default;
};

class CPlayOrderBuilder {
public:
    // Passes are bits of a 32-bit mask; larger repeat counts are cut to this.
    static constexpr std::int32_t kMaxPasses = 32;

    // barlines[i] is the start barline of system i, barlines[n] the end barline of the last of n systems.
    explicit CPlayOrderBuilder(std::vector<TPlayOrderBarline> barlines);

    // The barline table of the part's systems; a missing barline reads as a plain one.
    static std::vector<TPlayOrderBarline> ReadBarlines(const CSystemManager& manager);
    // Fills `order` with the play order of the part's systems.
    static void BuildPlayOrder(const CPart& part, CRepeatStructure& order);

    std::vector<TPlayStep> Build();

private:
    struct TPassRecord {
        std::uint32_t mask = 0xFFFFFFFFu;  // bit k: played in pass k+1
        std::uint32_t nestedMask = 0;
        std::int32_t nestedCount = 0;
    };
    // PlayRepeat answers this when the whole play order ended inside the section.
    static constexpr int kOrderEnded = 0x7FFFFFFF;

    const TPlayOrderBarline& Start(int system) const { return m_barlines[static_cast<std::size_t>(system)]; }
    const TPlayOrderBarline& End(int system) const { return m_barlines[static_cast<std::size_t>(system) + 1]; }
    static bool Has(const TPlayOrderBarline& barline, int type) { return (barline.jumps >> type) & 1u; }
    bool& Taken(int type) { return m_taken[static_cast<std::size_t>(type)]; }

    void Prepare();
    int FindSystemWithJump(int type, bool onStartBarline) const;
    bool BeginsInRepeat() const;
    bool ToCodaAllowed() const;
    void Play(int system);
    void PlayRange(int first, int last);
    int PlayRepeat(int start, int end);

    void DcAlSegno();
    int DcAlCoda();
    int DsAlCoda();
    void DcAlFine();
    void DsAlFine();
    void Ds();
    void ToCoda();

    std::vector<TPlayOrderBarline> m_barlines;
    int m_systemCount = 0;
    std::vector<std::int32_t> m_playCounts;
    std::vector<TPlayStep> m_steps;
    std::array<bool, 13> m_taken{};
    std::array<bool, 13> m_present{};
    bool m_stopAtCoda = false;
    bool m_stopAtFine = false;
    bool m_stopAtDc = false;
    bool m_jumpsInRepeats = false;
};

}  // namespace corv
