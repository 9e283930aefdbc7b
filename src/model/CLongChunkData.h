#pragma once
// The saved half of a spanning marking (slur, tie, beam, hairpin, tuplet, ...): the one object a marking is
// written as, holding its two anchors, its staff and its hidden flag. Each family derives from it, adds its
// values, its visible pieces (one per system crossed, rebuilt and never saved) and, for families tied to
// notes, the chunks it covers.
//
// Owned by its staff's list of spanning markings; the anchors live in measures and the pieces in the measures
// they show in. Deleting a data object does not delete its anchors: DeleteMarking does.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/CKindFactory.h"
#include "model/CScoreObject.h"

namespace corv {

class CChunk;
class CDizWriteStream;
class CLongChunkEnd;
class CMeasure;
class COperationRecorder;
class CPasteAssociations;
class CStaff;
class CVerticalEventChunk;

class CLongChunkData : public CScoreObject {
public:
    CLongChunkData(TKindCode kind, TObjectId id) : CScoreObject(kind, id) {}
    // Anchors that still name the data object forget it, so an anchor that outlives its marking never
    // reaches back into freed memory.
    ~CLongChunkData() override;
    CLongChunkData(const CLongChunkData&) = delete;
    CLongChunkData& operator=(const CLongChunkData&) = delete;

    CLongChunkEnd* GetStartAnchor() const { return m_start; }
    CLongChunkEnd* GetEndAnchor() const { return m_end; }
    CStaff* GetStaff() const { return m_staff; }
    // When the staff differs from the current one: leaves the old staff's list and joins the new one's.
    // Answers true.
    bool SetStaff(CStaff* staff);

    // Marks the anchors along with the data object.
    void SetMarked(bool marked) override;
    // Marked when selected, when an anchor is marked, or when an anchor lies in a measure selected as a whole;
    // a marked marking marks both anchors. A marking without anchors stays unmarked.
    bool UpdateMarked() override;
    void Load(CDizReadStream& in) override;
    // Takes the staff of reference row 0; families link their anchors by their own anchor kinds.
    void LinkByKind(CScoreObject* object) override;
    // The staff whose list holds the data object.
    CScoreObject* GetOwner() const override;

    virtual bool IsHidden() const { return IsHiddenFlagSet(); }
    virtual void SetHidden(bool hidden) { SetHiddenFlag(hidden); }
    // The flag the marking saves. Families whose visibility follows their members (ties, beams, tremolos)
    // answer IsHidden from those members, so an edit that must give the saved bytes back reads this one.
    bool GetStoredHidden() const { return IsHiddenFlagSet(); }
    // Re-creates the visible pieces, one per system from the start anchor's system to the end anchor's.
    virtual void RebuildPieces() = 0;
    // Sets left x, right x, length before and length after of every piece.
    virtual void LayoutPieces() = 0;
    // Whether laying the pieces out again would give what the last layout gave. A layout that reads nothing it
    // writes always would; a beam's layout sets the ends of its stems, which turn their stems when they pass
    // the heads, and it reads those directions.
    virtual bool IsLayoutSettled() const { return true; }
    // Whether the marking has what it needs to exist (both anchors, or its notes).
    virtual bool IsComplete() const = 0;
    // Stores the anchor as start or end by its kind code and sets the anchor's data reference.
    virtual void AttachAnchor(CLongChunkEnd& anchor) = 0;
    // Clears the matching anchor and the anchor's data reference; the base has no anchors to clear.
    virtual void DetachAnchor(CLongChunkEnd&) {}
    // Families with subtypes answer theirs; it is passed on when the marking is re-created.
    virtual int GetSubtype() const { return 0; }
    virtual bool GetFamilyFlag() const { return false; }
    // Appends the members of the family's member list (the chunks it covers) to the list.
    virtual void CollectMembers(std::vector<CScoreObject*>& list) const = 0;
    virtual CChunk* GetFirstMember() const = 0;
    virtual CChunk* GetLastMember() const = 0;
    // The three reference rows of a load: the staff id, the two anchor ids, the families' member ids.
    virtual void InitReferences();
    // The record: kind, id, body.
    virtual void Save(CDizWriteStream& out, bool selectionOnly);
    // The base fields; families append theirs.
    virtual void WriteBody(CDizWriteStream& out, bool selectionOnly);
    // Ossias keep their anchors inside their measures; others change nothing.
    virtual void ClampAnchors() {}
    virtual bool ClampAnchorsWithUndo(COperationRecorder*) { return true; }

    // Undoable forms (SpanUndoableSetters.cpp); each needs the marking on a staff. SetHiddenWithUndo is one
    // "Change chunk visibility" edit of its own, the others run in the caller's transaction.
    bool SetHiddenWithUndo(COperationRecorder* recorder, bool hidden);
    bool SetBasePitchWithUndo(COperationRecorder* recorder, std::int32_t value);
    bool SetPropertyWithUndo(COperationRecorder* recorder, int index, std::int32_t value);
    bool SetProperty0WithUndo(COperationRecorder* recorder, std::int32_t value) {
        return SetPropertyWithUndo(recorder, 0, value);
    }
    // -1 (all voices) or 0..3.
    bool SetVoiceWithUndo(COperationRecorder* recorder, int voice);
    bool SetUncommonNameWithUndo(COperationRecorder* recorder, std::string name);
    // A chunk joins (leaves) a marking that links its members directly: a stem a beam or a two-note tremolo, a
    // note a tie or a glissando, a step a pedal line. With a history the change is recorded through the
    // recorder (it runs in the caller's edit), otherwise it is made at once. False, changing nothing, for a
    // chunk the family does not link (or, leaving, does not hold) and for the anchored families, which link
    // none.
    bool Associate(COperationRecorder* recorder, CChunk& chunk);
    // The chunk joins the members directly, not recorded (SpanMembers.cpp): a duration chunk a tuplet (the chunk
    // lists the tuplet too), a chord a slur, hairpin, crescendo word, octave line or trill (the chord lists the
    // marking). False, changing nothing, for a chunk the family does not take this way.
    bool AddMember(CChunk& chunk);
    bool Deassociate(COperationRecorder* recorder, CChunk& chunk);
    // Deletes the whole marking (anchors, pieces, members' links, data) through the recorder, so that undo
    // brings it back whole; what a deleted piece or anchor of the marking does.
    virtual bool DeleteWithUndo(COperationRecorder* recorder) = 0;
    // Families copy base pitch, property 0, voice and their own values from another marking of the family;
    // the base has none.
    virtual bool CopyPropertiesWithUndo(COperationRecorder*, const CLongChunkData&) { return true; }
    // Pastes a copy of this (clipboard) marking into `target`, whose measures from `systemIndex` on took the
    // clipboard staff's measures, shifted by `positionOffset` within the bar (CStaffPaste.cpp): the families
    // that link their members link the pasted copies the associations name, the others place their anchors by
    // position. False when no copy was made.
    bool Paste(CStaff& target, COperationRecorder* recorder, CPasteAssociations& associations, int systemIndex,
               std::int32_t positionOffset) const;
    virtual bool IsMeasureBased() const { return false; }
    // Vertical position of the marking, a staff position.
    virtual std::int32_t GetBasePitch() const { return 0; }
    virtual void SetBasePitch(std::int32_t) {}
    // Index 0 is GetProperty0; other indexes answer 0 and set nothing.
    virtual std::int32_t GetProperty(int index) const { return index == 0 ? GetProperty0() : 0; }
    virtual void SetProperty(int index, std::int32_t value);
    virtual bool IsFamilyFlag2() const { return false; }
    virtual std::int32_t GetProperty0() const { return 0; }
    virtual void SetProperty0(std::int32_t) {}
    // -1 for all voices.
    virtual int GetVoice() const { return -1; }
    virtual void SetVoice(int) {}
    // Whether the first chord the marking takes in points its stem down; only beams have stems to ask.
    virtual bool FirstAssociatedStemGoesDown() const { return false; }
    // Whether the first chord the marking takes in stands in a grace event; only beams have stems to ask.
    virtual bool FirstAssociatedIsGrace() const { return false; }
    // Whether the chunk is the marking's first (last) member, and whether that member stands in the vertical
    // event; false without members. Octave lines, trills and tuplets answer from their covered notes.
    bool IsFirstMember(const CChunk& chunk) const;
    bool IsLastMember(const CChunk& chunk) const;
    bool FirstMemberIsIn(const CVerticalEventChunk& event) const;
    bool LastMemberIsIn(const CVerticalEventChunk& event) const;
    // How far the marking reaches before its start and after its end, for a staff space of `unit`.
    virtual std::int32_t GetStartExtension(std::int32_t /*unit*/) const { return 0; }
    virtual std::int32_t GetEndExtension(std::int32_t /*unit*/) const { return 0; }
    // Sets the marked flag when the marking applies to one of the voices (a marking of all voices always does).
    void MarkIfInVoices(std::span<const int> voices);
    // Copies the family's values (base pitch, property 0, voice and its own) from another marking of the
    // family; the base has none.
    virtual void CopyPropertiesFrom(const CLongChunkData&) {}
    virtual void RefreshAfterVoiceChange() {}
    // Has the MIDI twin track of the marking's staff refilled from the score, measure by measure, after a change
    // of a value the marking's playback reads; nothing without a staff or without a twin of the staff.
    void RefreshMidiTrack() const;
    // The marking's MIDI twin takes the notes it stands for again; nothing for a marking without a twin of its own.
    virtual void RefillMidiPeer() {}
    virtual void HighlightMembers(bool) {}
    virtual void SetUncommonName(const std::string&) {}
    virtual std::string GetUncommonName() const { return {}; }
    bool HasUncommonName() const { return !GetUncommonName().empty(); }
    // Beams answer whether they have more than one stem.
    virtual bool IsValid() const { return true; }
    // A member (a note, a chord) that is going away; families that keep their members by pointer drop it.
    virtual void ForgetMember(CChunk&) {}
    // The first and the last vertical event the marking associates (tempo changes), null when it has none.
    virtual CVerticalEventChunk* GetFirstAssociated() const { return nullptr; }
    virtual CVerticalEventChunk* GetLastAssociated() const { return nullptr; }
    // Told by the staff after a symbol of the measure came, went, moved or changed its voices; families that
    // collect the notes they cover collect them again when the change may touch them.
    virtual void CoveredNotesMayHaveChanged(const CMeasure&) {}
    // Whether the family collects covered notes again on such news at all (those that override the refresh):
    // the staff's coverage index tells only those.
    virtual bool KeepsCoveredNotes() const { return false; }

    // With a list, appends the members and then the data object itself to it; leaves the staff's list and
    // deletes the data object. The anchors stay where they are.
    void DetachAndDelete(std::vector<CScoreObject*>* list);
    // Deletes the whole marking: both anchors leave their measures and are deleted, then the data object.
    void DeleteMarking();
    // After the anchors moved: when both lie in measures of one staff other than the marking's own, a new
    // marking of the same kind is made on that staff with new ids from the counter, with anchors of the old
    // anchors' kinds at their places and this marking's values, and this marking is deleted; anchors in two
    // different staves delete it. Answers the new marking, or null. Nothing happens without both anchors.
    CLongChunkData* RecreatePieces(std::int32_t& idCounter, const CKindFactory& factory = ScoreKindFactory());

    // Reference setters for loaders and paste; each prepares the table first.
    void SetStaffReference(TObjectId id);
    void SetAnchorReferences(TObjectId start, TObjectId end);
    void AddMemberReference(TObjectId id);
    bool HasMemberReference(TObjectId id) const;
    // Ids in row 2, 0 when the table is not prepared.
    int GetMemberReferenceCount() const;

protected:
    // Plain stores for the families' AttachAnchor and DetachAnchor.
    void SetStartAnchor(CLongChunkEnd* anchor) { m_start = anchor; }
    void SetEndAnchor(CLongChunkEnd* anchor) { m_end = anchor; }
    // Whether the anchor's id is the one the record named for the start (index 0) or the end (1).
    bool IsRecordedAnchor(const CScoreObject& anchor, int index) const;

private:
    CLongChunkEnd* m_start = nullptr;
    CLongChunkEnd* m_end = nullptr;
    CStaff* m_staff = nullptr;
    // The staff whose marking list holds this object, kept by that staff as it adds and removes it: asking the
    // owner then needs no search through the list, which on a long staff holds thousands of markings.
    CStaff* m_listedBy = nullptr;

    friend class CStaff;
};

}  // namespace corv
