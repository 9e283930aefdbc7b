#pragma once
// The owner of everything that locates symbols on one page: the stem tables of the page's staves and one
// localizer manager per symbol kind. One lives in each recognition worker's sign stage and serves that worker
// page after page; each page starts from the cleared state and ends with Clear, also when a pass throws (the page
// guard). Nothing in it is shared between workers.

#include "imaging/RasterImage.h"
#include "recognition/driver/CEraseMask.h"
#include "recognition/localizers/CArpeggioCollector.h"
#include "recognition/localizers/CDynamicSymbol.h"
#include "recognition/localizers/CLocMgrBeam.h"
#include "recognition/localizers/CLocMgrRest.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/COctaveLineLocalizer.h"
#include "recognition/localizers/CPedalSymbol.h"
#include "recognition/localizers/LocMgrKinds.h"
#include "recognition/notes/CStemFinder.h"
#include "recognition/notes/CStemTable.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corv {

class CRleImage;
class IStemSideReader;
class ISymbolHandOver;
struct TRleBitmapDesc;
struct TStaveEntry;
struct TSystemTable;

class CPageLocalizer {
public:
    static constexpr int kStemTableSlots = 64;  // stave indexes 0 .. 63; a page has at most 36 staves

    // `heavyBeams` is the recognition option that makes beams a third heavier; `bowings` the one that lets the
    // stems' bowing marks be searched.
    explicit CPageLocalizer(bool heavyBeams = false, bool bowings = false)
        : m_heavyBeams(heavyBeams), m_bowings(bowings) {
        ResetStemTables();
    }
    CPageLocalizer(const CPageLocalizer&) = delete;
    CPageLocalizer& operator=(const CPageLocalizer&) = delete;

    // Clears the page state when it goes out of scope, however the page's passes end.
    class TPageGuard {
    public:
        explicit TPageGuard(CPageLocalizer& localizer) : m_localizer(localizer) {}
        TPageGuard(const TPageGuard&) = delete;
        TPageGuard& operator=(const TPageGuard&) = delete;
        ~TPageGuard() { m_localizer.Clear(); }

    private:
        CPageLocalizer& m_localizer;
    };

    // The stave's stem table, made on first use. Throws CLocExc_BadNumStave outside 0 .. 63 and CLocExc_NoMemory
    // when the table cannot be made.
    CStemTable& GetStemTable(int stave);
    // The stave's pair of link flags; throws CLocExc_BadNumStave outside 0 .. 63.
    std::pair<int, int>& GetStavePair(int stave);
    const std::pair<int, int>& GetStavePair(int stave) const;
    // Stem `stem` of stave `stave`; throws CLocExc_BadNumStave for a stave without a table and CLocExc_BadNumStem
    // for a stem outside it.
    CLocStem& GetStemOfStave(int stave, int stem) const;
    // Leading stave indexes, from 0, that have a table.
    int CountStemTables() const;
    // Tables made on this page.
    int StemTableCount() const { return m_stemTableCount; }
    // Deletes every stem table and sets every stave pair back to (1, 1).
    void ResetStemTables();

    // Sets up the stave parameters of the stave's stem table (made on first use) from its entry and the two
    // one-byte sizes derived from its line spacing. Throws CLocExc_BadStaveParamsCut for an entry with fewer
    // than two line samples.
    void SetStaveGeometry(int stave, const TStaveEntry& entry, const TRleBitmapDesc& desc, int size1, int size2);

    // Collects the stem candidates of one strip of stave `stave` (its three bands: above, on and below the
    // stave); `above` and `below` are the neighbouring staves, null where there is none. Candidates of one stave
    // accumulate over its strips; another stave starts afresh.
    void BeginStemSearch(const CRleImage& image, int stave, const TStaveEntry* above, const TStaveEntry& entry,
                         const TStaveEntry* below, const std::array<TRleRect, 3>& bands);
    // Turns the stave's collected candidates into its stem table, the beam lines at both ends of each new stem
    // traced at once. A table that is full or whose parameters are not set up keeps what it took.
    void AddStaveStems(const CRleImage& image, int stave);

    // The stem passes of a page, in the order the sign stage runs them once every stave's stems are in:
    // ShareStems copies every stem that reaches far towards a neighbouring stave into that stave's table
    // (StemSharing.h). AnalyseStemSides counts the beams leaving both ends of every stem on either side
    // (CLocStem::AnalyseSides). AnalyseStemNotes finds the heads, dots and flags of every stem
    // (CLocStem::AnalyseNotes) and returns the stems accepted. CleanUpStems removes the stems without heads,
    // splits the stems of two voices, settles conflicts between neighbouring stems, gives each stem shared by two
    // staves to one of them (its heads in the other stave taking that stave's positions), removes the stems that
    // are strokes of other signs, finishes every stem (its heads decided, its marks found), and joins the page's
    // beams from the beam lines at the stem ends; it returns the stems kept on the page. FindGraceNotes asks
    // every stem for a grace note before it (CLocStem::FindGraceNote, read by the stem-side reader) and adds each
    // one not lying on one already held to the grace-note manager, then asks again before each grace note added
    // (the earlier notes of a beamed group); a CLocExc ends the search for the page, the
    // grace notes found before it kept. It returns the grace notes added. In the other passes a CLocExc of one stem
    // leaves that stem as it is and the pass goes on with the next.
    void ShareStems();
    void AnalyseStemSides(const CRleImage& image);
    int AnalyseStemNotes(const CRleImage& image);
    int CleanUpStems(const CRleImage& image);
    int FindGraceNotes(const CRleImage& image);
    // Once the head rows of the notes without a stem joined the stem tables: in every table, for each stem and each
    // later stem (further left) whose bounds end no more than a stave height left of the first one's, a tenuto of
    // either that meets the other's ledger lines is that line and is dropped (CLocStem::ClearMarksNearLedgers,
    // both ways). Stems whose bounds meet are not settled again here: the page's beams already hold references
    // to the stems, which the stem-pair pass (CStemTable::ResolveStemPairs) would move without telling them.
    void ResolveStemOverlaps();
    // The reader of the glyph left of a stem that tells a grace note (CStemSideClassifier reads it with the trained
    // stem-side tables); the localizer keeps it from page to page (Clear does not forget it). Without one no grace
    // note is collected.
    void SetStemSideReader(IStemSideReader* reader) { m_stemSideReader = reader; }
    // True when `rect` lies at a fermata of a stem of the page (CStemTable::HasMarkContaining of each table in
    // stave order): a symbol search leaves such a rectangle to the stem's mark.
    bool HasStemMarkContaining(const TRect32& rect) const;
    // True when a stem of the page holds `rect` as one of its marks (the rests' fermatas are not searched yet):
    // an arc there is the mark's, not a slur.
    bool IsStemMarkOrFermata(const TRect32& rect) const { return HasStemMarkContaining(rect); }
    // Hands every stem not yet handed over to the builder, stave by stave (the cursor put on each stave once),
    // right to left within a stave.
    void HandOverStems(ISymbolHandOver& builder, int cursor);

    // Segno and coda signs, defined in JumpSigns.cpp. FindJumpSigns looks for them around the left edge of one
    // bar region of a stave (`region`, the zone above the stave between two barlines; its right edge is not used):
    // compact glyphs at least one and a half staff spaces high in the window from four staff spaces left of the
    // region's left edge (not left of `cursor`) to four right of it. `cursor` belongs to the caller and moves right
    // so that the next region of the stave is searched from where this one ended. Returns 0. DetectJumpSign
    // examines one block of ink: grown to its glyph (which must then be one and a half staff spaces high, however
    // short the block itself was), it is read by the jump-sign reader and a segno ('S') or coda
    // ('C', with its long vertical stroke through the middle) goes to the jump manager; a larger glyph held there
    // that it overlaps keeps it out, a smaller one leaves.
    int FindJumpSigns(const CRleImage& image, const TStaveEntry& entry, const TRleRect& region, int& cursor, int stave);
    void DetectJumpSign(const CRleImage& image, const TRect32& block, int spacing, int& cursor, int stave);
    // The reader of a jump-sign candidate: 'S', 'C' or '0'. By default the three-class classifier with its trained
    // jump-sign tables reads the glyph's pixels; tests give their own.
    using TJumpSignReader = std::function<char(const CRleImage&, const TRect32&)>;
    void SetJumpSignReader(TJumpSignReader reader) { m_jumpSignReader = std::move(reader); }
    static char ReadJumpSign(const CRleImage& image, const TRect32& box);

    // The octave lines of the page (COctaveLineLocalizer), found once the stems are in; IsOctaveLineText is true
    // when `rect` meets one of them, so that its "8" and dashes are read as the line's.
    void RunOctaveLines(const CRleImage& image, const TSystemTable& staves, const std::function<bool()>& cancelled);
    bool IsOctaveLineText(const TRect32& rect) const { return m_octaveLines.IntersectsLine(rect); }
    COctaveLineLocalizer& OctaveLines() { return m_octaveLines; }
    const COctaveLineLocalizer& OctaveLines() const { return m_octaveLines; }

    // Ossia staves, defined in Ossias.cpp. FindOssia looks in `region` (the zone above stave `stave` over one bar,
    // changed in place) for an ossia: five rows of ink across 70 percent of the region's width, evenly spaced
    // (each spacing within a fifth of the one before), the region grown sideways over the ink between the first and
    // the fifth. When the ossia is at least five line spacings of the stave wide, `xOut` takes its right edge and,
    // with `insert`, the ossia goes into the table as a new entry at `stave`, in front of its stave, which moves one
    // place down (without `insert` it is appended at the end). `profile` is the caller's work buffer. Returns 1 for
    // an ossia inserted, kOssiaRefused when the table already holds kMaxStaves staves (nothing written), else 0.
    static constexpr int kOssiaRefused = -1;
    static int FindOssia(const CRleImage& image, std::vector<int>& profile, TRleRect& region, int stave,
                         std::int16_t& xOut, TSystemTable& table, bool insert);

    // The page's run-length image, which the rests' dot search reads at the hand-over; Clear forgets it.
    void SetPageImage(const CRleImage* image) { m_pageImage = image; }
    const CRleImage* PageImage() const { return m_pageImage; }

    void AddBarline(int stave, const TRect32& rect) { m_barlines.AddBarline(stave, rect); }
    // Unless a held rectangle has all four edges within 4 pixels of `rect`.
    void AddGuitarRect(int stave, const TRect32& rect);
    void AddTrash(int stave, const TRect32& rect);

    // The first record touching `rect` (edges inclusive); `rect` becomes its rectangle. The guitar test extends
    // each held rectangle upward by a sixth of its height first.
    bool FindGuitarCovering(TRect32& rect) const;
    // The first beam whose box spanned by its two end points touches `rect` (edges inclusive); `rect` becomes it.
    bool FindBeamCovering(TRect32& rect) const;
    bool FindTimeSignatureCovering(TRect32& rect) const { return m_timeSigns.FindCovering(rect); }
    bool FindClefCovering(TRect32& rect) const { return m_clefs.FindCovering(rect); }
    bool TouchesLongPedal(const TRect32& rect) const;
    // True when `rect` touches a box a pedal verifier took (`rect` becomes that box) or one a dynamics verifier
    // other than fp took.
    bool IsPedalOrDynamic(TRect32& rect) const;
    // True when a located pedal mark or one of the 13 dynamics overlaps `rect` (edges inclusive), the pedal marks
    // asked first, then the dynamics from pppp to sfz; `rect` becomes that mark's rectangle.
    bool FindMarkOverlapping(TRect32& rect) const;

    // Symbol erasure, defined in SymbolErasure.cpp. Keeps a copy of `page` (a bilevel image in recognition form,
    // the caller's) as it is, erases from it every located stem with its heads and accidentals and the records of
    // the managers that erase (trash, guitar, text, clefs, key and time signatures, barlines, rests, pedal marks,
    // the dynamics from pp to ff with sf and sfz), paints the lines of `staves` back and rebuilds `runs` from
    // the result. The page, the runs and the copy stay tied to the localizer until Clear.
    void EraseLocatedSymbols(RasterImage& page, CRleImage& runs, const TSystemTable& staves);
    // The kept copy and the page image change places; false, nothing changed, without a copy or a page. Passes
    // that need the unerased page call it in pairs around their work; whichever bitmap is the copy when the page
    // ends is freed by Clear, also when a pass throws between the two calls.
    bool SwapSavedImage();
    bool HasSavedImage() const { return m_savedImage != nullptr; }
    // Runs `localize` on the runs of the unerased page: the copy is swapped in and the runs rebuilt from it, and
    // after `localize` the erased bitmap is live again while the runs stay those of the unerased page. Without a
    // copy `localize` sees the runs as they are; before EraseLocatedSymbols nothing runs. What `localize` throws
    // passes on, the erased bitmap swapped back first.
    void RunLongSymbols(const std::function<void(const CRleImage&)>& localize);
    const CEraseMask& EraseMask() const { return m_eraseMask; }
    // The erasure of the page road, where the page is known by its runs only: a bitmap of the page is drawn from
    // `runs`, EraseLocatedSymbols works on it, and the passes after it read the erased page through `runs`.
    // RestorePage (also called by Clear, so on every path out of the page) puts the unerased bitmap back and
    // rebuilds `runs` from it: the page the road began with, run for run. False when the bitmap cannot be had
    // (nothing is erased then).
    bool ErasePage(CRleImage& runs, const TSystemTable& staves);
    void RestorePage() noexcept;
    // Runs `work` on the runs of the unerased page and puts the erased page and its runs back afterwards, also
    // when `work` throws; without an erasure `work` reads `page` as it is. Defined in CHeadRows.cpp.
    void RunOnUnerasedPage(const CRleImage& page, const std::function<void(const CRleImage&)>& work);

    // The final passes, defined in FinalPasses.cpp. RunFinalPasses runs the glyph dispatcher over the staves and
    // spaces of the erased page with every recogniser but the dynamics and pedal matcher (rests go to the rest
    // manager), sorts the rests, keys and clefs, settles the stems against the rests and key signatures beside
    // them, then the marks. TrimStemsAtRests: every eighth or sixteenth rest trims the flags of the stems whose
    // heads end less than half the stave's height left of it (CLocStem::TrimAgainstRest).
    // DropKeySignaturesOnChords: a key signature that a stem's chord reaches over is dropped when it was read off
    // the chord's accidentals (CLocStem::DropNotesInside, which also drops heads that are the sign's strokes).
    // Both end at a CLocExc, keeping what they did. ClearKeyAccidentals: the accidentals heads took from a key
    // signature kept after that are the key's; every stem of the key's stave clears those that meet the key's box
    // (CLocStem::ClearAccidentalsIn, which keeps one standing within a head width of its head). ArbitrateMarks drops a
    // stem's mark that a guitar record, an eighth rest, a pedal mark or a dynamic explains and leaves a mark two stems
    // of a stave claim with the one it lies nearer (ResolveNeighbourMarks: stem j against the stems left of it, `bit`
    // the mark's flag and `c` its slot; on a tie the left stem loses it); ArbitrateCrossStaveMarks does the same
    // between a mark below the notes of a stave and a mark above the notes of the stave below
    // (TestCrossStaveMark: true when `stem` of the upper stave must give it up). IsCoveredByRest5: true when
    // `rect` touches an eighth rest, whose rectangle it becomes.
    void RunFinalPasses(const CRleImage& image, const TSystemTable& staves, const std::function<bool()>& cancelled);
    bool IsCoveredByRest5(TRect32& rect) const;
    void TrimStemsAtRests();
    void DropKeySignaturesOnChords();
    void ClearKeyAccidentals();
    void ArbitrateMarks();
    void ResolveNeighbourMarks(CStemTable& table, int j, unsigned bit, int c);
    void ArbitrateCrossStaveMarks();
    bool TestCrossStaveMark(const TRect32& rect, unsigned bit, int c, CStemTable& below, const CLocStem& stem);

    // Hands every kept object to the builder, kind by kind in the fixed order of the page's hand-over; the
    // arpeggios follow the rests, once every chord is in.
    void MakeScoreObjects(ISymbolHandOver& builder, int cursor);
    // Empties every manager and localizer of the page, the arpeggio collector and the stem finder for the next
    // page; the stem tables, the page images and the erasure stay.
    void RemoveAll() noexcept;
    // RemoveAll, then deletes the stem tables and lets go of the page images; harmless when already clear.
    void Clear() noexcept;
    // True when no manager holds a record and no stem table exists.
    bool IsClear() const;

    CLocMgrTrash& Trash() { return m_trash; }
    CLocMgrGuitar& Guitar() { return m_guitar; }
    CLocMgrGuitarChord& GuitarChords() { return m_guitarChords; }
    CLocMgrText& Text() { return m_text; }
    CLocMgrClef& Clefs() { return m_clefs; }
    CLocMgrKeySign& KeySigns() { return m_keySigns; }
    CLocMgrTimeSign& TimeSigns() { return m_timeSigns; }
    CLocMgrRest& Rests() { return m_rests; }
    CLocMgrBarline& Barlines() { return m_barlines; }
    const CLocMgrBarline& Barlines() const { return m_barlines; }
    CLocMgrJumps& Jumps() { return m_jumps; }
    CLocMgrMultiMeasureRests& MultiMeasureRests() { return m_multiRests; }
    CLocMgrGraceNotes& GraceNotes() { return m_graceNotes; }
    CLocMgrOssia& Ossias() { return m_ossias; }
    CLocMgrMeasureRepeat& MeasureRepeats() { return m_measureRepeats; }
    CLocMgrLongPedal& LongPedals() { return m_longPedals; }
    const CLocMgrBeam& Beams() const { return m_beams; }
    CLocMgrBeam& Beams() { return m_beams; }
    // Slurs, ties and hairpins of the page (RunLongSymbols runs its search).
    CLongSymbolLocalizer& LongSymbols() { return m_longSymbols; }
    const CLongSymbolLocalizer& LongSymbols() const { return m_longSymbols; }
    // The arpeggio lines the final passes collect; they become arpeggios with the page's hand-over.
    CArpeggioCollector& Arpeggios() { return m_arpeggios; }
    const CArpeggioCollector& Arpeggios() const { return m_arpeggios; }
    // The pedal and dynamics verifiers, for the matcher that offers them the page's leftover boxes: press mark,
    // star, then the dynamics pppp, ppp, pp, p, mp, fp, mf, f, ff, fff, ffff, sf and sfz.
    std::array<CSymbol*, 15> Verifiers();
    std::array<const CSymbol*, 15> Verifiers() const;

private:
    // Every manager, for clearing and for the emptiness test.
    std::array<CLocMgr*, 30> AllManagers();
    // The stem table of every stave slot, null where there is none.
    std::vector<CStemTable*> StemTables() const;
    // The stem table of stave slot `stave`, null where there is none or outside the slots.
    CStemTable* StemTableAt(int stave) const;
    // The rectangles of the clefs located on the page, which stems are cut at and no stem stands among.
    std::vector<TRect32> ClefRects() const;

    bool m_heavyBeams;
    bool m_bowings;
    IStemSideReader* m_stemSideReader = nullptr;
    TJumpSignReader m_jumpSignReader;
    CLocMgrTrash m_trash;
    CLocMgrGuitar m_guitar;
    CLocMgrGuitarChord m_guitarChords;
    CLocMgrText m_text;
    CLocMgrClef m_clefs;
    CLocMgrKeySign m_keySigns;
    CLocMgrTimeSign m_timeSigns;
    CLocMgrRest m_rests{*this};
    CLocMgrBarline m_barlines;
    CLocMgrJumps m_jumps;
    CLocMgrMultiMeasureRests m_multiRests;
    CLocMgrGraceNotes m_graceNotes;
    CLocMgrOssia m_ossias;
    CLocMgrMeasureRepeat m_measureRepeats;
    CLocMgrLongPedal m_longPedals;
    CPedalPed m_pedalPed{*this};
    CPedalStar m_pedalStar{*this};
    CDynamicPPPP m_pppp{*this};
    CDynamicPPP m_ppp{*this};
    CDynamicPP m_pianissimo{*this};
    CDynamicP m_piano{*this};
    CDynamicMP m_mezzopiano{*this};
    CDynamicFP m_fortepiano{*this};
    CDynamicMF m_mezzoforte{*this};
    CDynamicF m_forte{*this};
    CDynamicFF m_fortissimo{*this};
    CDynamicFFF m_fff{*this};
    CDynamicFFFF m_ffff{*this};
    CDynamicSF m_sforzato{*this};
    CDynamicSFZ m_sforzando{*this};
    CLocMgrBeam m_beams{*this};
    CLongSymbolLocalizer m_longSymbols{*this};
    CArpeggioCollector m_arpeggios;
    COctaveLineLocalizer m_octaveLines;
    std::array<std::unique_ptr<CStemTable>, kStemTableSlots> m_stemTables;
    std::unique_ptr<CStemFinder> m_stemFinder;  // made with the first page image it scans
    const CRleImage* m_finderImage = nullptr;
    std::vector<TRect32> m_guitarTrim;  // the guitar rectangles the stem finder cuts its candidates against
    std::vector<TRect32> m_clefTrim;    // and the clefs' rectangles, after them
    const CRleImage* m_pageImage = nullptr;
    int m_stemTableCount = 0;
    std::array<std::pair<int, int>, kStemTableSlots> m_stavePairs{};
    CEraseMask m_eraseMask;
    std::unique_ptr<RasterImage> m_savedImage;  // the page before erasing, or the erased one while swapped
    std::unique_ptr<RasterImage> m_drawnPage;   // the bitmap ErasePage drew from the runs, erased in place
    bool m_savedIsUnerased = false;             // the copy holds the page before erasing
};

}  // namespace corv
