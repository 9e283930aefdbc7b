#pragma once
// One part of a score: its own staves and run of systems (held by its system manager), its part-level
// settings (name, header flags and offsets), its page-template block and the page images it was recognised
// from. Owned by its score; the part owns its system manager, which owns the systems and staves.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "layout/CPageTemplateList.h"
#include "model/CScoreObject.h"
#include "model/CSystemManager.h"
#include "model/IScorePart.h"
#include "model/NewPartSettings.h"
#include "model/PageImageList.h"

namespace corv {

class COperationRecorder;
class CBarlineChunk;
class IPageImageReader;
class CDeviceContext;
class CHitList;
class CLongChunkData;
class CMidiPart;
class CRepeatStructure;
class CScore;
class CScorePage;
class CScorePainter;
struct CRect;
class CStaff;
class CStaffLayout;
class CSystemLayout;
class CSystem;
class CSystemManager;
class IScoreChangeListener;
class IPropertiesOwner;

class CPasteAssociationsMap;
struct CPasteOptions;

class CPart : public CScoreObject, public IScorePart {
public:
    static constexpr int kParamCount = 4;

    explicit CPart(TObjectId id);
    ~CPart() override;
    CPart(const CPart&) = delete;
    CPart& operator=(const CPart&) = delete;

    // A new part of one staff and one system with the given ids.
    void Init(CScore* score, TObjectId staffId, TObjectId systemId, TObjectId measureId, TObjectId startBarlineId,
              TObjectId endBarlineId);
    void InitForRecognition(CScore* score);

    CScore* GetScore() const { return m_score; }
    // The change channel of the part's score; null while the part belongs to no score.
    IScoreChangeListener* GetChangeChannel() const;
    CSystemManager* GetSystemManager() const { return m_manager.get(); }
    // The part's MIDI twin, null without one (ScoreMidiTwins.cpp).
    CMidiPart* GetMidiPart() const;
    // Fills `order` with the systems in the order they are played (repeats, endings and jumps followed).
    void BuildPlayOrder(CRepeatStructure& order) const;
    IPropertiesOwner* GetDocumentProperties() const;
    // The document's id counter, or the part's own while it belongs to no document.
    std::int32_t* GetIdCounter();
    int GetPartIndex() const { return m_index; }

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // 0 show title, 1 show composer, 2 title offset, 3 composer offset; other indexes read 0, set nothing.
    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    // Undoable forms (UndoableSetters.cpp); see CScore.
    bool SetNameWithUndo(COperationRecorder* recorder, std::string name);
    bool SetParamWithUndo(COperationRecorder* recorder, int index, std::int32_t value);
    CPageTemplateList& GetPageTemplates() { return m_pageTemplates; }
    const CPageTemplateList& GetPageTemplates() const { return m_pageTemplates; }

    CSystem* FindSystemById(TObjectId id) const;
    CStaff* FindStaffById(TObjectId id) const;
    CBarlineChunk* FindBarlineById(TObjectId id) const;
    CStaff* CreateStaff(TObjectId id, std::int32_t ossiaKind, int index);
    // Inserts a staff at the index (past the end appends) in one undo step "Create staff", with a hidden
    // measure in every system; the measures copy the staff geometry of `staffBelow` when given
    // (StaffStructureEdits.cpp). Answers the staff, none when refused.
    CStaff* InsertStaffWithUndo(COperationRecorder* recorder, int index, std::int32_t ossiaKind, CStaff* staffBelow);
    // The staff leaves (is hidden from) every line of the part whose first system is at or after `first`, inside
    // the caller's transaction. False when a line refused.
    bool DeleteStaffFromLines(COperationRecorder* recorder, const CStaff& staff, int first);

    // A copy of the part for the target score, through its own records; every object of the copy gets a fresh
    // id from the target's counter (or `idCounter` when given). Null when the copy could not be read back.
    std::unique_ptr<CPart> Clone(CScore* target, std::int32_t* idCounter = nullptr);
    // Whether the last load had to mend the grid (empty slots, broken barline chain) or drop a spanning marking
    // whose ends lay outside its staff or crossed.
    bool WasMendedAfterLoad() const { return m_mendedAfterLoad; }
    void NoteMendedAfterLoad() { m_mendedAfterLoad = true; }
    // Makes the system manager from the reference rows, without joining a score (cloning, and loads of a
    // part outside a score).
    void PrepareForLinking();
    // Append a staff or system id to the reference rows (readers that fill them by hand).
    void AddStaffRef(TObjectId id);
    void AddSystemRef(TObjectId id);

    // IScorePart.
    CScoreObject& GetPartObject() override { return *this; }
    void SetScore(CScore* score) override { m_score = score; }
    void AttachAfterLoad(CScore& score) override;
    void SetPartIndex(int index) override { m_index = index; }
    void Save(CDizWriteStream& out, bool selectionOnly) override;
    // Rebuilds the part's pages from its systems and numbers them after the pages of the parts before it.
    void Paginate(bool longView) override;
    PageImageList& GetPageImages() override { return m_pageImages; }

    void SetMarked(bool marked) override;
    bool UpdateMarked() override;
    void Load(CDizReadStream& in) override;
    void LinkByKind(CScoreObject* object) override;
    // Completes the grid, numbers the bars and chains the time signatures.
    void AfterLoad() override;
    // Every staff propagates its clefs, recomputing the pitches of every measure.
    void RecalcPitches();
    void CollectLeafObjects(std::vector<CScoreObject*>& list) override;
    CScoreObject* GetOwner() const override;

    // Pages of the last pagination; a part has at least one page once paginated.
    int GetPageCount() const override { return static_cast<int>(m_pages.size()); }
    CScorePage* GetPage(int index) const override;
    // The line that holds the system of that index, or null (before pagination, or past the last line).
    CSystemLayout* FindLineBySystemIndex(int index) const;

    // Page and line queries (CPartQueries.cpp); each answers null, or -1 for an index, when nothing matches.
    int IndexOfPage(const CScorePage* page) const;
    CScorePage* GetFirstPage() const { return GetPage(0); }
    CScorePage* GetLastPage() const { return GetPage(GetPageCount() - 1); }
    CScorePage* GetPreviousPage(const CScorePage* page) const;
    CScorePage* GetNextPage(const CScorePage* page) const;
    bool IsFirstPage(const CScorePage* page) const { return page && page == GetFirstPage(); }
    // Appends the part's pages in order.
    void AppendPagesTo(std::vector<CScorePage*>& list) const;
    // The line whose first system's bar number <= n <= its last system's bar number.
    CSystemLayout* FindLineByBarNumber(std::int32_t n) const;
    CSystemLayout* FindLineOfSystem(const CSystem* system) const;
    // The spanning marking's data object of that id on any staff, the first staff first.
    CLongChunkData* FindSpanningDataById(TObjectId id) const;
    bool HasPageImages() const { return m_pageImages.GetSlotCount() > 0; }
    // False when a recorded scan could not be opened (the shell tells the user after an open).
    bool AllPageImagesLoaded() const { return m_pageImages.AllLoaded(); }
    // Records the scan of page `slot`: the file and its page (1-based), opened at once; a file that is not at its
    // path is looked for under its name in `folder`. The reader opens the image, else the score's document's
    // does. False when the image could not be opened; the entry stays, not loaded, so the file keeps it.
    bool SetPageImage(int slot, const std::string& path, int page, const std::string& folder,
                      IPageImageReader* reader = nullptr);
    // Whether a scanned image is recorded for the page, with its file and its page in the file.
    bool GetPageImage(int pageIndex, std::string& path, int& pageInFile) const {
        return m_pageImages.GetEntry(pageIndex, path, pageInFile);
    }
    // The assignment list's lines for this part (PartPages.cpp): one per page-image slot, then an empty one for
    // every page of the part beyond the last slot, each with the part's index and its slot.
    void FillPageImageItems(std::vector<TPageImageItem>& items) const;
    // Drops the cache's reduced scans, so that the next DrawPagesWithImages makes them again from the list.
    void ClearPageImageBitmaps(TPageImageCache& cache) const;

    // The editor's selection lists. CollectSelection: the selected measures and chunks of every system. The
    // range forms visit systems first..last (first -1: system 0, last -1: the last system) and take the measure
    // of one staff, or all measures for staffIndex -1: CollectStaffSelectionInRange adds their selection,
    // CollectMeasuresInRange the measures themselves.
    void CollectSelection(CHitList& list) const;
    void CollectStaffSelectionInRange(CHitList& list, int first, int last, int staffIndex) const;
    void CollectMeasuresInRange(CHitList& list, int first, int last, int staffIndex) const;

    // Asks the score to re-paginate this part (RepaginateThroughScore); TouchScore counts a change of the
    // score without paginating, which views take as a sign to lay out again.
    void RequestRepaginate() { RepaginateThroughScore(); }
    void TouchScore();
    // Every staff lays the pieces of its spanning markings out again.
    void LayoutSpanningMarkings();
    // Every system has its measures lay their symbols out again (CSystemManager::RefreshSystems); the editing
    // passes below run it at their end.
    void RefreshSystems();
    // Every page's lines hand the layout they show to their systems (CScorePage::CopyLineLayouts), through the
    // recorder; false when a change was refused. A paginated part is paginated again first (RepaginateRecorded),
    // so that no line names a system deleted since.
    bool RelayoutPages(COperationRecorder* recorder);
    // Page forwarding (PartPages.cpp), over the part's pages in order. BuildPainterLayout registers each page
    // with the painter and lays its symbols out in the score's layout boxes. DrawPages draws each page whose
    // rectangle on the painter meets `clip` (device pixels), in the part's document settings, black or in
    // colour, as printed (rendered) or as edited, with the staff handles of `handlesLine` where a page holds
    // it. SelectInPages adds to the hit list every symbol box of the pages that meets the list's area (device
    // pixels) and passes the edit mode's filter for the tool. HitTestPages looks for the staff row under a point
    // (document units of the painter's page layout) on each page in turn, the first page whose lines report one
    // winning (CScorePage::HitTestLine); it answers the row, with its line and page, or null.
    void BuildPainterLayout(CScorePainter& painter);
    void DrawPages(CScorePainter& painter, CDeviceContext& device, const CRect& clip, bool black, bool rendered,
                   const CSystemLayout* handlesLine) const;
    void SelectInPages(CHitList& list, const CScorePainter& painter, int filter, int tool, int options) const;
    CStaffLayout* HitTestPages(const CScorePainter& painter, std::int32_t x, std::int32_t y, CSystemLayout** line,
                               CScorePage** page) const;
    // Draws each page that meets `clip` as an image page, with the part's scan of the page when it has one: the
    // scan reduced to the painter's zoom is made once and kept in the cache (all of it made again after a zoom
    // change); a zoom that enlarges the scan draws the visible part straight from the scan.
    void DrawPagesWithImages(CScorePainter& painter, CDeviceContext& device, const CRect& clip,
                             TPageImageCache& cache) const;
    // Every text and lyric of every measure takes the extents of its text in the score's styles on the device,
    // which pagination and layout read.
    void MeasureTextExtents(CDeviceContext& device);
    // Every system clears the highlight of its measures, chunks, barlines and time signature, and every staff
    // that of its spanning markings.
    void UnhighlightAll();
    // Appends the other part (PartAppend.cpp): its measures' scanned pages move past this part's, its scans and
    // page templates join this part's lists, then this part's grid takes its staves and systems
    // (CSystemManager::AppendPartSystems). Refused, changing nothing, when either part has no system.
    bool AppendPart(CPart& other, bool alignFromTheEnd);
    // Empties the part down to one staff and one system with the values of a new part and takes it out of the
    // score, every change recorded (PartStructureEdits.cpp). Needs a recorder that keeps an undo history; the
    // score's DeletePartWithUndo opens the undo step around it.
    bool DeleteWithUndo(COperationRecorder* recorder);

    // Passes over every measure of every staff (CPartPasses.cpp), inside the caller's transaction; each answers
    // whether anything changed. The controller passes are those of the score (see CScore); RemoveUselessClefs
    // deletes the clefs at a bar's start that repeat the clef in force. CleanUpSystems deletes every system
    // that holds nothing (CSystem::IsEmpty) but never the part's last, then re-paginates the part.
    bool NormalizeVelocityControllers(COperationRecorder* recorder, double factor);
    bool ResetVelocityControllers(COperationRecorder* recorder);
    bool ResetTempoControllers(COperationRecorder* recorder);
    bool NormalizeTempoControllers(COperationRecorder* recorder, double factor);
    bool RemoveUselessClefs(COperationRecorder* recorder);
    // Every staff deletes the key signatures that repeat the key in force (CStaff::RemoveRedundantKeySignatures);
    // false when a deletion was refused.
    bool RemoveRedundantKeySignatures(COperationRecorder* recorder);
    bool CleanUpSystems(COperationRecorder* recorder);
    // The system manager's HideVoices (keep flags per staff in manager order), then the part is re-paginated.
    bool HideVoices(COperationRecorder* recorder, std::span<const std::array<std::int32_t, 4>> keep);

    // The property dialogs' "apply to all" within the part (CScoreSetAll.cpp; the score runs them on every part,
    // see CScore): every staff's pass of the same name (CStaff), or for dynamic marks and tempo words every
    // measure's. In the caller's transaction; false when a change was refused.
    bool ApplyDynamicsProperties(COperationRecorder* recorder, int begin, int end, int direction);
    bool ApplyCrescendoProperties(COperationRecorder* recorder, int begin, int end, int direction);
    bool ApplySlurProperties(COperationRecorder* recorder, int percent, bool on);
    bool ApplyTrillProperties(COperationRecorder* recorder, int value);
    bool ApplyAccelerandoProperties(COperationRecorder* recorder, int begin, int end, int type);
    bool ApplyTupletProperties(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                               const std::string& label);
    bool ApplyDynamicSymbolProperties(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind);
    bool ApplyTempoProperties(COperationRecorder* recorder, std::int32_t tempo, std::int32_t word);

    // The editor's passes over the part's selection (CPartEditPasses.cpp). Each records in the caller's
    // transaction; the editor opens the undo step of the command around it. SplitVoices splits every selected
    // chord of an even number of heads into two voices (CStaff::SplitSelectedChordsWithUndo) and answers false
    // when a selected chord could not be split. SetDefaultVoices gives every selected voice chunk back to the
    // voice orderer (CStaff::ClearPermanentVoiceOfSelectionWithUndo); false when a change was refused. SwapStems
    // swaps the order of the first two selected voices of every time column and answers whether any swapped.
    // ChangeHalfBeamDirection turns the half beams of the selected chords, DeleteSelectedArticulations clears
    // their articulations and ChangeArticulation (kind, above) applies one articulation change to them (the
    // measure passes of those names); false when a change was refused. DeleteSelectionWithUndo is the system
    // manager's "Delete selection".
    // BeamSelectedNotes has every staff make one beam per voice, and per kind (grace or not), over its selected
    // chords of an eighth or shorter (CStaff::BeamSelectedWithUndo); a beam the chords left holding a single
    // chord (not a grace chord) goes. It answers whether a beam was made. FlipSelectedStems turns the stems of the
    // selected chords (CStaff::FlipSelectedStemsWithUndo) and answers whether one turned.
    bool BeamSelectedNotes(COperationRecorder* recorder);
    bool FlipSelectedStems(COperationRecorder* recorder);
    bool SplitVoices(COperationRecorder* recorder);
    bool SetDefaultVoices(COperationRecorder* recorder);
    bool SwapStems(COperationRecorder* recorder);
    bool ChangeHalfBeamDirection(COperationRecorder* recorder);
    bool DeleteSelectedArticulations(COperationRecorder* recorder);
    bool ChangeArticulation(COperationRecorder* recorder, int kind, bool above);
    bool DeleteSelectionWithUndo(COperationRecorder* recorder);
    // "Vertical alignment" (CSystemManager::AlignVertically): the selected positioned symbols line up, all
    // together when the selection lies in one time column, kind by kind when it spans several.
    bool AlignVertically(COperationRecorder* recorder);
    // "Edit object's shape and position": every staff moves the selected notes and rests of its time columns by
    // `steps` and `staves` (CStaff::ShiftSelectedWithUndo); no refresh. Answers the staff count.
    int EditShapeAndPosition(COperationRecorder* recorder, std::int32_t steps, int staves);

    // Part-wide layout commands. Each records its changes through the recorder when it keeps an undo history
    // and applies them directly otherwise (no recorder, or one without history); each re-paginates the part
    // (through the score when it has one). Pages are derived data, so undo needs no record of them.
    // Up to n systems per line from the line of system `first` to that of system `last`: each line's systems
    // share its width equally.
    void SetMeasuresPerLine(COperationRecorder* recorder, int first, int last, int n);
    // Appends `lines` lines of `barsPerLine` empty bars that take the layout of the part's last system.
    void AddEmptyLines(COperationRecorder* recorder, int lines, int barsPerLine);
    // Left inset of the first system, none elsewhere, and no right insets.
    void SetFirstLineIndent(COperationRecorder* recorder, std::int32_t indent);
    void SetStaffGeometryAll(COperationRecorder* recorder, std::int32_t lineGap, std::int32_t spaceAbove,
                             std::int32_t spaceBelow);
    void SetStaffSpaceAll(COperationRecorder* recorder, std::int32_t staffSpace);
    // Every system of the part spaces its content by time (CSystem::Respace).
    void RespaceAll(COperationRecorder* recorder);
    // Every other system takes the model's line gap, and its measures take the geometry (space above and below,
    // staff space, low position) of the model's measures on staves whose lines the model shows. No
    // re-pagination: the command that runs it lays the part out afterwards.
    void CopySystemLayoutToAll(COperationRecorder* recorder, const CSystem* model);
    // Scales the layout by percent / 100: every system's spacing parameters and nominal width and every
    // measure's space above, space below and staff space (computed in 64 bits and held within 32); with an undo
    // history also the page templates (COpPartPageTemplates), which stay as they are without one. False, with
    // nothing changed, for a percent that is not positive.
    bool ScaleAll(COperationRecorder* recorder, int percent);
    // Records the replacement of the page-template block by a copy of `templates`. The block changes only
    // through the recorder: without an undo history it stays as it is, and the answer is false.
    bool SetPageTemplatesWithUndo(COperationRecorder* recorder, const CPageTemplateList& templates);
    // One key signature per staff (CStaff::UnifyKeySignaturesWithUndo), or the same key signatures in every
    // measure of each system (CSystem::UnifyKeySignaturesWithUndo). False when a change was refused.
    bool UnifyKeySignaturesByStaff(COperationRecorder* recorder);
    bool UnifyKeySignaturesBySystem(COperationRecorder* recorder);
    // One clef per staff, at the start of its first measure, of the kind the first shown measure starts with
    // (CStaff::UnifyClefsWithUndo). False when a change was refused.
    bool UnifyClefs(COperationRecorder* recorder);
    // Deletes what every staff holds in each voice whose table entry is 0 (CSystemManager::RemoveUnusedVoices),
    // then re-paginates.
    bool ApplyVoiceUsage(COperationRecorder* recorder, const CSystemManager::TVoiceUsage& table);
    // Every staff group gets its missing start and end bits, applied in one undo step (CStaffGroupingTable).
    bool ReapplyStaffGrouping(COperationRecorder* recorder);
    // The score clipboard's paste of this (clipboard) part into the target part's grid (CPartPaste.cpp): each
    // system, from systemIndex on, into a new system (insert mode) or the one at the running index (a new one
    // past the last); each shown measure (hidden ones too with includeHiddenMeasures or plainCopy) into the
    // target staff that is the n-th of the clipboard staff's mapped template, a new staff at the bottom when
    // there is none, emptied first in replace mode; then every staff's spanning markings, clef continuity
    // after inserted bars, and the staff grouping. False when a system or staff could not be made or a step
    // was refused.
    bool PasteInto(CSystemManager& target, int systemIndex, COperationRecorder* recorder,
                   CPasteAssociationsMap& associations, CPasteOptions& options) const;
    // Each pair of neighbouring non-ossia staves on the piano's two templates (upper 0, lower 1) gets the piano
    // pans; a part of just such a pair also becomes one grand staff. False when a change was refused.
    bool PairPianoStaves(COperationRecorder* recorder);
    // One time signature for the whole part: a bar under no signature brings common time into the first bar,
    // and every signature that begins after the first bar is deleted, its bars falling under the one before.
    // False when an insertion or deletion was refused (the changes before it stay, in the recorder's step).
    bool UnifyTimeSignatures(COperationRecorder* recorder);
    // The least common multiple of the divisions every note and rest of the part needs, from 1; computed in 64
    // bits and held at the largest 32-bit value, so that a part of unusual tuplets cannot overflow it.
    std::int32_t GetDivisionsLcm() const;
    // The instrument templates a recognised part's staves start from, by the number of its non-ossia staves
    // (one to four): entry k of row n - 1 is staff k's template. Five or more staves are named "Part 1",
    // "Part 2", ... with abbreviations "Prt1", "Prt2", ... and keep their templates. Two to four staves then
    // pair their piano staves (PairPianoStaves).
    using TRecognisedTemplates = std::array<std::array<std::int32_t, 4>, 4>;
    static const TRecognisedTemplates kDefaultRecognisedTemplates;
    void NameRecognisedStaves(COperationRecorder* recorder,
                              const TRecognisedTemplates& templates = kDefaultRecognisedTemplates);
    // The system manager's clean-up of a recognised part (its measures, signatures, voices and staff kinds),
    // handed in by the caller that owns it; answers false when it could not finish.
    using TRecognitionCleanUp = std::function<bool(CSystemManager& manager, COperationRecorder& recorder)>;
    // Finishes a part that recognition built, in one transaction of a recorder that keeps no history (changes
    // apply directly, ids come from the document's counter): the manager's clean-up first, when given, then
    // NameRecognisedStaves. False when the part has no grid or the clean-up failed.
    bool FinishRecognition(const TRecognitionCleanUp& cleanUp,
                           const TRecognisedTemplates& templates = kDefaultRecognisedTemplates);
    // A new part (one staff, one system) built from the new-document settings (CPartSetUp.cpp): header flags
    // and name; lines x bars-per-line systems, the first indented; the staves with their templates and
    // brackets, every measure shown; common time; ApplyNewScoreClefsAndKeys; with an undo history the page
    // templates (COpPartPageTemplates); then the bars per line. The recorder gives the new ids and is needed.
    // False when a change was refused.
    bool SetUpFromNewScoreSettings(COperationRecorder* recorder, const TNewPartSettings& settings,
                                   const std::vector<TNewStaffEntry>& staffTable,
                                   const CPageTemplateList& pageTemplates);
    // Every staff's measures take the settings' spacings; with clefs asked for, each of the first 64 staves
    // starts with the clef of its table row (row 1 for a custom system) and, except in a custom system, a key
    // signature of its row (negative counts flats).
    bool ApplyNewScoreClefsAndKeys(const TNewPartSettings& settings, COperationRecorder* recorder);
    void RepaginateThroughScore();
    // Re-paginates; with a recorder that keeps a history, the measures' shown flags that pagination changes are
    // recorded too, so that undo gives back the flags from before.
    void RepaginateRecorded(COperationRecorder* recorder);

protected:
    // The record names its staves and systems, which are saved with it.
    bool MustFindRow(int row) const override;

private:
    // The first slot of `row` that names id and is not `taken`, or -1.
    int FindSlotToLink(int row, TObjectId id, const std::function<bool(int)>& taken);

    CScore* m_score = nullptr;
    std::vector<std::unique_ptr<CScorePage>> m_pages;
    std::unique_ptr<CSystemManager> m_manager;
    int m_index = 0;
    std::string m_name;
    bool m_showTitle = false;
    bool m_showComposer = false;
    std::int32_t m_titleOffset = 0;
    std::int32_t m_composerOffset = 0;
    CPageTemplateList m_pageTemplates;
    PageImageList m_pageImages;
    std::int32_t m_ownIdCounter = 0;
    bool m_mendedAfterLoad = false;
    // Set while a command lays the part out once per line: the marking pieces are laid out once at its end.
    bool m_holdSpanningLayout = false;
    std::array<int, 2> m_nextLinkSlot{};  // per row of staves and systems: where the load links next
};

}  // namespace corv
