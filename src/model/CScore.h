#pragma once
// The root of a score document's model: the parts, the score-wide settings saved in the score header (title,
// composer, default tempo, MIDI port volumes, the first-edit flag and the document tables), the change
// counter that tells views to lay out again, and the document's save and load.
//
// Owned by its document; the score owns its parts and deletes them with itself. A whole document is the file
// header, the "scor" record (part ids and the score header) and then each part's records in part order.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/StringTable.h"
#include "doctables/CDrumTrackList.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CStaffHandle.h"
#include "layout/ViewMode.h"
#include "model/CKindFactory.h"
#include "model/CScoreChangeChannel.h"
#include "model/CScoreObject.h"
#include "model/IScoreMidi.h"

namespace corv {

class COperationRecorder;
class CDataFolders;
class CDeviceContext;
class CPageTemplate;
class CPageTemplateList;
class CProgressTask;
class CSystemTemplateTable;
class IStagedProgress;
struct TNewScoreSettings;
struct TSystemTemplateLayout;
class CDizReadStream;
class CDizWriteStream;
class CScorePage;
class CScorePainter;
class CSystemLayout;
struct CRect;
class IDizDocument;
class IPropertiesOwner;
class CPart;
class IScorePart;
struct TPageImageCache;
struct TPageImageItem;

// String-table id for a file that is no score document at all (neither "DIZ " nor "DIZX").
constexpr int kStrNotAScoreDocument = 90100;

// What a document load came to. A refusal's value is the string-table id of what the shell tells the user.
enum class ScoreLoadStatus : int {
    Loaded = 0,
    IncorrectFileVersion = kStrIncorrectFileVersion,
    FileDamaged = kStrFileDamaged,
    NotAScoreDocument = kStrNotAScoreDocument,
};

class CScore : public CScoreObject {
public:
    static constexpr int kPortCount = 32;
    static constexpr std::uint32_t kFullPortVolume = 0xFFFF;

    // Horizontal, Vertical, Facing or LongView.
    using ViewMode = corv::ViewMode;

    struct TDefaultTempo {
        int beatUnit = 4;  // note-value code: 3 half, 4 quarter, ...
        bool dotted = false;
        int beatsPerMinute = 120;
        bool operator==(const TDefaultTempo&) const = default;
    };

    CScore();
    ~CScore() override;
    CScore(const CScore&) = delete;
    CScore& operator=(const CScore&) = delete;

    IDizDocument* GetDocument() const { return m_document; }
    void SetDocument(IDizDocument* document) { m_document = document; }
    // The document's id counter and property store, or null without a document.
    std::int32_t* GetIdCounter() const;
    IPropertiesOwner* GetDocumentProperties() const;
    // The channel the score's grid and chunk changes are reported on; the MIDI twin, views and playback listen.
    CScoreChangeChannel& GetChangeChannel() { return m_changes; }

    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }
    const std::string& GetComposer() const { return m_composer; }
    void SetComposer(std::string composer) { m_composer = std::move(composer); }
    const TDefaultTempo& GetDefaultTempo() const { return m_defaultTempo; }
    // The default tempo in quarter notes per minute: beats per minute times the beat's length in quarters,
    // at least 1 (a beat unit without a length counts as a quarter).
    std::int32_t GetDefaultQuarterTempo() const;
    void SetDefaultTempo(const TDefaultTempo& tempo) { m_defaultTempo = tempo; }
    // Index 0 is the first-edit flag (set on a score that came out of recognition); other indexes answer false
    // and ignore changes.
    bool GetParam(int index) const { return index == 0 && m_firstEdit; }
    void SetParam(int index, bool value);

    // Undoable setters: with a recorder that keeps an undo history they record an operation (inside the
    // caller's transaction), otherwise they change the score directly. Each answers whether the change was
    // made. Defined in UndoableSetters.cpp, as are the ...WithUndo members of the other model classes.
    bool SetTitleComposerWithUndo(COperationRecorder* recorder, std::string title, std::string composer);
    bool SetParamWithUndo(COperationRecorder* recorder, int index, bool value);
    bool SetDefaultTempoWithUndo(COperationRecorder* recorder, const TDefaultTempo& tempo);

    // The pools the symbols' layout boxes and drag handles live in, shared by layout and editing.
    CLayoutBoxPool& GetLayoutBoxPool() { return m_layoutBoxes; }
    CDragHandlePool& GetDragHandlePool() { return m_dragHandles; }
    // The system lines' staff handles.
    CStaffHandlePool& GetStaffHandlePool() { return m_staffHandles; }
    // The points of the graphical velocity and tempo controllers, which the staff rows build when they draw them.
    CLayoutBoxPool& GetVelocityItemPool() { return m_velocityItems; }
    CLayoutBoxPool& GetTempoItemPool() { return m_tempoItems; }

    // The document tables saved in the score header.
    const CInstrumentTemplateTable& GetInstrumentTemplates() const { return m_instrumentTemplates; }
    CInstrumentTemplateTable& GetInstrumentTemplates() { return m_instrumentTemplates; }
    void SetInstrumentTemplates(const CInstrumentTemplateTable& table) { m_instrumentTemplates = table; }
    const CETextStyleMgr& GetTextStyles() const { return m_textStyles; }
    CETextStyleMgr& GetTextStyles() { return m_textStyles; }
    const CDrumTrackList& GetDrumTrack() const { return m_drumTrack; }
    CDrumTrackList& GetDrumTrack() { return m_drumTrack; }
    // Takes the other score's instrument templates and text styles.
    void CopySetupFrom(const CScore& other);
    // Merge this score's instrument templates (text styles) into the target's through the recorder: a template
    // (style) the target has no equal of is appended, and the map gives, for each of ours, its index there.
    void MergeInstrumentTemplatesInto(CScore& target, COperationRecorder& recorder,
                                      std::array<int, CInstrumentTemplateTable::kMaxTemplates>& map) const;
    void MergeTextStylesInto(CScore& target, COperationRecorder& recorder, std::map<int, int>& map) const;
    // A new score for the document holding a copy of the part, or of every part when none is given (each with
    // fresh ids from the document's counter, CPart::Clone), with this score's text styles, instrument templates,
    // drum track (its part mapped to the copy), default tempo, title, composer and first-edit flag; paginated.
    // Port volumes and view mode keep their defaults. Null when a part could not be copied.
    std::unique_ptr<CScore> Clone(IDizDocument* document, const CPart* only = nullptr) const;
    // The drum track becomes a copy of the list (cleared when none is given) and the part its drum-track part;
    // the MIDI model plays it on that part when the list holds a style it could load, else on none.
    void SetDrumTrack(const CDrumTrackList* list, IScorePart* part);

    // Left and right master volume of MIDI output ports 0..31, as read from the file (0xFFFF by default).
    std::uint32_t GetPortVolumeLeft(int port) const { return m_portVolumeLeft.at(static_cast<std::size_t>(port)); }
    std::uint32_t GetPortVolumeRight(int port) const { return m_portVolumeRight.at(static_cast<std::size_t>(port)); }
    void SetPortVolumes(int port, std::uint32_t left, std::uint32_t right);
    // Gives each port of the MIDI model its stored left and right volume.
    void ApplyPortVolumes(IScoreMidi& midi) const;

    // The MIDI model linked to this score as its twin, or none.
    IScoreMidi* GetMidi() const;
    // Nothing when the twin already is this model. With link set, score and model are linked both ways; then the
    // model, when given, builds itself from the score.
    void AttachMidi(IScoreMidi* midi, bool link);
    void SetMidi(IScoreMidi* midi, bool link) { AttachMidi(midi, link); }

    // MusicXML import (defined in the MusicXML layer, interchange/musicxml/ScoreMusicXmlImport.cpp): reads a
    // partwise file into a new part, every change applied at once with ids from the document's counter. False,
    // with the score as it was and `error` saying why, when the file is refused.
    bool ImportMusicXml(const std::string& path, CProgressTask* progress, std::string& error);
    // The import's work, run on the progress task's worker thread: a recorder without history on the document's
    // id counter, the reader through it, then the new parts spaced by time. ImportMusicXml runs it.
    bool ReadMusicXml(const std::string& path, CProgressTask* progress, std::string& error);
    // NIFF import (defined in the NIFF layer, interchange/niff/ScoreNiffImport.cpp): reads the file into one new
    // part, with ids from the document's counter, and paginates. False, with `error` saying why, when the file
    // is refused; a refused file adds no part.
    bool ImportNiff(const std::string& path, std::string& error);

    // Parts.
    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    IScorePart* GetPart(int index) const;
    // Appends the part, makes this score its owner and renumbers the part indexes.
    void AddPart(std::unique_ptr<IScorePart> part);
    // Deletes the part at the index (clearing the drum-track part when it was that one) and renumbers.
    void RemovePartAt(int index);
    // A new part under `partId` at the index (0 .. count), initialised with one staff, one system, its measure
    // and its two barlines under the given ids; the listeners (the MIDI twin) are told. Null for an index out
    // of range or a part id already in use.
    CPart* InsertPartAt(int index, TObjectId partId, TObjectId staffId, TObjectId systemId, TObjectId measureId,
                        TObjectId startBarlineId, TObjectId endBarlineId);
    // Takes the part at the index out and destroys it (RemovePartAt); false for an index out of range.
    bool DeletePart(int index);
    // The undoable forms (PartStructureEdits.cpp), each one undo step of its own, re-paginating afterwards.
    // InsertPartWithUndo makes a part of one staff and one system at the index (0 .. count) under six fresh ids
    // and answers it, null when refused. DeletePartWithUndo empties the part down to that shape, every change
    // recorded, and then takes it out; without an undo history the part simply goes.
    CPart* InsertPartWithUndo(COperationRecorder* recorder, int index);
    bool DeletePartWithUndo(CPart& part, COperationRecorder* recorder);
    void UpdatePartIndexes();

    // New scores from staff-system templates (CScoreNewScore.cpp).
    // Fills this newly constructed score for the document from the new-document settings. A listed template
    // loads its document from the "Templates" folder of the program's data folder; the custom type (the last
    // template) builds one part from the template the staff count names ("IDR_ST_SYSTEM_SOLO_PART" for one
    // staff, "IDR_ST_SYSTEM_PIANO" for two), taking that template's values for the orientation of the page
    // template. Then the instrument templates (the user's, else the program's), the settings' title, composer
    // and tempo, the chosen page templates, and pagination. False, with `error` saying why, when the template
    // index names no template or its document can't be read; the score may then hold part of a template.
    bool CreateFromSettings(IDizDocument* document, const CPageTemplate& pageTemplate, TNewScoreSettings settings,
                            TSystemTemplateLayout layout, const CPageTemplateList& pageTemplates,
                            const CSystemTemplateTable& table, const CDataFolders& folders,
                            std::string* error = nullptr);
    // One undo step "Insert part": a new part at the index (0 .. count) set up from the settings and the staff
    // layout (CPart::SetUpFromNewScoreSettings: the layout's staff numbers give the instrument templates, its
    // flag words the brackets), with the page templates, then every part paginated. Without an undo history
    // the part is made directly and still takes the page templates. Null when refused.
    CPart* InsertPartWithSettings(COperationRecorder* recorder, int index, const CPageTemplate& pageTemplate,
                                  const TNewScoreSettings& settings, const TSystemTemplateLayout& layout,
                                  const CPageTemplateList& pageTemplates);
    // Every part takes the list's four role templates, layout kind, paper and orientation (its own per-page
    // entries stay); with keepSpacing its lines keep their bars' shares of the width. One progress step per
    // part. Recorded when the recorder keeps a history, applied directly otherwise.
    bool ApplyPageTemplates(COperationRecorder* recorder, const CPageTemplateList& pageTemplates, bool keepSpacing,
                            IStagedProgress* progress);

    // Takes in the part of a recognised page's score (PartAppend.cpp): its texts move from the page's own styles
    // to this score's styles of the same height and slant (added when missing); the part becomes this score's
    // last part with newPart set or when the score has none, else it is appended to the last part
    // (CPart::AppendPart). The page score is left without parts.
    void AppendPageScore(CScore& pageScore, bool newPart);
    IScorePart* FindPartById(TObjectId id) const;
    // -1 when the part is not this score's.
    int GetPartIndex(const IScorePart* part) const;
    // The number of parts whose UpdateMarked answers true (updating them on the way).
    int CountMarkedParts();
    IScorePart* GetFirstMarkedPart() const;
    IScorePart* GetDrumTrackPart() const { return m_drumTrackPart; }
    void SetDrumTrackPart(IScorePart* part);

    // The pass over a score that recognition has just built from merged page scores: every part's system
    // manager finishes its grid (CSystemManager::FinishRecognition with the "Join Offset Voices" setting
    // `joinOffsetVoices`), the part names its staves (CPart::FinishRecognition) and links its ossia pairs, then
    // every part is paginated again. Changes apply directly: a recognised score has no undo history yet.
    void FinishRecognition(std::int32_t joinOffsetVoices);

    // Layout. Every re-pagination adds 1 to the change counter, which is never 0; views compare it with the
    // value they last laid out.
    std::int32_t GetChangeCounter() const { return m_changeCounter; }
    static std::int32_t NextChangeCount(std::int32_t counter);
    void CountChange() { m_changeCounter = NextChangeCount(m_changeCounter); }
    // Paginates the part, or every part in order when none is given.
    void Repaginate(IScorePart* part = nullptr);
    // Every page of the page list lays out its system lines again, which gives the symbols not laid out yet
    // their layout boxes; the pagination stays.
    void RelayoutPages();
    // Every part hands the layout of its lines to their systems (CPart::RelayoutPages), through the recorder.
    bool RelayoutPartPages(COperationRecorder* recorder);
    // Every part measures its texts and lyrics on the device (CPart::MeasureTextExtents); PrepareLayout does so
    // and then paginates every part twice, as every load and import ends.
    void MeasureTextExtents(CDeviceContext& device);
    void PrepareLayout(CDeviceContext& device);
    // Registers every page of the page list with the painter and builds the pages' layout boxes, then lets the
    // painter work out its typical staff space, so that every object's boxes and every staff's rectangles can be
    // asked of it afterwards. The caller resets the painter's layout for its view mode first.
    void BuildPainterLayout(CScorePainter& painter);
    // Every part draws its pages that meet the clip rectangle (CPart::DrawPages).
    void DrawPages(CScorePainter& painter, CDeviceContext& device, const CRect& clip, bool black, bool rendered,
                   const CSystemLayout* handlesLine) const;
    // The scanned pages behind the score (PartPages.cpp), one cache of reduced scans per part, in part order.
    // CollectPageImageCaches sizes the list to the part count and empties every part's cache
    // (CPart::ClearPageImageBitmaps); DrawPagesWithImages has every part draw its pages that meet the clip
    // rectangle as image pages with its scans (CPart::DrawPagesWithImages), growing the list when parts came.
    void CollectPageImageCaches(std::vector<TPageImageCache>& caches) const;
    void DrawPagesWithImages(CScorePainter& painter, CDeviceContext& device, const CRect& clip,
                             std::vector<TPageImageCache>& caches) const;
    ViewMode GetViewMode() const { return m_viewMode; }
    void SetViewMode(ViewMode mode);
    // Collects the pages of every part, in part order, into the score's page list, numbers each page by its place
    // in it and counts one more change. Pagination calls it; the list is valid until the next pagination.
    void RebuildPageList();
    int GetPageCount() const { return static_cast<int>(m_pageList.size()); }
    CScorePage* GetPageAt(int index) const;
    // The page's index in the page list, -1 when it is not there.
    int GetPageIndex(const CScorePage* page) const;

    // Passes over every part in order (CScorePasses.cpp), without undo: bar numbers; key signatures and clefs
    // linked again along every staff; the start times of every vertical event; every highlight cleared; and
    // every object of every part appended to the list.
    void RenumberMeasures();
    void RelinkSignatures();
    void RecalcEventTimes();
    void UnhighlightAll();
    // Every system of every part hands its lock-to-time-signature state to its MIDI twin.
    void SyncLockToTimeSignature();
    // Every part's systems have their measures lay their symbols out again (CPart::RefreshSystems).
    void RefreshSystems();
    void CollectLeafObjects(std::vector<CScoreObject*>& list) override;

    // The editor's whole-score edits (CScorePasses.cpp), passed on to every part in order; each answers whether
    // anything changed. The controller passes and RemoveUselessClefs open their own undo step ("Change
    // velocity", "Edit tempo", "Remove useless clefs") around all parts; the others record into the caller's.
    // Velocities: every measure's time columns are drawn together towards the middle of their range by the
    // factor (0 < factor < 1, else nothing), or every note head is set back to 85. Tempo: every hidden
    // metronome mark is deleted, or the marks of every measure are drawn together like the velocities.
    bool NormalizeVelocityControllers(COperationRecorder* recorder, double factor);
    bool ResetVelocityControllers(COperationRecorder* recorder);
    bool ResetTempoControllers(COperationRecorder* recorder);
    bool NormalizeTempoControllers(COperationRecorder* recorder, double factor);
    bool RemoveUselessClefs(COperationRecorder* recorder);
    // Every part drops its systems that hold nothing (CPart::CleanUpSystems).
    bool CleanUpSystems(COperationRecorder* recorder);
    // On every staff that is not an ossia staff, every measure takes the staff geometry (spaces and staff space)
    // of the staff's first measure. Every ossia staff hides its empty measures, and goes when none is left shown
    // (unless it is its part's only staff).
    bool UnifyStaffGeometry(COperationRecorder* recorder);
    bool TidyOssiaStaves(COperationRecorder* recorder);
    // The document's own text styles (after the five fixed ones) get their font height times percent / 100,
    // then every part scales its layout and page templates (CPart::ScaleAll). Nothing for percent <= 0.
    bool ScaleAll(COperationRecorder* recorder, int percent);
    // A score whose first system starts in alla breve (2/2, or 2 over an unset denominator) plays at half
    // note = 60 by default; any other score keeps its default tempo (answer false).
    // In every part, the symbols of the kind written at a staff position (guitar chords, texts, dynamics ...),
    // only the selected ones when asked, all take the smallest staff position found among them. Answers whether
    // any part held such a symbol.
    bool AlignChunksOfKind(COperationRecorder* recorder, TKindCode kind, bool selectedOnly);
    // Every measure selected as a whole on a main staff is beamed anew (CSystem::AutoBeamSelectedWithUndo);
    // answers whether there was one. Every selected text whose style differs takes `style`; false when a change
    // was refused.
    bool RebeamSelectedMeasures(COperationRecorder* recorder);
    bool SetStyleOfSelectedTexts(COperationRecorder* recorder, int style);
    // Every text of every part written in `style` measures its content again in the score's styles on the
    // device, after the style's font changed. Answers how many texts did.
    int RefreshTextsOfStyle(int style, CDeviceContext& device);
    // Every system that holds a measure selected as a whole spaces its content anew (CSystem::Respace), each
    // once, in the caller's undo step; answers whether there was one.
    bool RespaceSelectedSystems(COperationRecorder* recorder);
    // Every time column places its voices side by side where they overlap and stacks its accidentals again
    // (CVerticalEventChunk::ResolveCollisions), directly: what it writes is what every change of a column
    // writes, so a score kept up to date does not change.
    void ResolveRestCollisions();
    static constexpr int kHalfNoteCode = 3;
    static constexpr int kAllaBreveTempo = 60;
    bool AdjustDefaultTempo(COperationRecorder* recorder);

    // The property dialogs' "apply to all" passes (CScoreSetAll.cpp): every part in order runs its pass of the
    // same name (CPart), which reaches every symbol of the family on its staves through the symbol's own undoable
    // setter. The Apply... passes open their undo step (nested in the caller's when one is open; a step that
    // changes nothing leaves none); the others record into the caller's. Each answers false when a change was
    // refused.
    // Hairpins (ApplyDynamicsProperties) or crescendo words (ApplyCrescendoProperties) of the direction (1
    // crescendo, 2 diminuendo; other directions change nothing) take both velocities: "Dynamics properties".
    bool ApplyDynamicsProperties(COperationRecorder* recorder, int begin, int end, int direction);
    bool ApplyCrescendoProperties(COperationRecorder* recorder, int begin, int end, int direction);
    // Every slur takes the extension percentage and whether it is used: "Slur properties".
    bool ApplySlurProperties(COperationRecorder* recorder, int percent, bool on);
    // Every trill takes the value: "Trill properties".
    bool ApplyTrillProperties(COperationRecorder* recorder, int value);
    // Every tempo-change span of the type (3 accelerando, 4 decelerando, 9 ritenuto) takes both values:
    // "Accelerando/descelerando properties".
    bool ApplyAccelerandoProperties(COperationRecorder* recorder, int begin, int end, int type);
    // Every dynamic mark of the kind takes the volume: "Dynamic symbol properties". Every tempo word of the word
    // takes the tempo: "Tempo properties".
    bool ApplyDynamicSymbolProperties(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind);
    bool ApplyTempoProperties(COperationRecorder* recorder, std::int32_t tempo, std::int32_t word);
    // Every arpeggio of every vertical event takes the playback value (0..128).
    bool SetArpeggioPropertyAll(COperationRecorder* recorder, std::uint8_t value);
    // In every vertical event, each voice slot holding a chord (with `chords`) or a rest (with `rests`) takes the
    // duration parameter, whether or not it carries the articulation the parameter serves.
    bool SetDurationParamAll(COperationRecorder* recorder, int index, std::int32_t value, bool chords, bool rests);
    // Every tuplet of the two numbers takes them again with the label (CStaff::ApplyTupletProperties).
    bool SetTupletDataAll(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                          const std::string& label);
    // A tuplet definition applied throughout the score: every staff of every part puts a tuplet of the numbers
    // and label over each group of the rhythm `pattern` not in a tuplet yet (CSystemManager::InsertTupletPass),
    // in the caller's undo step. Answers how many were made.
    int ApplyTupletAll(COperationRecorder* recorder, const std::string& pattern, std::int32_t actual,
                       std::int32_t normal, const std::string& label);
    // Every tuplet, whatever its numbers, takes both numbers and the label: the tuplet dialog's "all tuplets".
    bool SetAllTupletDataWithUndo(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                                  const std::string& label);
    // The names the property dialogs call these passes by, in the order above: each is that pass, with its undo
    // step (SetAllArpeggioPropertiesWithUndo is SetArpeggioPropertyAll, SetAllTrillValuesWithUndo
    // ApplyTrillProperties, SetAllHairpinVelocitiesWithUndo ApplyDynamicsProperties,
    // SetAllCrescendoWordVelocitiesWithUndo ApplyCrescendoProperties, SetAllSlurExtensionsWithUndo
    // ApplySlurProperties, SetAllTempoSpanValuesWithUndo ApplyAccelerandoProperties, SetAllDynamicVolumesWithUndo
    // ApplyDynamicSymbolProperties, SetAllTempoWordTemposWithUndo ApplyTempoProperties and
    // SetAllDurationParamsWithUndo SetDurationParamAll).
    bool SetAllArpeggioPropertiesWithUndo(COperationRecorder* recorder, std::uint8_t playback);
    bool SetAllTrillValuesWithUndo(COperationRecorder* recorder, int level);
    bool SetAllHairpinVelocitiesWithUndo(COperationRecorder* recorder, int begin, int end, int kind);
    bool SetAllCrescendoWordVelocitiesWithUndo(COperationRecorder* recorder, int begin, int end, int kind);
    bool SetAllSlurExtensionsWithUndo(COperationRecorder* recorder, int percent, bool enabled);
    bool SetAllTempoSpanValuesWithUndo(COperationRecorder* recorder, int begin, int end, int kind);
    bool SetAllDynamicVolumesWithUndo(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind);
    bool SetAllTempoWordTemposWithUndo(COperationRecorder* recorder, std::int32_t tempo, std::int32_t kind);
    bool SetAllDurationParamsWithUndo(COperationRecorder* recorder, int index, std::int32_t value, bool stems,
                                      bool rests);

    // Page images of the parts. Puts page `pageInFile` (counted from 1) of the image file into the part's slot
    // for its page `pageIndex` and reads it through the document's page-image reader; false when the part
    // index is out of range, or the page could not be read (the slot then keeps the path, unloaded).
    bool SetPageImage(int partIndex, int pageIndex, const std::string& path, int pageInFile);
    bool HasPageImages() const;
    // The page-image assignment list: every part's lines in part order (CPart::FillPageImageItems).
    void FillPageImageItems(std::vector<TPageImageItem>& items) const;
    // False when any part's page image could not be reopened; the shell tells the user after an open.
    bool AllPageImagesLoaded() const;

    // The kinds this score's objects are created from when an undo re-creates a deleted symbol: the score
    // kind table unless a test gives one of its own (not owned; it must outlive the score's edits).
    const CKindFactory& GetKindFactory() const { return *m_kindFactory; }
    void SetKindFactory(const CKindFactory& factory) { m_kindFactory = &factory; }

    // Writes the whole document; with selectionOnly set only the marked parts, each saving what is marked.
    void Save(CDizWriteStream& out, bool selectionOnly);
    // Opens a document from a stream filled by LoadFile: checks magic and version, then loads. Answers Loaded
    // when the score holds the document; after a refusal the score is left empty. A damaged file never loads as
    // part of a score.
    ScoreLoadStatus LoadFromStream(IDizDocument* document, CDizReadStream& in,
                                   const CKindFactory& factory = ScoreKindFactory());

private:
    // The records after the file header; answers Loaded or FileDamaged. It is no overload of the record loader
    // every score object has: only LoadFromStream opens a whole score, so the record loader stays out of reach.
    using CScoreObject::Load;
    ScoreLoadStatus Load(CDizReadStream& in, const CKindFactory& factory);
    // Documents older than the record format, through CLegacyDizReader (ScoreLegacyLoad.cpp).
    ScoreLoadStatus LoadLegacy(CDizReadStream& in);
    // The steps every load ends with once the objects are read: the parts take their slots, the list is
    // linked, pitches derived and pages made. Answers Loaded or FileDamaged.
    // `ids`, when given, holds each listed object's id in list order (see LoadChunkList); it and `references`,
    // the arena of the list's reference tables, are freed once the links are made (FinishLoad).
    ScoreLoadStatus LinkLoadedParts(std::vector<CScoreObject*>& list, const std::vector<TObjectId>& partIds,
                                    CDizReadStream& in, std::int32_t& idCounter, std::vector<TObjectId>* ids = nullptr,
                                    CReferenceArena* references = nullptr);
    void WriteHeader(CDizWriteStream& out) const;
    void ReadHeader(CDizReadStream& in);
    // Back to a freshly constructed score (the document stays): deletes the parts.
    void Reset();

    IDizDocument* m_document = nullptr;
    // Before the parts, so that it outlives them; muted while the score dies.
    CScoreChangeChannel m_changes;
    // Before the parts: the parts' symbols give their records back to the pools when they die.
    CLayoutBoxPool m_layoutBoxes;
    CDragHandlePool m_dragHandles;
    CStaffHandlePool m_staffHandles;
    CLayoutBoxPool m_velocityItems;
    CLayoutBoxPool m_tempoItems;
    CInstrumentTemplateTable m_instrumentTemplates;
    CETextStyleMgr m_textStyles;  // styles 0..4 are the fixed ones
    CDrumTrackList m_drumTrack;
    std::array<std::uint32_t, kPortCount> m_portVolumeLeft{};
    std::array<std::uint32_t, kPortCount> m_portVolumeRight{};
    IScorePart* m_drumTrackPart = nullptr;
    TObjectId m_drumTrackPartId = 0;  // as read from the file, used only while loading
    // Owned. Only a load in progress leaves a slot empty, and it never returns with one.
    std::vector<std::unique_ptr<IScorePart>> m_parts;
    // Not owned: the parts own their pages.
    std::vector<CScorePage*> m_pageList;
    std::int32_t m_changeCounter = 1;
    ViewMode m_viewMode = ViewMode::Vertical;
    TDefaultTempo m_defaultTempo;
    std::string m_title;
    std::string m_composer;
    bool m_firstEdit = false;
    const CKindFactory* m_kindFactory = &ScoreKindFactory();
};

}  // namespace corv
