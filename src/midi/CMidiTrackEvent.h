#pragma once
// The base of every MIDI event: its status, where it lies in its measure (a performed and a notated offset,
// in ticks from the start of the measure's system) and the short messages it hands to the player. The measure
// whose list holds an event owns it; CMidiMeasure::AddEvent and RemoveEvent are the only ways in and out, so
// the event's measure pointer and the measure's list always agree.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "midi/CMidiObject.h"

namespace corv {

class CMidi;
class CMidiFileBuffer;
class CMidiMeasure;
class CMidiNoteGroup;
class CMidiParam;
class CMidiTrack;
class CNoteChunk;
class COperationRecorder;

class CMidiTrackEvent : public CMidiObject {
public:
    CMidiTrackEvent(std::int32_t id, int status) : CMidiObject(id), m_status(status) {}
    // Tells the group that made the event that it has gone.
    ~CMidiTrackEvent() override;
    CMidiTrackEvent(const CMidiTrackEvent&) = delete;
    CMidiTrackEvent& operator=(const CMidiTrackEvent&) = delete;

    // The status byte without channel (0x80 .. 0xFF).
    int GetStatusByte() const { return m_status; }
    // The controller number of a control change, the type of a meta or system-exclusive event, else 0.
    virtual int GetSubType() const { return 0; }
    // Stores the kind's leading value: the pressure of a channel or key pressure, the controller number of a
    // control change (its value then masked to the width the new controller takes), the bend of a pitch bend,
    // the microseconds per quarter of a tempo, the number of a sequence number or prefix. Each kind keeps the
    // value to its own range. False, storing nothing, for a kind without such a value.
    virtual bool SetValue(std::int32_t /*value*/) { return false; }
    // The value the order of one offset compares for sustain-pedal control changes; 0 for other kinds.
    virtual int GetOrderValue() const { return 0; }
    virtual bool HasDuration() const { return false; }
    // A duration event whose end event exists answers it; everything else null.
    virtual CMidiTrackEvent* GetEndEventOf() const { return nullptr; }

    std::int32_t GetOffset() const { return m_offset; }
    std::int32_t GetNotatedOffset() const { return m_notatedOffset; }
    std::int32_t GetModeOffset(int mode) const;
    // Each answers true; duration events keep their end event in step.
    virtual bool SetOffset(std::int32_t offset);
    virtual bool SetNotatedOffset(std::int32_t offset);
    void SetOffsets(std::int32_t offset, std::int32_t notatedOffset);

    CMidiMeasure* GetMidiMeasure() const { return m_measure; }
    // Takes the event out of the measure's list and deletes it when asked (the event must not be used after);
    // false when the measure does not hold it.
    bool RemoveFromMeasure(CMidiMeasure& measure, bool deleteEvent);
    // Its measure, and the measure's owners at the higher levels.
    IMidiPathObject* GetPathOwner(int level) const override;
    CMidiTrack* GetTrack() const;
    CMidi* GetMidi() const;
    // Absolute ticks: the start of the measure's system plus the offset; the bare offset without measure.
    std::int32_t GetTime() const;
    std::int32_t GetNotatedTime() const;
    std::int32_t GetModeTime(int mode) const;

    // Short messages, numbered from 1; an end event stands for its owner's message with the index negated.
    // A message word has the status with channel in bits 0-7, the data bytes in bits 8-15 and 16-23 and the
    // output port in bits 24-31.
    virtual int GetMessageCount() const { return 1; }
    virtual std::uint32_t GetStatus(int index) const;
    virtual std::uint32_t GetMessage(int index) const { return GetStatus(index); }
    // Mode 0 (performed) takes every event; mode 1 (notated) leaves out events a note group added.
    virtual bool IsIncluded(int mode) const;

    // The note group that made the event for a performance mark and deletes it again; null for the events of
    // the score's symbols, of files and of MIDI edits.
    CMidiNoteGroup* GetOwnerGroup() const { return m_ownerGroup; }
    void SetOwnerGroup(CMidiNoteGroup* group) { m_ownerGroup = group; }

    // Appends the event's Standard MIDI File bytes (after the delta time) in the time mode; false when the
    // buffer cannot grow or the kind has no file form.
    virtual bool WriteToFile(CMidiFileBuffer& buffer, int mode) const;
    // A new unattached event of the same kind, id, offsets and values; null for kinds that are not copied.
    virtual CMidiTrackEvent* Clone() const { return nullptr; }

    // Undoable edits (MidiEventUndo.cpp). Each records its operation when the recorder keeps an undo history
    // and makes the change at once otherwise; a change to the current value records nothing and succeeds.
    // An event that is the twin of a score symbol is changed on the score side only, so these refuse it.
    bool IsScoreLinked() const { return GetScoreObject() != nullptr; }
    // The score note whose twin the event is; null for every other event.
    CNoteChunk* GetNoteChunk() const;
    // Moves the event to an absolute tick of its track.
    virtual bool SetTimeWithUndo(COperationRecorder* recorder, std::int32_t tick);
    // Deletes the event, in an edit named "Delete midi event".
    virtual bool DeleteWithUndo(COperationRecorder* recorder);
    // A new event of the status and meta type at the offset (ticks from the start of the measure's system),
    // under a new id from the recorder, in an edit named "Insert midi event"; null when none was made.
    static CMidiTrackEvent* InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                           int status, int type);
    // A new event of this one's kind and values at the offset of the measure, through the kind's own
    // InsertWithUndo; null for a kind that is not copied so (the base, the end of track) or when none was made.
    virtual CMidiTrackEvent* InsertCopyAt(COperationRecorder* /*recorder*/, CMidiMeasure& /*measure*/,
                                          std::int32_t /*offset*/) const {
        return nullptr;
    }
    // A channel event takes the instrument of the program change in force for it on its channel and port; a
    // program change lets its part reassign every event's instrument. True with nothing to do for other kinds.
    virtual bool RefreshInstrument(COperationRecorder* /*recorder*/) { return true; }

    // The display items the MIDI editor's views keep for the event, one per view; the items belong to the
    // views, which name them and themselves by address only.
    void SetViewItem(const void* view, void* item);
    void RemoveViewItem(const void* view);
    void* FindViewItem(const void* view) const;

    // The cells of the MIDI event list (MidiEventColumns.cpp). Columns: 0 status, 1 channel or voice, 2 time,
    // 3 duration, 4 pitch, 5 and up the values of the kind. The base shows and edits the time.
    static constexpr int kColumnStatus = 0;
    static constexpr int kColumnChannel = 1;
    static constexpr int kColumnTime = 2;
    static constexpr int kColumnDuration = 3;
    static constexpr int kColumnPitch = 4;
    static constexpr int kColumnValue = 5;
    virtual int GetColumnCount() const { return 6; }
    // The text of the column with times in the mode (1 notated, 0 performed); empty for a column without one.
    virtual std::string GetColumnText(int column, int mode) const;
    // The caption over the column: the base gives the common ones (MidiColumnCaption), the kinds their value
    // columns' own.
    virtual std::string GetColumnCaption(int column) const;
    // A new parameter for the column; null for a column that cannot be edited.
    virtual std::unique_ptr<CMidiParam> CreateParam(int column);
    // Applies an edited parameter as one undoable edit; false for a parameter of another column or kind, or a
    // change the event refused.
    virtual bool ApplyParam(COperationRecorder* recorder, CMidiParam& param);

protected:
    // Called by the measure after it took the event into its list, and after it let it go (the event's
    // measure pointer is already null then).
    virtual void OnAttached() {}
    virtual void OnDetached() {}
    void SetStatusByte(int status) { m_status = status; }

private:
    friend class CMidiMeasure;

    int m_status = 0;
    std::int32_t m_offset = 0;
    std::int32_t m_notatedOffset = 0;
    CMidiMeasure* m_measure = nullptr;
    CMidiNoteGroup* m_ownerGroup = nullptr;                  // not owned
    std::vector<std::pair<const void*, void*>> m_viewItems;  // view, its item; neither owned
    // Where the event waits in its measure's aside list while end placement is deferred (-1: in the list
    // proper), the anchor its last placement named, and that placement's number.
    std::int32_t m_asideIndex = -1;
    const CMidiTrackEvent* m_asideAnchor = nullptr;
    std::uint64_t m_asidePlacement = 0;
};

}  // namespace corv
