#pragma once
// Builds the part a NIFF file is read into. The import first makes one bar per NIFF system (a line of music)
// with a measure on every staff the line shows; the barlines of the line then cut that bar into the bars the
// file draws. Symbols are placed by their page-unit x from the start of the line: the builder finds the bar
// under the x and the measure of the current staff in it. Every object gets a fresh id from the recorder,
// which keeps no undo history, so everything applies at once. Finish links clefs, keys and time signatures
// along the part and paginates.

#include <cstdint>
#include <map>
#include <vector>

#include "interchange/niff/CNiffRead.h"

namespace corv {

class CBarlineChunk;
class CDurationChunk;
class CMeasure;
class COperationRecorder;
class CNoteChunk;
class CPart;
class CRestChunk;
class CScore;
class CStemChunk;
class CSystem;
class CSystemManager;
class CVerticalEventChunk;

class CNiffPartBuilder {
public:
    // The place of a measure's content: 0 at its left edge, kSpan at its right.
    static constexpr std::int32_t kSpan = 0x8000;
    // A voice slot of -1 asks for the first free slot of the event.
    static constexpr int kAnyVoice = -1;

    CNiffPartBuilder(CPart& part, COperationRecorder& recorder);
    ~CNiffPartBuilder();
    CNiffPartBuilder(const CNiffPartBuilder&) = delete;
    CNiffPartBuilder& operator=(const CNiffPartBuilder&) = delete;

    // First pass. The next line of music: the part's first bar for the first call, a new bar after the last one
    // afterwards; every staff gets a hidden measure in it, which AddStaffMeasure shows.
    CSystem* NewSystem();
    // Shows the measure of the staff (created, with the staves before it, when the part has fewer) in the
    // current line, gives it the staff space of the rectangle (page units) and widens the line to it.
    CMeasure* AddStaffMeasure(int staffNumber, const TNiffRect32& rect);
    // Creates staves until the part has more than n.
    void EnsureStaffCount(int n);

    // Second pass. Moves to the next line (the first after ResetLine); false at the last.
    void ResetLine() { m_line = -1; }
    bool NextSystem();
    // Moves to the next staff shown in the current line (the first after ResetStaff); false when none is left.
    void ResetStaff() { m_staff = -1; }
    bool NextStaff();
    // Makes the staff of that number current, when the current line shows it.
    bool SelectStaff(int staffNumber);
    int CurrentStaffNumber() const;
    // The barline that opens the current line.
    CBarlineChunk* LineStartBarline() const;
    // The rectangle the current staff had in the file, in page units: the staff's own when the line showed its
    // staves out of order.
    TNiffRect32 CurrentStaffRect() const;

    // The bar under x (page units from the start of the current line) and x within it. A negative x gives the
    // line's first bar; an x past the end of the line gives none.
    CSystem* FindSystemAt(std::int32_t x, std::int32_t& within) const;
    // The barline at x: a bar start or end within a head's width of x, or the barline made by splitting the
    // bar under x there. None past the end of the line.
    CBarlineChunk* GetBarlineAt(std::int32_t x);

    // Chords, rests and notes. None when x lies past the line (nothing is made then).
    CVerticalEventChunk* CreateVerticalEvent(std::int32_t x, bool grace);
    CRestChunk* CreateRest(CVerticalEventChunk& event, int voice, int code, int dots);
    CStemChunk* CreateStem(CVerticalEventChunk& event, int voice, int code, int dots, bool up, bool beamedFromLeft);
    CNoteChunk* AddNote(CStemChunk& chord, std::int32_t staffPosition);
    // Ties the note to the next note of the same pitch on its staff.
    void CreateTie(CNoteChunk& note, bool hidden, bool below);
    // A slur from the first chord to the last (either may come first).
    void CreateSlur(CDurationChunk& first, CDurationChunk& last, bool below);

    // Signatures at x in the current staff's measure of the bar under x.
    void CreateClef(std::int32_t x, std::int32_t kind, bool hidden);
    void CreateKeySignature(std::int32_t x, int kind, int count);
    void CreateTimeSignature(std::int32_t x, std::int32_t numerator, std::int32_t denominator);

    // Links clefs, keys and time signatures along the part, gives events their times and paginates; the
    // destructor calls it when the caller did not.
    void Finish();

private:
    struct TLine {
        CSystem* first = nullptr;
        std::vector<TNiffRect32> rects;  // in the order the staves were added
        std::vector<int> staves;         // the staff number of each rectangle
    };
    // The bars of the current line, in order.
    std::vector<CSystem*> LineBars() const;
    CMeasure* MeasureAt(std::int32_t x, std::int32_t& position) const;
    std::int32_t PositionIn(const CSystem& bar, std::int32_t within) const;

    CPart& m_part;
    COperationRecorder& m_recorder;
    CScore* m_score = nullptr;
    CSystemManager* m_manager = nullptr;
    std::vector<TLine> m_lines;
    int m_line = -1;
    int m_staff = -1;
    bool m_firstSystemTaken = false;
    bool m_finished = false;
    // The chords of the beam being gathered, per staff and voice slot.
    std::map<std::pair<int, int>, std::vector<CDurationChunk*>> m_beams;
};

}  // namespace corv
