#pragma once
// The controller behind one score view: where the user is in the score (current part, page, system line and
// staff), what lies under the pointer (the hit box), what is selected, which mouse drag is running, and the
// edits the mouse and the edit commands make. It owns nothing of the score: it keeps references to the
// document's score and edit recorder and derives its current objects from the score's page layout, which it
// re-reads whenever the score's change counter moved (Resync). It reaches its window only through
// IScoreEditorHost, so it runs and is tested without one.
//
// Points handed in are scrolled device units of the score area; the editor converts them to layout units as
// device x 100 / zoom. Layout units are the painter's page-table coordinates (pages side by side or stacked);
// a page's own coordinates are the layout point minus the page's origin.
//
// Defined in CScoreEditor.cpp (state, navigation, drawing), CScoreEditorSelection.cpp (hit testing, selection,
// clipboard commands), CScoreEditorMouse.cpp (mouse and drag states) and CScoreEditorImages.cpp (the scanned
// pages).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/KindCode.h"
#include "layout/CDragHandle.h"
#include "layout/CHitList.h"
#include "layout/CScorePainter.h"
#include "layout/ViewPoint.h"
#include "model/PageImageList.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {

class CAnchoredSpanData;
class CBarlineChunk;
class CChunkListManager;
class CDeviceContext;
class CDurationChunk;
class CExpressionChunk;
class CInsertionCursor;
class CLayoutBox;
class CMeasure;
class CNoteChunk;
class COperationRecorder;
class CPart;
class CRestChunk;
class CScore;
class CScoreObject;
class CScorePage;
class CSelectionRect;
class CStaff;
class CStaffLayout;
class CStemChunk;
class CSystem;
class CSystemLayout;
class CSystemManager;
class CTabulatureNoteChunk;
class CTabulatureStemChunk;
class CTextData;
class CTextEditor;
class CVerticalEventChunk;
class CViewRuler;
class IEditorDialogs;
class IPropertyDialogs;
class IScoreCommandDialogs;
class CPageTemplateList;
class CProgressTask;
struct CFormatScoreValues;
struct CUnifyScoreValues;
class IScoreEditorHost;

class CScoreEditor : private IHitHighlighter {
public:
    // Drag states: what a press started and its moves and release continue.
    static constexpr int kDragNone = 0;
    static constexpr int kDragSelect = 2;    // left-button band selecting symbols
    static constexpr int kDragMeasures = 3;  // right-button band selecting measures
    static constexpr int kDragSpan = 5;      // band choosing the notes of a spanning marking
    static constexpr int kDragZoomRect = 6;  // band choosing a zoom rectangle
    static constexpr int kDragZoomOut = 7;   // zoom out at the release point
    static constexpr int kDragHandle = 8;    // a drag handle in Nudge mode
    static constexpr int kDragVelocity = 9;  // drawing the velocity controller
    static constexpr int kDragTempo = 10;    // drawing the tempo controller

    // Button and key flags of a mouse event.
    static constexpr unsigned kMouseLeft = 1;
    static constexpr unsigned kMouseRight = 2;
    static constexpr unsigned kMouseCtrl = 8;

    // One step of zooming out by the right button in Zoom mode.
    static constexpr double kZoomOutFactor = 0.7071067811865475;
    // The largest resolution of the picture Copy puts on the clipboard; page units per inch.
    static constexpr int kPictureDpi = 300;
    static constexpr int kUnitsPerInch = 9144;

    // The edit-mode bits a box filter sees when selecting, and when hovering (Hidden Symbols counts there).
    static constexpr std::uint32_t kSelectFilter = 0x30BF58;
    static constexpr std::uint32_t kHoverFilter = 0x31BF58;
    // The note tools, whose insertion cursor follows the pointer.
    static constexpr int kFirstNoteTool = 16400;
    static constexpr int kLastNoteTool = 16408;
    static constexpr int kDelayedUpdateMs = 50;
    static constexpr int kFirstSpanningTool = 16436;
    static constexpr int kLastSpanningTool = 16561;

    // Undo names of the editor's own groups.
    static constexpr std::int32_t kUndoDeleteSelection = 44043;
    static constexpr std::int32_t kUndoEditShape = 44090;
    static constexpr std::int32_t kUndoPaste = 44093;
    static constexpr std::int32_t kUndoChangeVelocity = 44130;
    static constexpr std::int32_t kUndoEditTempo = 63503;

    CScoreEditor(CScore& score, COperationRecorder& recorder, IScoreEditorHost& host);
    ~CScoreEditor() override;
    CScoreEditor(const CScoreEditor&) = delete;
    CScoreEditor& operator=(const CScoreEditor&) = delete;

    // Zoom in percent; the editor re-reads the layout at the next access.
    void SetZoom(double zoom);
    double GetZoom() const { return m_painter.Zoom(); }
    CScorePainter& GetPainter() { return m_painter; }
    CScore& GetScore() const { return m_score; }
    COperationRecorder& GetRecorder() const { return m_recorder; }

    // Keeping in step with the score's layout.
    bool Resync();
    // The current part asks for re-pagination; Resync when the change counter moved.
    void ResyncIfNeeded();
    // True when already in step, else Resync's answer.
    bool EnsureInSync();
    bool IsInSync() const;
    void RefreshView();
    void UpdateAllViews();

    // Queries; each first resyncs when the change counter moved.
    int GetPartCount();
    int GetCurrentPartIndex();
    int GetPageCount();  // pages of the current part
    // The current page's index in its part, and in the score's list of all pages.
    int GetCurrentPageIndex();
    int GetCurrentPageListIndex();
    int GetCurrentLineIndex();
    int GetCurrentStaffIndex();
    CSize GetCurrentPageSize();
    std::string GetCurrentPageName();
    // The laid-out document's size in device units.
    CSize GetScoreExtent();
    // The current page's top-left corner, in device units or layout units.
    CPoint GetCurrentPageOrigin(bool deviceUnits);
    bool IsLastPage();
    CPart* ResyncAndGetCurrent();
    CScorePage* GetCurrentPage();
    CSystemLayout* GetCurrentLine();
    CStaffLayout* GetCurrentStaff();
    bool IsStaffActive(const CStaffLayout* entry);
    bool IsPagePreview() const;
    bool IsNudgeMode() const;
    bool IsHiddenSymbolsMode() const;
    bool IsPropertiesMode() const;
    // The staff lock: the Shift-held Nudge is on, or Caps Lock.
    bool IsStaffLocked() const;

    // Navigation.
    bool HasNextPart();
    bool HasPreviousPart();
    bool HasNextPage();
    bool HasPreviousPage();
    bool HasNextSystem();
    bool HasPreviousSystem();
    void GoToNextSystem();
    void GoToPreviousSystem();
    void GoToNextPage();
    void GoToPreviousPage();
    void GoToNextPart();
    void GoToPreviousPart();
    void NextPage();
    void PreviousPage();
    // Kind 0: the first page of part `number` (1-based); 1: page `number` (1-based, of all pages); 2: the line
    // holding bar `number` of the current part.
    void GoToLocation(int kind, int number);
    // Makes the page under the point (device units) current; whether the current page changed.
    bool SwitchPageAt(CPoint point);
    void SetCurrentFromBox(CLayoutBox* box);
    // Scrolls the current line (or staff) into view; without a visible rectangle to the window's top-left.
    void ScrollToCurrentLine(int margin, const CRect* visible);
    void ScrollToCurrentStaff(int margin, const CRect* visible);
    // Makes the box's staff, line and page current and scrolls to its line (or staff); nothing for a box of
    // another part when `onlyCurrentPart` is set. The view follows the playing note with it.
    void ScrollToBox(CLayoutBox* box, bool onlyCurrentPart, const CRect* visible, bool wholeLine);
    // ScrollToBox over the window's visible rectangle (CScoreEditorLayoutValues.cpp).
    void ShowBoxInView(CLayoutBox* box, bool onlyCurrentPart, bool wholeLine);
    // Voice usage of the current part's ordinary staves, one row of four voices per staff in the order of the
    // part's staves without the ossia staves, sized to the part: 1 where the voice has content anywhere in the
    // part (GetPartLayoutValues) or in the current line (GetSystemLayoutValues), else 0.
    using TStaffVoiceUsage = std::vector<std::array<std::int32_t, 4>>;
    void GetPartLayoutValues(TStaffVoiceUsage& values);
    void GetSystemLayoutValues(TStaffVoiceUsage& values);

    // Drawing. DrawScore paints the pages that meet the clip rectangle (device units, the DC's origin at the
    // layout origin); DrawOverlays paints on top what the editor shows over the pages: the hover highlight, the
    // rubber band and the insertion cursor.
    void DrawScore(CDeviceContext& dc, const CRect& clip, bool printing = false);
    void DrawOverlays(CDeviceContext& dc);
    // Highlights (or clears) the symbol of the box; the next paint shows it.
    void HighlightBox(CLayoutBox* box, bool highlight);
    // After the view repainted: the hit box highlighted again, the band's area, the selection's highlight.
    void RedrawTouchedObject();
    void DrawSelectionRect();
    void DrawRubberBandArea(const CRect& area);
    void DrawSelectionObject(CHitList* selection, bool highlight);
    // Puts a picture of the rectangle (device units) on the clipboard, at most at kPictureDpi.
    void CopyAreaAsBitmap(const CRect& rect);
    bool IsBitmapRender() const { return m_bitmapRender; }

    // The scanned pages the score was recognised from, shown by the image pane (CScoreEditorImages.cpp).
    // DrawSourceImages paints every page that meets the clip rectangle (device units, the DC's origin at the
    // layout origin) as an image page, with the part's scan of that page reduced to the zoom
    // (CScore::DrawPagesWithImages); each scan is reduced once and kept until the zoom changes or
    // RefreshSourceImages drops them (the page images changed); a zoom that enlarges a scan draws the visible
    // part from the scan itself.
    void DrawSourceImages(CDeviceContext& dc, const CRect& clip);
    void RefreshSourceImages();
    // The scan under a point (device units) for the magnifier: the pixel of the current staff's measure's scan
    // that lies where the point lies on the staff, x along the measure and y between its bottom and top lines,
    // and the index of that scan in the part's page-image list. Without a measure with a scan: the point as it
    // came and -1.
    CPoint MapToSourceImage(CPoint point, int& imagePage);

    // Flags the view sets.
    void SetLineDialogOpen(bool open) { m_lineDialog = open; }
    void SetStaffDialogOpen(bool open) { m_staffDialog = open; }
    void SetControllerEditing(bool velocity, bool tempo);
    bool IsControllerEditing() const { return m_velocityController || m_tempoController; }

    // Graphical controllers: the display (0 invisible, 1 background, 2 filled view, 3 line view) and the kind
    // (velocity or tempo) of the controller drawn under the staves. Displays 2 and 3 edit the controller
    // instead of the score: the palettes' tools and exclusive modes are put aside until 0 or 1 comes back.
    static constexpr int kControllerVelocity = 0x10;
    static constexpr int kControllerTempo = 0x20;
    int GetControllerDisplay() const { return m_controller & 0x0F; }
    void SetControllerDisplay(int display);
    bool IsControllerInvisible() const { return GetControllerDisplay() == 0; }
    bool IsControllerLineView() const { return GetControllerDisplay() == 3; }
    bool IsVelocityController() const { return (m_controller & 0xF0) == kControllerVelocity; }
    bool IsTempoController() const { return (m_controller & 0xF0) == kControllerTempo; }
    bool IsNotVelocityController() const { return !IsVelocityController(); }
    bool IsNotTempoController() const { return !IsTempoController(); }
    void SelectVelocityController();
    void SelectTempoController();
    // The rulers (CScoreEditorRulers.cpp). UpdateRulerMarkers puts on them the markers of the current page, line
    // and staves: line indents and the part-name indent (horizontal), the line's top, each staff's top line and
    // size and the space under the last, the header bands (vertical); in page preview of a centred layout the page
    // margins instead. MoveRulerMarker applies a dropped marker as one undo step "Change position" and
    // re-paginates; whether the value changed.
    void UpdateRulerMarkers(CViewRuler& vertical, CViewRuler& horizontal);
    bool MoveRulerMarker(int identifier, std::int32_t position);
    // Playback > Graphical Controller (CScoreEditorControllers.cpp): the velocities or tempi of the whole score reset
    // or drawn toward their middle by `factor` (0.2 to 0.8), as one undo step; whether anything changed. A change
    // updates every view, a tempo change lays the page's lines out first.
    bool ResetVelocities();
    bool NormalizeVelocities(double factor);
    bool ResetTempi();
    bool NormalizeTempi(double factor);
    // A hidden quarter-note tempo mark on the current staff entry at page x, its beats per minute read from a
    // position of the controller band (30 at its bottom, 200 at its top); none for a position outside the band or
    // an x at the very start or end of its bar. The part's systems take their starting tempi again and the current
    // line is laid out. Whether a mark was made.
    bool InsertTempoMarkAt(std::int32_t x, std::int32_t position);
    // Every system line of the current page lays itself out again, which rebuilds the controller curves.
    void RefreshPageLines();

    // Hit testing and selection.
    // Tests the point (device units) and moves the hit box; whether the current staff entry changed.
    bool UpdateHover(CPoint point, bool nearest, bool ctrl);
    CLayoutBox* GetHitBox() const { return m_hitBox; }
    void SelectInRect(bool filtered, bool measures);
    void SelectSystems(int first, int last, int staff);
    void SelectRange(int first, int last, int staff);
    void RefreshSelection();
    void SelectPart(int first, int last);
    void SelectAllOnPage();
    // Fill `list` from the rectangle of its band (layout units).
    void CollectMeasuresInRect(CHitList& list);
    void CollectBoxesInRect(CHitList& list, std::uint32_t mode, int tool, bool ctrl);
    // The boxes of the current staff's symbol list inside the area that pass the filter; the others lose their
    // highlight (the band of a tempo-change span).
    void CollectStaffBoxesInRect(CHitList& list, std::uint32_t mode, int tool);
    void ClearSelection(bool drop);
    const CHitList* GetSelection() const { return m_selection.get(); }
    const CHitList* GetSelectionUnderConstruction() const { return m_building.get(); }
    std::unique_ptr<CHitList> GetSelectionCopy() const;
    CHitList* SelectForTranspose(int first, int last, int staff);
    // The edit commands Copy (Ctrl+C), Cut (Ctrl+X) and Delete (Del) on the selection.
    void Copy();
    void Cut();
    void DeleteSelection();
    // Paste and Paste Replace at a clicked symbol, or at page x on the current staff.
    void PasteAtSymbol(CScoreObject* symbol, bool replace);
    void PasteAtPoint(int x, bool replace);
    // Ctrl+Up and Ctrl+Down (CScoreEditorCommands.cpp): the selected notes, rests and bar marks of every staff of
    // the current part move by the steps (and staves) as one "Edit object's shape and position"; the part is
    // re-paginated. False when nothing moved (no step is left then).
    bool NudgeSelection(int steps, int staves);

    // The voice that voice changes give a symbol, 1 to 4 (5: all voices), as the view's voice menu last chose.
    int GetCurrentVoice() const { return m_currentVoice; }
    void SetCurrentVoice(int voice) { m_currentVoice = voice; }
    // Edit > Special on the selected chords of the current part, each one undo step (none when nothing
    // changed): FlipStems turns the stems of the unbeamed ones (false when none turned, so that the view turns
    // the stem direction of new notes instead); SplitVoices gives the lower half of an even chord's heads to a
    // new chord in a free voice; SwapStems exchanges the order of the first two selected voices of each event;
    // ChangeHalfBeamDirection turns the chords' half beams; DeleteSelectedArticulations clears their
    // articulations; BeamSelectedNotes puts one beam over the selected eighths and shorter of each voice in each
    // bar. ApplyAutoBeaming and ApplyAutoSpacing beam or respace the selected bars of every part; without a
    // selected bar they ask the user to select all first. AlignVertically lines up the selected texts, dynamics
    // and other positioned symbols of the current part ("Vertical alignment", CPart::AlignVertically): all
    // together when the selected notes lie in one time column, kind by kind when they span several; false when
    // no positioned symbol was selected with them.
    bool AlignVertically();
    bool FlipStems();
    bool SplitVoices();
    bool SwapStems();
    bool ChangeHalfBeamDirection();
    bool DeleteSelectedArticulations();
    bool BeamSelectedNotes();
    bool ApplyAutoBeaming();
    bool ApplyAutoSpacing();

    // The Properties-mode click (CScoreEditorProperties.cpp): the clicked symbol's dialog, applied on OK as one
    // undo step; true when a dialog was opened. A multiple-measure rest bar asks for its count.
    bool OpenPropertiesAt(CPoint point);
    void EditMultiRestProperties(CSystem& system);
    // The staff properties dialog for the staff of `entry` (the row of a system line under the click; null for
    // a click beside the lines), applied on OK as one undo step "Staff properties". False when no dialog opened.
    bool EditStaffProperties(CStaff& staff, CStaffLayout* entry);
    // The staff under the point (device units): the row of the current line there, for the context menu's
    // "Staff Properties"; false when the point is on no staff.
    bool ShowStaffProperties(CPoint point);

    // The score-wide commands that go through a dialog (CScoreEditorScoreCommands.cpp), through the host's
    // IScoreCommandDialogs; each answers false when no dialog could open or the user cancelled. GoTo moves this
    // editor, or the one of a new window when the dialog asks for it, to a part, page or bar. EditScoreHeader
    // sets the title, composer, part name, which of them show and the fonts of the first two, in one step
    // "Change header". SetBracketing regroups the current part's staves as Edit > Bracketing's command (None
    // 32951, Brace 32952, Grand Staff 32953) says; GetBracketing answers whether that command shows as chosen for
    // the current staff. AddEmptyPages appends empty lines of music to the current part in one step "Add empty
    // pages". UnifySignatures and FormatScore run their workers as a progress task while the document is busy,
    // each one undo step ("Unify Score", "Format score"); UnifySignatures keeps the dialog's "don't launch after
    // recognition" in the preferences whatever the answer.
    bool GoTo();
    bool EditScoreHeader();
    bool SetBracketing(int command);
    bool GetBracketing(int command);
    bool AddEmptyPages();
    bool UnifySignatures();
    bool UnifyWorker(CProgressTask& task, const CUnifyScoreValues& values, CPart& part, const CSystem* activeSystem);
    bool FormatScore();
    bool FormatWorker(CProgressTask& task, const CFormatScoreValues& values, bool centimetres, CPart& part);
    // Page Setup over the current part's page templates (with `automatic` the dialog is only prepared and
    // centred on the page): on OK or Apply the templates go to the current part, or to every part, in one step
    // "Page settings" run as a progress task while the document is busy, and every part is paginated again.
    // False only for Apply.
    bool RunPageSetup(bool automatic);
    bool PageSetupWorker(CProgressTask& task, const CPageTemplateList& templates, bool allParts, CPart& part);
    // Automatic Drum Track: the score's drum track list and the part it plays with, in one step "Change automatic
    // drum track pattern".
    bool ChooseDrumTrack();

    // Mouse input. OnLButtonDown answers whether the view repaints and updates all views, OnMouseMove whether
    // it updates all views.
    bool OnLButtonDown(CPoint point, unsigned flags);
    bool OnMouseMove(CPoint point, unsigned flags);
    void OnLButtonUp();
    void OnRButtonDown(CPoint point, unsigned flags);
    void OnRButtonUp(CPoint point);
    bool OnMouseLeave();
    void OnTimer(int id);
    // The window lost the mouse grab: the drag ends as on a release.
    void OnCaptureLost();
    void ShowSelectionRect(int value);
    int GetDragState() const { return m_dragState; }
    const CSelectionRect* GetRubberBand() const { return m_rubberBand.get(); }
    void UpdateInsertionCursor(CPoint point);
    void UpdateStemDirectionBit(CPoint point);

    // Text and lyric entry (CScoreEditorText.cpp). Texts are typed on the page in an in-place CTextEditor: a new
    // free text at a point (kind 1), an existing text symbol (2), or verse 1 to 10 of a vertical event's lyrics
    // (3 to 12). Nothing reaches the score until CommitTextEdit stores the text as one undoable step.
    static constexpr int kTextEntryNone = 0;
    static constexpr int kTextEntryNew = 1;
    static constexpr int kTextEntrySymbol = 2;
    static constexpr int kTextEntryFirstVerse = 3;
    static constexpr int kTextEntryLastVerse = 12;
    static constexpr int kTextTool = 16529;
    static constexpr int kLyricTool = 16530;
    static constexpr std::int32_t kUndoInsertText = 44125;
    static constexpr std::int32_t kUndoSetLyric = 44129;
    CTextEditor* GetTextEditor() const { return m_textEditor.get(); }
    int GetTextEntryKind() const { return m_textKind; }
    // The text symbol or the vertical event the open entry edits; null for a new text or none.
    const CScoreObject* GetTextEntrySymbol() const { return m_textSymbol; }
    void OpenNewTextEditor(CPoint point, int kind);
    bool EditTextSymbol(CPoint point, CLayoutBox* box, int kind);
    void OpenLyricEditor(CLayoutBox* eventBox, int kind);
    // Ends the entry, storing a changed text; 0 (also when no text editor was open).
    int CommitTextEdit(bool repaginate);
    // Keys and characters reach the text editor (and the lyric moves) first: whether they were used.
    bool OnKeyDown(int key, bool shift);
    bool OnChar(char32_t character);
    void PasteIntoTextEditor();
    // A new text symbol at page x on the current staff, its top at the staff position, as one "Insert text".
    void InsertText(int x, std::uint32_t position, const CTextData& text);
    // A press in Insert mode with the Text or Lyric tool: opens the text under the point or a new one, or the
    // lyric of the event under it. False when neither tool is chosen.
    bool InsertTextAt(CPoint point);

    // What the structure commands may do on the current line (CScoreEditorStructure.cpp). The ossia staves
    // don't count among the staves: an ordinary staff can be shown or made above the current one only when the
    // ordinary staff above it is not in the line, and below only from the first ordinary staff (or an ossia
    // staff) when the second is not in the line; a part of fewer than two ordinary staves allows both.
    bool HasOssia();
    bool CanRemoveStaff();
    bool CanInsertStaffAbove();
    bool CanInsertStaffBelow();
    bool CanRemovePart();
    // The structure commands (CScoreEditorStructure.cpp), each one undo step; each answers whether it changed the
    // score. A system inserted below the current line's last system (above its first, which hands the new one its
    // time signature and each staff's key signature and clef) takes that system's layout and the page's width.
    // RemoveSystem deletes the current line's systems, but empties the part's last one instead. The staff
    // commands hide the current staff on the line, or show (or make) the next ordinary staff above or below it,
    // and refuse what the Can... queries refuse. InsertOssia puts an ossia over the bar at the point (device
    // units) on an ossia staff above or below the staff there (on that staff itself when it is one); RemoveOssia
    // takes away the ossia at the point, and the ossia staff with its last one. ToggleChordSymbolAlignment moves
    // the selected chord symbols of each part (all of them when none is selected) to the lowest among them.
    // SetDefaultVoices lets the selected chords and rests take their voices by order again; ChangeVoiceAt (the
    // Voice-mode click) gives the symbol under the pointer the current voice, and a chord or rest keeps it.
    // RemovePart makes the part before (or the new first) current; InsertPart asks for the new part's settings
    // and makes it current at `index`.
    bool InsertSystemBelow();
    bool InsertSystemAbove();
    bool RemoveSystem();
    bool RemoveStaff();
    bool InsertStaffAbove();
    bool InsertStaffBelow();
    bool InsertOssia(CPoint point, bool above);
    bool RemoveOssia(CPoint point);
    bool ToggleChordSymbolAlignment();
    bool SetDefaultVoices();
    bool ChangeVoiceAt(CPoint point);
    bool RemovePart();
    bool InsertPart(int index);
    bool InsertPartAbove();
    bool InsertPartBelow();
    // The scanned image recorded for the current page: its file and its page in the file.
    bool CanShowImageInfo();
    bool GetImageInfo(std::string& path, int& second);
    // The current page's top-left corner, device units.
    CPoint GetPageScrollPosition();
    // The dialogs a click can open (the Repeats dialog, the barline warning); null answers as Cancel would.
    void SetDialogs(IEditorDialogs* dialogs) { m_dialogs = dialogs; }

    // Insertion by palette tool (CScoreEditorInsert.cpp). InsertAt is the Insert-mode click: every tool family
    // whose tools are on acts in a fixed order, each as one undo step, and the current part is re-paginated.
    // Positions are page x on the current staff; steps are pitch words (staff step with the own-staff flag).
    void InsertAt(CPoint point, bool left);
    void InsertNoteEvent(int x, int duration, std::int32_t step, int dots, bool right, bool grace, bool hidden);
    void InsertNoteIntoEvent(CVerticalEventChunk& event, int duration, std::int32_t step, int dots, bool right,
                             bool hidden);
    CNoteChunk* AddNotehead(CStemChunk& chord, std::int32_t step);
    void ChangeChord(CStemChunk& chord, int duration, std::int32_t step, int dots, bool right, bool hidden);
    void InsertRestEvent(int x, int duration, std::int32_t step, int dots, bool hidden, bool right);
    void InsertRestIntoEvent(CVerticalEventChunk& event, int duration, std::int32_t step, int dots, bool hidden,
                             bool right);
    void ChangeRest(CRestChunk& rest, int duration, int dots, bool hidden);
    void SetArticulation(CStemChunk& chord, int tool, int placement);
    void SetFermata(CDurationChunk& symbol, int placement);
    void ChangeDots(CDurationChunk& symbol, int count);
    void SetAccidental(CNoteChunk& note, std::uint8_t accidental);
    void InsertMeasureSymbol(int tool, int x, std::int32_t position, bool hidden, CLayoutBox* hit);
    void SetClefAt(int x, int tool, bool hidden, CLayoutBox* hit);
    void SetTimeSignatureAt(int x, int tool, std::int32_t numerator, std::int32_t denominator, bool hidden);
    void SetKeySignatureAt(int x, int tool, bool hidden);
    void ChangeBarline(CBarlineChunk& barline, int kind, bool start);
    void InsertBarlineAt(int x, int kind);
    void InsertJump(CBarlineChunk& barline, int tool, bool hidden);
    void InsertAltRepeatStart(CBarlineChunk& barline);
    void InsertAltRepeatEnd(CBarlineChunk& barline);
    void ToggleHidden(CPoint point);
    void TieNote(CNoteChunk& note, bool hidden, bool right);
    void TieChord(CStemChunk& chord, bool right);
    void InsertRepeatLastMeasure(int x);
    // The Metronome Mark and Expression tools (CScoreEditorMarks.cpp): the tempo dialog, then on OK a metronome
    // mark at page x as one "Insert tempo mark"; the expression dialog with the clicked expression's text (empty
    // for a new one), then on OK with a text one "Change expression" or "Insert expression".
    void InsertTempoMark(int x, bool hidden);
    void EditExpression(int x, std::int32_t step, CExpressionChunk* expression);
    void InsertMultiMeasureRest(int x, int bars);
    // Tablature (CScoreEditorInsert.cpp). A note click on a tablature staff puts a note on the string under
    // the pointer, in voice slot 0 for the left button and 1 for the right, and marks it for fret entry: typed
    // digits then set its fret. InsertTabEvent makes the vertical event at page x first.
    void InsertTabEvent(int x, int duration, std::int32_t step, int dots, bool right);
    void InsertTabNote(CVerticalEventChunk& event, int duration, std::int32_t step, int dots, bool right);
    CTabulatureNoteChunk* AddTabNote(CTabulatureStemChunk& stem, std::int32_t step);
    void ChangeTabChord(CTabulatureStemChunk& stem, int duration, int dots);
    // Fret entry: the marked note takes digits (the first replaces its fret, later ones are appended, two digits
    // at most), Backspace and Delete drop the last digit; Enter, Escape and Space end the entry, as do the
    // timer of preference 70 (seconds, 0 none) and any other edit. Each fret change is one unnamed undo step.
    void MarkNote(CTabulatureNoteChunk& note, bool firstDigit);
    void UnmarkNote();
    CTabulatureNoteChunk* GetMarkedNote() const { return m_markedNote; }
    bool OnFretEntryKey(int key);
    // Ctrl+click (CScoreEditorPick.cpp): the palette tool that inserts the symbol under the point is chosen in
    // Insert mode, with the dots and accidental it carries; without a symbol, the repeat-last-bar or
    // multi-measure rest tool of the bar there. False when nothing names a tool.
    bool PickToolFromScore(CPoint point);
    // A two-chord tremolo of `strokes` beams from the chord to the next chord of its voice (or the strokes of
    // the tremolo it is in), as one "Insert tremolo"; nothing without a partner.
    void InsertTremolo(CStemChunk& chord, int strokes);
    // A pedal change on the clicked pedal line at page x, as one "Insert pedal".
    void AddPedalMark(CLayoutBox& box, int x);

    // Deletion by click (CScoreEditorDelete.cpp): the Delete-mode click removes the symbol under the pointer, or
    // the part of it the selected tool names; any symbol without a tool.
    void DeleteAt(CPoint point);
    void DeleteChord(CDurationChunk& chord);
    void DeleteRest(CDurationChunk& rest);
    void DeleteNotehead(CNoteChunk& note);
    void DeleteArticulation(CStemChunk& chord, int tool);
    void DeleteTabChord(CDurationChunk& stem);
    void DeleteTremolo(CStemChunk& chord);
    void DeleteFermata(CDurationChunk& symbol);
    void DeleteSymbol(CScoreObject& symbol);
    void DeleteBarline(CLayoutBox& box);
    void RemoveAltRepeatStart(CBarlineChunk& barline);
    void RemoveAltRepeatEnd(CBarlineChunk& barline);
    // The repeat-last-measure mark, or the multi-measure rest, of the bar at page x, when the step lies on its
    // staff.
    void DeleteRepeatLastMeasure(int x, std::int32_t step);
    void DeleteMultiMeasureRest(int x, std::int32_t step);

    // Spanning markings over a band (CScoreEditorSpans.cpp): the release of a band started with a spanning tool
    // inserts the marking of each spanning tool that is on over the symbols the band covered on the current
    // staff. Dragged upward, a marking goes below the notes.
    void InsertSpanningMarkings();
    bool LoadListFromSelection(const CHitList& selection, const CStaff& staff, CChunkListManager& manager, int minimum);
    CAnchoredSpanData* CreateSpan(TKindCode dataKind, CMeasure& startMeasure, std::int32_t startPosition,
                                  CMeasure& endMeasure, std::int32_t endPosition, int subtype);
    // In the open undo step: the marking over the listed symbols, from just before the first to just after the
    // last, in the band's common voice, hidden or not; null when it could not be made.
    CAnchoredSpanData* CreateSpanOver(const CChunkListManager& symbols, TKindCode dataKind, int subtype,
                                      const CHitList& selection, bool hidden);
    void InsertSlur(const CHitList& selection, bool hidden);
    void InsertHairpin(const CHitList& selection, int tool, bool hidden);
    void InsertCrescendoText(const CHitList& selection, int tool, bool hidden);
    // The same tuplet put on a group of the same rhythm twice running: with the document's auto tuplets on, the
    // user is asked whether every beamed group of that rhythm in the score should get it (one undo step, the
    // event times recomputed); a ticked "stop" box switches the question off for the document. Answers how many
    // tuplets were added.
    int OfferAutoTuplets(const std::string& pattern, std::int32_t numerator, std::int32_t denominator,
                         const std::string& label);
    void InsertTuplet(const CHitList& selection, int tool, std::int32_t numerator, std::int32_t denominator,
                      bool hidden);
    void InsertOttava(const CHitList& selection, int tool, bool hidden);
    void InsertTrill(const CHitList& selection, bool hidden);
    // Ritenuto (16526), accelerando (16527) and decelerando (16552) over the vertical events the band covered on
    // the current staff, at least one; other tools insert nothing.
    void InsertTempoChange(const CHitList& selection, int tool, bool hidden);
    // A pedal line (16534 notched, 16535 plain) from the band's start to its end on the current staff, its
    // bracket as high as the band.
    void InsertPedalLine(const CHitList& selection, int tool, bool hidden);
    // An arpeggio on each staff, from the first with covered notes down, before the chord of its lowest covered
    // note and over the covered notes' range; neighbours whose chords sound together are linked.
    void InsertArpeggio(const CHitList& selection, bool hidden);

private:
    // IHitHighlighter.
    void HighlightBox(CScoreObject& object, bool on) override;
    void HighlightMeasure(CMeasure& measure, bool on) override;

    // Layout units of a device point, and the point on the current page.
    TViewPoint MakeViewPoint(CPoint device) const;
    CPoint ToPagePoint(CPoint layout) const;
    // Sets the stamp copy to 0 and resyncs at once when the score's counter is not 0.
    void ForceResync();
    // After a navigation: in step again and the current line scrolled to the window's top-left.
    void Moved();
    // The staff entry's staff lines on the current page, device units.
    CRect EntryRect(const CStaffLayout& entry) const;
    void ScrollToEntries(const CStaffLayout* first, int margin, const CRect* visible);
    std::uint32_t EditMode() const;
    int SelectedTool() const;
    void DropHitBox();
    bool IsSpanningToolOn() const;
    bool IsTempoChangeToolOn() const;
    void StartBand(CPoint point);
    // The band's rectangle, layout units.
    CRect BandRect() const;
    // Timer 2 runs while the pointer is outside the window; each tick scrolls by half the overshoot.
    void AutoScrollCheck(CPoint point);
    void AutoScroll();
    // A band moved: the candidates under it replace the list under construction.
    void DragBand(CPoint point, bool ctrl);
    void DrawRubberBand(CPoint point);
    // The controllers' drags (CScoreEditorControllers.cpp). Velocity: the line from the pointer's last place to
    // `point` sets the velocities of the bars of the current staff under it. Tempo: the press makes a mark at the
    // pointer's height; a move right deletes the marks passed, a move left deletes them and makes one at the
    // pointer at the press height.
    void SetVelocitiesAlongDrag(CPoint point);
    void StartTempoDrag(CPoint point);
    void DrawTempoAlongDrag(CPoint point);
    // The ruler markers' edits: a line indent (as a progress task, keeping the other lines' spacing when the
    // document asks), a staff's top, size or the space under it, a page margin of a centred layout.
    bool MoveLineIndent(bool left, std::int32_t position);
    bool MoveStaffMarker(int kind, int index, std::int32_t position);
    bool MovePageMargin(int kind, std::int32_t position);
    // A layout edit by hand: the score no longer keeps the layout as scanned.
    void ClearAsScannedFlag();
    // The staff position of a page y on the current staff entry, with the own-staff flag.
    std::int32_t ControllerPosition(std::int32_t pageY) const;
    // The score changed or not by a controller command.
    bool FinishControllerCommand(bool changed, bool tempo);
    bool MoveHandle(CPoint point);
    void EndDrag();
    void CloseOpenGroups();
    void ClearPartMarks();
    void ClearPartHighlights();
    // The selection's hits and measures are marked selected and its measures highlighted.
    void ApplySelection();
    // Replaces the selection by the list (none when it is empty), keeping the old area.
    void ReplaceSelection(std::unique_ptr<CHitList> list);
    // The halves of the structure commands, and the move to a part's first line after a part came or went.
    bool InsertSystem(bool above);
    bool InsertStaff(bool below);
    void GoToPartStart(int partIndex);

    // The openers behind OpenPropertiesAt.
    void OpenSymbolProperties(IPropertyDialogs& dialogs, CScoreObject& symbol);
    void EditStemProperties(IPropertyDialogs& dialogs, CScoreObject& symbol);
    void EditBarlineProperties(IPropertyDialogs& dialogs, CBarlineChunk& barline);
    void EditExpressionProperties(IPropertyDialogs& dialogs, CScoreObject& symbol);
    void AfterPropertiesApplied(bool recalcTimes);
    IScoreCommandDialogs* ScoreCommandDialogs();
    // The current part laid out again and the editor brought in step.
    void AfterScoreCommand();

    bool CopySelectionToClipboard();
    bool DeleteSelectedSymbols();
    void AfterPaste();

    CScore& m_score;
    COperationRecorder& m_recorder;
    IScoreEditorHost& m_host;
    CPart* m_part = nullptr;
    CScorePage* m_page = nullptr;
    CSystemLayout* m_line = nullptr;
    CStaffLayout* m_staff = nullptr;
    CLayoutBox* m_hitBox = nullptr;
    TDragHandleIdentity m_handle;
    CScorePainter m_painter;
    // The image pane's reduced scans: one cache per part, one slot per page image of the part.
    std::vector<TPageImageCache> m_pageImageCaches;
    int m_partIndex = 0;
    int m_pageIndex = 0;
    int m_lineIndex = 0;
    int m_staffIndex = 0;
    int m_currentVoice = 1;
    std::int32_t m_stamp = 0;
    bool m_lineDialog = false;
    bool m_staffDialog = false;
    bool m_bitmapRender = false;
    bool m_velocityController = false;
    bool m_tempoController = false;
    int m_controller = 0;
    int m_dragState = kDragNone;
    std::unique_ptr<CHitList> m_selection;
    std::unique_ptr<CHitList> m_building;
    std::unique_ptr<CSelectionRect> m_rubberBand;
    // The last tuplet inserted: its tool, numbers and (for a tuplet over one beam) rhythm.
    struct TLastTuplet {
        int tool = 0;
        std::int32_t numerator = 0;
        std::int32_t denominator = 0;
        std::string pattern;
    } m_lastTuplet;
    bool m_bandShown = false;
    TViewPoint m_anchor;
    // Where the pointer was last in a drag over a controller (device point), and the staff position a tempo drag
    // was pressed at.
    CPoint m_controllerFrom;
    std::int32_t m_tempoPosition = 0;
    std::unique_ptr<CInsertionCursor> m_cursor;
    // The text being typed, and the one put aside while its style dialog is open.
    std::unique_ptr<CTextEditor> m_textEditor;
    std::unique_ptr<CTextEditor> m_parkedTextEditor;
    int m_textKind = kTextEntryNone;
    // The symbol the open entry edits: the text symbol (kind 2) or the vertical event (lyric kinds).
    CScoreObject* m_textSymbol = nullptr;
    // The caret's half of its blink.
    bool m_caretVisible = true;
    // A press with the right button in the open text: its style is chosen in the text style dialog.
    void ChooseTextStyle();

    // Lyric moves (CScoreEditorText.cpp).
    void DrawTextEditors(CDeviceContext& dc);
    bool OnLyricKey(int key, bool shift);
    bool OnLyricSeparator(char32_t character);
    // Commits the syllable without re-paginating and lays out the current line again.
    void CommitAndLayOut();
    // Opens verse `kind` of the event (laying out the pages first when it has no box); false when it has none.
    bool MoveToEvent(CVerticalEventChunk* event, int kind);
    CVerticalEventChunk* NeighbourEvent(CVerticalEventChunk* event, bool next) const;
    IEditorDialogs* m_dialogs = nullptr;
    // The tablature note taking fret digits; null when none.
    CTabulatureNoteChunk* m_markedNote = nullptr;

    // Insertion helpers (CScoreEditorInsert.cpp).
    // The measure at page x on the current staff (strictly, or the last one with clamp) and the bar position
    // there, 0..0x8000 across its content width; null when none.
    CMeasure* MeasureAt(int x, std::int32_t& position, bool clamp) const;
    // The chord's voice slot and direction into its order key, the measure's voices re-sorted, the beam tools'
    // joins and the automatic beaming and spacing the modes ask for.
    void FinishChord(CStemChunk& chord, bool up);
    void AfterEventEdit(CMeasure* measure);
    void RequestRepaginateAndResync();
    // The current part's system manager after a resync; null without a part.
    CSystemManager* CurrentSystemManager();
    // One undo step `undoName` in which `change` runs on every selected chord of the current part; false when
    // nothing changed.
    bool RunOnSelectedChords(std::int32_t undoName, const std::function<bool(CStemChunk&)>& change);
    // One undo step `undoName` in which `pass` runs a part-wide pass of the current part; the part is re-paginated.
    // False without a part or when the pass changed nothing.
    bool RunPartPass(std::int32_t undoName, const std::function<bool()>& pass);
    // One undo step `undoName` in which `apply` runs on every selected bar of every part (with the systems it
    // handled so far); every part is re-paginated.
    bool ApplyToSelectedMeasures(std::int32_t undoName,
                                 const std::function<bool(CMeasure&, std::vector<CSystem*>&)>& apply);
};

}  // namespace corv
