#pragma once
// The score builder: turns what page analysis found on one page into a page score. It makes the score's part,
// one system per line of staves with a measure per staff, splits each line into bars at the measure grid's
// boundaries (giving each barline its kind), takes the symbols the localizers hand over (ISymbolHandOver: each
// becomes its score object in the measure at its x), and at the end of the page derives the page's margins. Every
// change goes through a small recorder: the direct one applies it at once and keeps no undo history. Stages
// address staves through four cursors, each a page system and a stave of it. The symbol operations and the note
// family are defined in CScoreBuilderSymbols.cpp, the markings in CScoreBuilderSpans.cpp, ossia staves in
// CScoreBuilderOssia.cpp.
//
// Ids: every object of a page score, the builder's and those the score model makes itself (the pieces of beams
// and pedal lines, made whenever a marking is laid out), comes from one counter: once the builder has made its
// part, the part's own (the score document's when the score has one), so the two never hand out the same id.
// Ids are distinct within a page score; the run's merge gives every object of the merged score a fresh one.

#include "layout/CPageTemplate.h"
#include "model/CScoreObject.h"
#include "model/SourceImageRect.h"
#include "recognition/driver/CMeasureGrid.h"
#include "recognition/driver/ISymbolHandOver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corv {

class CAnchoredSpanData;
class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CDurationChunk;
class CMeasure;
class CNoteChunk;
class CPart;
class CRestChunk;
class CScore;
class CStaff;
class CStemChunk;
class CSystem;
class CSystemManager;
class CVerticalEventChunk;
struct TStaveEntry;
struct TSystemTable;

// Hands out object ids and applies the builder's structural changes to the model. Recognition uses the direct
// form: the changes happen at once and leave no undo history.
class CDirectRecorder {
public:
    // `idCounter` is the counter of the score the changes go to (the model's own id requests read it too).
    explicit CDirectRecorder(std::int32_t& idCounter) : m_idCounter(&idCounter) {}

    TObjectId NewId();
    // Draws later ids from `counter`, raised first to the last id this recorder gave.
    void UseCounter(std::int32_t& counter);
    // A new part of one staff and one system, added to `score`; its title space is not kept.
    CPart* AddPart(CScore& score);
    // A new staff at `index` (-1 the bottom) with a new, hidden measure in every system of the part.
    CStaff* CreateStaff(CSystemManager& manager, int index, std::int32_t ossiaKind = 0);
    // A new system at `index` (-1 the end) with a new, hidden measure for every staff; the barline at the
    // insertion point becomes its start barline.
    CSystem* InsertSystem(CSystemManager& manager, int index);
    void SetBarlineKind(CBarlineChunk& barline, std::int32_t kind);

private:
    std::int32_t* m_idCounter;
};

// One stave of a line, in page pixels. A stave of fewer than four lines is padded to the height of a five-line
// stave of the same spacing.
struct TPageStave {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int tableIndex = -1;  // its entry in the system table
    int lineCount = 0;
    int spacing = 0;          // pixels
    bool ossia = false;       // an ossia stave, added after the measure grid
    CStaff* staff = nullptr;  // an ossia stave's staff; the other staves find theirs among the measures in use

    // The staff position of pixel row y: 0x800400 on the middle line, 256 per half line spacing upwards.
    std::int32_t StavePitchEntry(int y) const;
};

// One line of staves on the page.
struct TPageSystem {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int originX = 0;  // the first stave's left x in the system table: the grid measures boundaries from it
    std::vector<TPageStave> staves;
};

// What the builder counted over its pages.
struct TRecogTotals {
    int systems = 0;
    int pagesEnded = 0;
    int largestStaves = 0;
    int largestCount = 0;
    int largestPage = 0;
    int smallestStaves = 2147483647;
    int smallestCount = 0;
    int smallestPage = 0;
};

class CScoreBuilder : public ISymbolHandOver {
public:
    static constexpr std::int32_t kPageUnitsPerInch = 9144;
    static constexpr std::int32_t kMaxTopMargin = 6858;  // three quarters of an inch
    static constexpr std::int32_t kSystemIndent = 2286;

    // `score` receives the part; `addStavesAtBottom` is the user's preference for where a part's new staves
    // go. Ids come from the score document's counter, or from the builder's own until it has made a part.
    CScoreBuilder(CScore& score, bool addStavesAtBottom);
    CScoreBuilder(const CScoreBuilder&) = delete;
    CScoreBuilder& operator=(const CScoreBuilder&) = delete;
    ~CScoreBuilder() override = default;

    CPart* AddPart();
    void ClosePart();
    // `format` holds the page's width and height in page units; `dpi` 0 or less is taken as 300.
    void BeginPage(const std::string& path, int pageNumber, const CPageTemplate& format, int dpi);
    // One system per line of staves of the table, then the staves' vertical spaces.
    void BuildSystems(const TSystemTable& table);
    // Splits every line at the grid's boundaries and gives their barlines the boundary's kind.
    void ApplyMeasureGrid(const CMeasureGrid& grid);
    // The barline at which a bar begins at page x `x` (pixels) of line `line`: the start barline near the
    // line's left end, the end barline near its right end, else the barline of a new split. Null when the line
    // does not exist.
    CBarlineChunk* AddMeasure(int line, int x);
    // Derives the page's margins and registers its format with the part.
    void EndPage();
    // After the ossia pass (CScoreBuilderOssia.cpp): every entry of `table` marked as an ossia becomes an ossia
    // stave above the page stave that follows it; then the page staves are numbered again in page order (their
    // table indexes, which the ossia entries shifted) and their vertical spaces measured again.
    void AddOssiaStaves(const TSystemTable& table);
    // One ossia above the cursor's stave: a page stave inserted before it, and in the part an ossia staff above
    // the stave's staff whose measures are in use from the bar at the entry's left end through the bar at its
    // right end, with an ossia span between those two places. False, making nothing, when the cursor has no
    // stave, the cursor's stave is an ossia, or either end finds no bar.
    bool AddOssiaStave(const TStaveEntry& entry, int cursor);

    // Cursors 0..3. A cursor outside that range, or a system or stave that does not exist, finds nothing.
    static constexpr int kCursorCount = 4;
    static constexpr int kNextOne = 0x7fff;  // NextSystem and NextStave: move on by one
    void ResetCursor(int cursor);
    void ResetStave(int cursor);
    void CopyCursor(int to, int from);
    // kNextOne moves to the next system, any other value selects that system; the stave is reset. False (and
    // the cursor reset) when the system does not exist.
    bool NextSystem(int cursor, int system);
    // kNextOne the next stave, -1 the previous one, other values that stave of the cursor's system. False (and
    // the stave reset) when it does not exist.
    bool NextStave(int cursor, int stave);
    int GetSystemCount() const { return static_cast<int>(m_pageSystems.size()); }
    const TPageSystem* GetCursorSystemRecord(int cursor) const;
    const TPageStave* GetCursorStaveRecord(int cursor) const;
    // The cursor's stave within its system (-1 none), and its entry in the system table (-1 none).
    int GetCursorStave(int cursor) const;
    int GetCursorStaveIndex(int cursor) const;
    int GetStavesInCursorSystem(int cursor) const;
    // The model system of the cursor's line in which `x` (page units from the line's first system's start) lies,
    // and `x` made relative to that system; null without a line.
    CSystem* GetSystemAtX(int cursor, std::int32_t x, std::int32_t& inner) const;
    // The measure of the cursor's stave at `x` (page units from the page's left edge), with `inner` the x inside
    // its system; null without a stave.
    CMeasure* GetMeasureAtX(int cursor, std::int32_t x, std::int32_t& inner) const;

    // ISymbolHandOver. The clef, key and time signatures, jumps, multi-measure rests, measure repeats, grace
    // notes and pedal lines of the page become their score objects. A grace note's `value` is its step offset
    // (128 the bottom line). A pedal line runs from the rectangle's left edge to its right edge with a step at
    // both ends and at every x of `steps`; its hooks reach from the rectangle's bottom to its top.
    bool SelectStave(int cursor, int stave) override;
    void AddClef(int cursor, const TRect32& rect, int code) override;
    void AddKeySignature(int cursor, const TRect32& rect, int kind, int count) override;
    void AddTimeSignature(int cursor, const TRect32& rect, int first, int second) override;
    void AddJump(int cursor, const TRect32& rect, int type) override;
    void SetMultiMeasureRest(int cursor, const TRect32& rect, int count) override;
    void AddGraceNote(int cursor, const TRect32& rect, int value) override;
    void SetMeasureRepeat(int cursor, const TRect32& rect, int value) override;
    void AddLongPedal(int cursor, const TRect32& rect, const std::vector<int>& steps) override;

    // The note family, for the stem and note recognisers. Each answers what it made, null when it made nothing.
    // A rest of duration code `code` (1 breve .. 9) with `dots` at pixel x of the cursor's stave; its staff
    // step from the rectangle (its bottom for codes below 4, its middle else); dropped more than 20 steps off
    // the staff.
    CRestChunk* AddRest(int cursor, int x, int code, int dots, const TRect32& rect);
    // A chord of `code` and `dots` in a new event at pixel x, moved one page unit right for an upward stem
    // (`down` false) and left for a downward one; it becomes the current stem.
    CStemChunk* MakeStemEvent(int cursor, int x, int code, int dots, bool down);
    // A note on the current stem at step `step` (128 the bottom line), on the stave above (`side` < 0), its own
    // (0) or the stave below (> 0); `accidental` is kept when it is an accidental code of the model.
    CNoteChunk* AddNote(int step, int accidental, int side);
    // The stem's length from the rectangle's top and bottom rows: upward when `up`, else downward.
    bool SetStemLength(int cursor, CStemChunk& stem, bool up, const TRect32& rect);

    // An arpeggio before the chords of `event` (on the cursor's stave) from the rectangle's top row down to its
    // bottom row, linked under `previous`, the arpeggio of the same line on the stave above, when given. Null
    // when the cursor has no stave or the event has an arpeggio already.
    CArpeggioChunk* AddArpeggio(int cursor, CVerticalEventChunk& event, const TRect32& rect,
                                CArpeggioChunk* previous) override;
    // The chunks of the cursor's stave over every system of its line, appended to `list` system by system.
    void CollectStaveChunks(std::vector<CMeasureChunk*>& list, int cursor) override;
    // The same family through the hand-over: a stem event's handle numbers the stems made on this page.
    int AddStemEvent(int cursor, int x, int durationKind, int dots, bool up) override;
    void AddNote(int cursor, int stem, int position, int accidental, int staffSide, const TRect32& rect) override;
    void SetStemLength(int cursor, int stem, bool up, const TRect32& rect) override;
    void SetStemArticulations(int cursor, int stem, const CStemArticulations& articulations, int fermata) override;
    bool AddRestEvent(int cursor, int x, int kind, int dots, const TRect32& rect) override;
    // A beam is made on the cursor's stave once its second stem is linked to it; its outer edge runs from y0
    // at its first stem to y1 at its last. A stem linked to a second beam leaves the first.
    int AddBeam(int cursor, int y0, int y1) override;
    void SetStemBeam(int cursor, int stem, int beam) override;
    // Pedal marks and dynamics go in the bar at the rectangle's left edge; a hairpin whose two edges find no bar
    // of the cursor's staff is dropped.
    void AddPedal(int cursor, const TRect32& rect, int kind) override;
    void AddDynamic(int cursor, const TRect32& rect, int kind) override;
    void AddHairpin(int cursor, const TRect32& rect, bool opening) override;
    // A chord diagram read off the page becomes a guitar chord in the bar at its middle x, with the record read.
    void AddGuitarChord(int cursor, const TRect32& rect, const CGuitarChordData& chord) override;
    // A slur runs from a quarter stave height left of its start point to a sixteenth right of its end point.
    void AddSlur(int cursor, int startX, int startY, int endX, int endY, int middleX, int extremeY,
                 bool below) override;
    // A tuplet stays in one bar: the one holding the larger part of the rectangle. It covers the events from
    // the first at or after its left edge to the last at or before its right edge, and is dropped without one,
    // for a number no tuplet ratio has, or for a number other than 3 while the user limits tuplets to triplets.
    void AddTuplet(int cursor, const TRect32& rect, int number) override;
    // A tie joins two notes of one pitch on the cursor's stave: the start note in the nearest chord at or right
    // of its start point, the end note in the nearest chord at or left of its end point (each the chord's note
    // nearest the point's row, reaching half a stave height past the point). Refused when the ends differ in
    // height by more than three quarters of the stave height, the arc is taller than five quarters of it, either
    // note is missing or already tied on that side, both ends find the same note, or the pitches differ.
    //
    // A tie may have one note on this page, its other end lying across a line break (the merge joins the two
    // halves): a start note alone when no event of its bar lies right of it and its bar ends a line, an end note
    // alone when its bar starts a line and no event lies left of it. When both ends find the same note it is
    // the tie's end note if the middle of the two points lies left of it, else its start note.
    bool AddTie(int cursor, int startX, int startY, int endX, int endY, bool below, int arcTop, int arcBottom) override;
    bool AddArc(int cursor, int startX, int startY, int endX, int endY, int middleX, bool below, int arcTop,
                int arcBottom, bool slursAllowed, int& kind) override;
    // An octave line in the bars at the rectangle's left and right edges, at the row of its middle; dropped when
    // either edge finds no bar of the cursor's staff.
    void AddOctaveLine(int cursor, const TRect32& rect) override;
    // The barline nearest each edge: the start barline of the bar there when the edge lies in the bar's left
    // half, else its end barline. Unread numbers are stored as 255 for the part's clean-up to count.
    void AddEnding(int cursor, const TRect32& rect, bool hasStart, bool hasEnd, int numbers) override;
    static constexpr std::uint32_t kUnreadEndingNumbers = 255;
    // The user's "Limit to Triplets" preference.
    void SetLimitToTriplets(bool limit) { m_limitToTriplets = limit; }

    CScore& Score() { return m_score; }
    CPart* Part() const { return m_part; }
    const std::vector<TPageSystem>& PageSystems() const { return m_pageSystems; }
    // The first model system of each line.
    const std::vector<CSystem*>& LineSystems() const { return m_lineSystems; }
    const CPageTemplate& PageFormat() const { return m_format; }
    const TRecogTotals& Totals() const { return m_totals; }
    // Pixels to page units at the page's resolution (truncated).
    std::int32_t ToPageUnits(std::int64_t pixels) const;

private:
    void BuildLine(const TSystemTable& table, int first, int count);
    void MarkUsedMeasures(CSystem& system, int count) const;
    // The measures of `system` in use on this page, top to bottom.
    std::vector<CMeasure*> UsedMeasures(const CSystem& system) const;
    void VerticalGeometry();
    // The systems of line `line`, its first system on.
    std::vector<CSystem*> SystemsOfLine(std::size_t line) const;
    // The measure of stave `stave` of `line` in `system`: an ossia stave's in its staff, another's among the
    // main measures in use. Null when there is none or the ossia is not shown there.
    CMeasure* StaveMeasure(const TPageSystem& line, int stave, const CSystem& system) const;
    // A page stave from a table entry: sample rectangle, padded to five lines' height.
    static TPageStave StaveFromEntry(const TStaveEntry& entry, int index);
    struct TCursor {
        int system = -1;
        int stave = -1;
    };
    SourceImageRect SourceRect(const TRect32& rect) const;
    CSystem* LineSystemAtX(int line, std::int32_t x, std::int32_t& inner) const;
    TCursor* Cursor(int cursor);
    const TCursor* Cursor(int cursor) const;
    // The measure of the cursor's stave at page pixel x, with the position of x in it (0 .. 0x8000, a negative
    // position taken as 0); null when there is none.
    CMeasure* MeasureAtPixel(int cursor, int x, std::int32_t& position, std::int32_t& inner) const;
    // A new event at the position in the measure holding `chunk` in its first free voice; false (nothing left
    // behind) when the measure refuses it.
    bool AddInNewEvent(CMeasure& measure, std::int32_t position, std::unique_ptr<CDurationChunk> chunk);
    // Puts the marking on the cursor's staff with its start anchor at page x `left` and its end anchor at
    // `right`; false, changing nothing, when the two find no bars of one staff.
    bool AttachEnds(int cursor, int left, int right, CAnchoredSpanData& marking);
    // Puts the marking on the staff of `first` with its anchors at the given positions of the two bars.
    void AttachEnds(CAnchoredSpanData& marking, CMeasure& first, std::int32_t start, CMeasure& last, std::int32_t end);
    // A mark of `kind` (pedal or dynamic) with `number` at the rectangle's left edge and middle row.
    void AddMark(int cursor, const TRect32& rect, TKindCode kind, int number);
    // The note a tie end at page pixel (x, y) of the cursor's stave joins: in the nearest chord of the bar at x
    // looking right from x - `reach` (`rightwards`) or left from x + `reach`, its note nearest row y.
    CNoteChunk* TieNoteAt(int cursor, int x, int y, int reach, bool rightwards) const;
    // Whether a tie may hold `note` alone: at its start (`start`) or at its end, as AddTie says.
    bool MayTieAlone(const CNoteChunk& note, bool start) const;
    // The slur AddSlur makes; false when it was dropped.
    bool MakeSlur(int cursor, int startX, int startY, int endX, int endY, int middleX, int extremeY, bool below);
    // The barline nearest page pixel x of the cursor's line: the start or end barline of the bar there.
    CBarlineChunk* BarlineNear(int cursor, int x) const;
    bool IsPageSystem(const CSystem* system) const;

    static std::int32_t& IdCounterOf(CScore& score, std::int32_t& own);

    CScore& m_score;
    std::int32_t m_ownCounter = 0;  // ids before the first part, for a score without a document
    CDirectRecorder m_recorder;
    bool m_addAtBottom;
    bool m_limitToTriplets = false;
    CPart* m_part = nullptr;
    CPageTemplate m_format;
    int m_dpi = 300;
    int m_pageIndex = -1;
    int m_state = 0;
    std::vector<TPageSystem> m_pageSystems;
    std::vector<CSystem*> m_lineSystems;
    std::vector<int> m_lineWidths;  // page units
    TRecogTotals m_totals;
    TCursor m_cursors[kCursorCount];
    // A note on the given chord, as AddNote puts one on the current stem.
    CNoteChunk* AddNoteTo(CStemChunk& stem, int step, int accidental, int side);
    // The stem of a hand-over handle; null for a handle this page did not give.
    CStemChunk* PageStem(int handle) const;

    CStemChunk* m_currentStem = nullptr;   // the last chord MakeStemEvent made on this page
    std::vector<CStemChunk*> m_pageStems;  // the stems handed over on this page, by handle

    // A beam handed over on this page: its staff and edge rows, the first stem until the second one makes the
    // beam, then the beam.
    struct TPageBeam {
        CStaff* staff = nullptr;
        std::int32_t begin = 0;
        std::int32_t end = 0;
        CStemChunk* first = nullptr;
        CBeamChunkData* beam = nullptr;
    };
    std::vector<TPageBeam> m_pageBeams;  // by handle
};

}  // namespace corv
