#pragma once
// A MIDI model for tests: a document that hands out ids from its counter, keeps an instrument list and
// records the hints its views would get, and helpers that build a pure MIDI part of given systems and tracks.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "doctables/CInstrumentList.h"
#include "midi/CMidi.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/IMidiDocument.h"

namespace corv::test {

class CMidiTestDocument : public IMidiDocument {
public:
    CMidiTestDocument() = default;
    // A document whose ids come from another document's counter, as a score document's MIDI model does.
    explicit CMidiTestDocument(std::int32_t* sharedCounter) : m_sharedCounter(sharedCounter) {}
    std::int32_t* GetIdCounter() override { return m_sharedCounter ? m_sharedCounter : &m_counter; }
    CInstrumentList* GetInstrumentList() override { return &m_instruments; }
    void NotifyMidiViews(const CHint& hint) override {
        m_hints.push_back(hint);
        // The part or track the hint names, while the views are told.
        const void* named = nullptr;
        if (const auto* track = dynamic_cast<const CMidiTrackInsertHint*>(&hint))
            named = track->track;
        else if (const auto* removed = dynamic_cast<const CMidiTrackRemoveHint*>(&hint))
            named = removed->track;
        else if (const auto* part = dynamic_cast<const CMidiPartInsertHint*>(&hint))
            named = part->part;
        else if (const auto* gone = dynamic_cast<const CMidiPartRemoveHint*>(&hint))
            named = gone->part;
        m_hintObjects.push_back(named);
    }
    COperationRecorder* GetOperationRecorder() override { return m_recorder; }
    std::int32_t GetProgramProperty(std::int32_t id, std::int32_t fallback) override {
        const auto found = m_properties.find(id);
        return found == m_properties.end() ? fallback : found->second;
    }

    std::int32_t m_counter = 0;
    CInstrumentList m_instruments{&m_counter};
    std::vector<CHint> m_hints;
    std::vector<const void*> m_hintObjects;             // one per hint: the part or track it names, else null
    std::map<std::int32_t, std::int32_t> m_properties;  // program properties by id
    COperationRecorder* m_recorder = nullptr;           // the edit recorder the document hands out

private:
    std::int32_t* m_sharedCounter = nullptr;
};

// A model in a document with one pure MIDI part: the conductor track, `tracks` user tracks and `systems`
// systems of one 4/4 bar each, every track with a measure in every system.
class CMidiTestModel {
public:
    explicit CMidiTestModel(int systems = 2, int tracks = 1) {
        m_midi.SetDocument(&m_document);
        m_part = m_midi.AddPart(0);
        for (int i = 0; i < tracks; ++i)
            m_part->AppendTrack(std::make_unique<CMidiTrack>(m_midi.NewObjectId(), m_part, false));
        for (int i = 0; i < systems; ++i)
            m_part->AppendSystem(true);
    }
    ~CMidiTestModel() { m_midi.RemoveAllParts(); }

    CMidi& Midi() { return m_midi; }
    CMidiPart& Part() { return *m_part; }
    CMidiTrack& Track(int slot = 1) { return *m_part->GetTrack(slot); }
    CMidiSystem& System(int index) { return *m_part->GetSystem(index); }
    CMidiMeasure& Measure(int system, int slot = 1) { return *System(system).GetMeasure(slot); }
    CMidiTestDocument& Document() { return m_document; }

private:
    // The document before the model: the model hands its last hints to it while it dies.
    CMidiTestDocument m_document;
    CMidi m_midi;
    CMidiPart* m_part = nullptr;
};

// A channel event of any status with a controller number and a value, for the kinds of event this library
// does not build itself (control and program changes).
class CTestChannelEvent : public CMidiEvent {
public:
    CTestChannelEvent(std::int32_t id, int status, int controller = 0, int value = 0)
        : CMidiEvent(id, status), m_controller(controller), m_value(value) {}
    int GetSubType() const override { return GetStatusByte() == 0xB0 ? m_controller : 0; }
    int GetOrderValue() const override { return m_value; }

private:
    int m_controller;
    int m_value;
};

}  // namespace corv::test
