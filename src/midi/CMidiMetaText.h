#pragma once
// Text meta events: plain texts (text, marker, cue point, program and device name) and the kinds with a role of
// their own: copyright, track name, instrument name and lyric. Texts are bytes stored and written as read,
// without conversion and without a terminator.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiMetaEvent.h"

namespace corv {

class CMidiInstrument;
class CMidiMeasure;
class CMidiParam;
class COperationRecorder;

class CMidiMetaText : public CMidiMetaEvent {
public:
    CMidiMetaText(std::int32_t id, int type) : CMidiMetaEvent(id, type) {}

    virtual std::string GetText() const { return m_text; }
    virtual void SetText(std::string text) { m_text = std::move(text); }
    virtual bool SetTextWithUndo(COperationRecorder* recorder, const std::string& text);
    // A new text of the meta type at the offset of the measure (ticks from its system's start), in an edit
    // named "Insert midi event" (MidiEventInserts.cpp); null when none was made.
    static CMidiMetaText* InsertWithUndo(COperationRecorder* recorder, int type, CMidiMeasure& measure,
                                         std::int32_t offset, const std::string& text);
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;

    std::vector<std::uint8_t> GetData() const override;
    // A positive length that the remaining bytes hold becomes the text; otherwise the text is empty and
    // nothing is consumed.
    bool ReadData(std::int64_t length, CMidiFileBuffer& reader) override;
    CMidiTrackEvent* Clone() const override;

    std::string GetColumnText(int column, int mode) const override;
    std::string GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateParam(int column) override;
    bool ApplyParam(COperationRecorder* recorder, CMidiParam& param) override;

protected:
    // The copy's class; the values are copied by Clone.
    virtual CMidiMetaText* MakeCopy() const { return new CMidiMetaText(GetId(), GetType()); }
    const std::string& StoredText() const { return m_text; }

private:
    std::string m_text;
};

class CMidiCopyrightText : public CMidiMetaText {
public:
    explicit CMidiCopyrightText(std::int32_t id);

protected:
    CMidiMetaText* MakeCopy() const override { return new CMidiCopyrightText(GetId()); }
};

class CMidiTrackNameText : public CMidiMetaText {
public:
    explicit CMidiTrackNameText(std::int32_t id);

    // The track in which the text lies takes its name again, so that a change or its undo shows at once.
    void SetText(std::string text) override;

protected:
    CMidiMetaText* MakeCopy() const override { return new CMidiTrackNameText(GetId()); }
};

class CMidiLyricText : public CMidiMetaText {
public:
    explicit CMidiLyricText(std::int32_t id);

    // The twin of a score syllable changes the syllable of the first lyric line: a text ending in a blank
    // ends its word, any other is followed by a hyphen, and an empty one becomes an extender ("_").
    bool SetTextWithUndo(COperationRecorder* recorder, const std::string& text) override;

protected:
    CMidiMetaText* MakeCopy() const override { return new CMidiLyricText(GetId()); }
};

// An instrument name, which may name one of the document's instruments: its text is then the instrument's
// name, and a file gets a channel prefix for the instrument's channel in front of it.
class CMidiInstrumentNameText : public CMidiMetaText {
public:
    explicit CMidiInstrumentNameText(std::int32_t id);

    CMidiInstrument* GetInstrument() const { return m_instrument; }
    void SetInstrument(CMidiInstrument* instrument) { m_instrument = instrument; }
    bool SetInstrumentWithUndo(COperationRecorder* recorder, CMidiInstrument* instrument);
    // The copy is bound to this one's instrument.
    CMidiTrackEvent* InsertCopyAt(COperationRecorder* recorder, CMidiMeasure& measure,
                                  std::int32_t offset) const override;

    std::string GetText() const override;
    void SetText(std::string text) override;
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;

protected:
    CMidiMetaText* MakeCopy() const override;

private:
    CMidiInstrument* m_instrument = nullptr;  // not owned
};

}  // namespace corv
