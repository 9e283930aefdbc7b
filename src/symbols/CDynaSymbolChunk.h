#pragma once
// A dynamic mark ("dyns"): ppp to ffff, sf, sfz and fp, or a custom text drawn in place of the letters. It carries
// the MIDI volume it sets.
//
// Owned by its measure.

#include <cstdint>
#include <string>
#include <vector>

#include "symbols/CSimpleMeasureChunk.h"

namespace corv {

class CMeasure;
class CVerticalEventChunk;

class CDynaSymbolChunk : public CSimpleMeasureChunk {
public:
    static constexpr std::int32_t kKindCount = 16;

    // Kind 0. Only (id): the kind factory would take an (id, kind) constructor for its (kind, id) form.
    explicit CDynaSymbolChunk(TObjectId id);
    // Every measure and vertical event that refers to the mark forgets it.
    ~CDynaSymbolChunk() override;

    // Who refers to the mark: the measures that start under it (second false) or end under it (second true),
    // and the vertical events it governs. Kept by the measures' and events' own setters (CMeasure::
    // SetStartDynamic, CMeasure::SetEndDynamic, CVerticalEventChunk::SetDynamic); adding a listed one or
    // removing an unlisted one changes nothing.
    void AddMeasure(CMeasure* measure, bool second);
    void RemoveMeasure(CMeasure* measure, bool second);
    const std::vector<CMeasure*>& GetMeasures(bool second) const { return second ? m_endMeasures : m_startMeasures; }
    void AddEvent(CVerticalEventChunk& event);
    void RemoveEvent(CVerticalEventChunk& event);
    const std::vector<CVerticalEventChunk*>& GetEvents() const { return m_events; }

    // 0..15; the letters drawn for it ("" for kinds 0 to 2).
    std::int32_t GetDynamicKind() const { return GetSymbolNumber(); }
    // Clamped to 0..15; the volume becomes the kind's default.
    void SetDynamicKind(std::int32_t dynamicKind);
    void SetNumber(std::int32_t number) override { SetDynamicKind(number); }
    static const char* KindLetters(std::int32_t dynamicKind);
    // The volume a new dynamic of the kind sets.
    static std::int32_t DefaultVolume(std::int32_t dynamicKind);

    std::int32_t GetVolume() const { return m_volume; }
    void SetVolume(std::int32_t volume) { m_volume = volume; }
    // "Dynamic symbol properties" (UndoableSetters.cpp).
    bool SetVolumeWithUndo(COperationRecorder* recorder, std::int32_t volume);

    // The custom text: shown instead of the letters when not empty.
    void SetUncommonName(const std::string& text) override;
    std::string GetUncommonName() const override { return m_customText; }

    int GetToolCommand() const override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    void RecalcWidth() override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    bool RecordValuesWithUndo(COperationRecorder* recorder) override { return SetVolumeWithUndo(recorder, m_volume); }

private:
    std::int32_t m_volume;
    std::string m_customText;
    std::vector<CMeasure*> m_startMeasures;
    std::vector<CMeasure*> m_endMeasures;
    std::vector<CVerticalEventChunk*> m_events;
};

}  // namespace corv
