#pragma once
// Builds the part a NIFF file is read into. The import first makes one bar per NIFF system (a line of music)
// with a measure on every staff the line shows; the barlines of the line then cut that bar into the bars the
// file draws. Symbols are placed by their page-unit x from the start of the line: the builder finds the bar
// under the x and the measure of the current staff in it. Every object gets a fresh id from the recorder,
// which keeps no undo history, so everything applies at once. Finish links clefs, keys and time signatures
// along the part and paginates.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "interchange/niff/CNiffRead.h"

namespace corv {

class CAnchoredSpanData;
class CBarAppendPass;
class CBarlineChunk;
class CDurationChunk;
class CLongChunkData;
class CMeasure;
class COperationRecorder;
class CNoteChunk;
class CPart;
class CRestChunk;
class CScore;
class CStemChunk;
class CSystem;
class CSystemManager;
class CTupletChunkData;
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

    // Tuplets: the first chord of tuplet `id` makes it (actual : normal over that chord's event); each later
    // chord of it widens it to its event. An id that made no tuplet is ignored.
    void CreateTuplet(std::int32_t id, int actual, int normal, bool hidden, CDurationChunk& first);
    void ExtendTuplet(std::int32_t id, CDurationChunk& chunk);
    // A new tuplet of the file takes the id: the one made before under it is no longer extended.
    void ForgetTuplet(std::int32_t id) { m_tuplets.erase(id); }

    // Point symbols at x in the current staff's measure of the bar under x; nothing past the end of the line.
    void CreateDynamic(std::int32_t x, int kind, bool hidden);
    void CreateTempoWord(std::int32_t x, int word, bool hidden);
    void CreateTempoMark(std::int32_t x, int value, int dots, int beatsPerMinute, bool hidden);
    void CreateBreath(std::int32_t x, bool hidden);
    void CreatePedal(std::int32_t x, int kind, bool hidden);
    void CreateFingering(std::int32_t x, int number, bool hidden);
    void SetMeasureRepeat(std::int32_t x);
    // A jump in the first half of a bar goes to its start barline, else to its end barline.
    void CreateJump(std::int32_t x, int type, bool hidden);

    // Spans from one x to another on the current staff (an end past the line ends with the line).
    void CreateHairpin(std::int32_t start, std::int32_t end, int kind, bool hidden);
    void CreateOctaveLine(std::int32_t start, std::int32_t end, int kind, bool hidden);
    void CreateTrill(std::int32_t start, std::int32_t end, int accidental, bool hidden);
    // Six staff spaces from x.
    void CreateAccelerando(std::int32_t x, int kind);
    // From x to the end of its bar.
    void CreateCrescendoWord(std::int32_t x, int kind);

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
    // The measure under x and the place in it, with x past the end of the line taken as the line's end.
    CMeasure* SpanEndAt(std::int32_t x, std::int32_t& position) const;
    // Anchors the span on the current staff from one measure place to another and lays it out.
    void AnchorSpan(CAnchoredSpanData& data, CMeasure& startMeasure, std::int32_t start, CMeasure& endMeasure,
                    std::int32_t end);
    // A span between two x of the current staff; false (nothing attached) when the start lies past the line.
    bool CreateSpan(CAnchoredSpanData& data, std::int32_t start, std::int32_t end);
    bool CreateHairpinSpan(CAnchoredSpanData& data, std::int32_t start, std::int32_t end) {
        return CreateSpan(data, start, end);
    }
    // The slur's anchors just before the first chord's event and just after the last one's.
    void CreateSlurSpan(CAnchoredSpanData& data, CMeasure& first, std::int32_t from, CMeasure& last, std::int32_t to) {
        AnchorSpan(data, first, from, last, to);
    }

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
    // The tuplets made, by the file's id.
    std::map<std::int32_t, CTupletChunkData*> m_tuplets;
    // Open from construction to Finish: the part remembers the clef each measure carries in, and its staves index
    // which markings may cover a measure, so that a long file costs the same per bar however many came before.
    std::unique_ptr<CBarAppendPass> m_appendPass;
};

}  // namespace corv
