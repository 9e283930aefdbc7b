#pragma once
// A small score for the pitch tests of notes and chords: one staff over a few systems, with helpers that put
// clefs, key signatures and chords of notes into its measures and recompute the pitches as the editor does.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "base/ScoreKinds.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

// Treble-clef pitch words of the own staff: middle C sits at step 0x7FFE.
constexpr std::int32_t kC4 = 0x87FFE;
constexpr std::int32_t kF4 = 0x88001;
constexpr std::int32_t kB4 = 0x88004;
constexpr std::int32_t kC5 = 0x88005;
constexpr std::int32_t kF5 = 0x88008;

using TNotes = std::initializer_list<std::pair<std::int32_t, int>>;

// A chord of the code in the event's first free voice, holding notes of the pitch words and accidental bytes,
// with ids from `next`; none when the event has no free voice.
template <typename TNextId>
CStemChunk* AddChordTo(CVerticalEventChunk& event, int code, TNotes notes, TNextId next) {
    auto chord = std::make_unique<CStemChunk>(next(), code, 0);
    int slot = -1;
    if (!event.AddDurationChunk(*chord, slot))
        return nullptr;
    CStemChunk* held = chord.release();
    for (const auto& [pitch, accidental] : notes)
        held->AddNewNote(next(), pitch, static_cast<std::uint8_t>(accidental));
    return held;
}

// Staff 0 is the top staff; its notes reach staff 1 with the below flag, and staff 1's reach it with the above flag.
struct TPitchScore {
    explicit TPitchScore(int systems = 2, int staves = 1) : part(MakeGridPart(staves, systems)) {}

    CSystemManager& Manager() { return *part->GetSystemManager(); }
    CStaff& Staff(int staff = 0) { return *Manager().GetStaff(staff); }
    CMeasure& Measure(int system, int staff = 0) { return *Staff(staff).GetMeasure(system); }
    TObjectId Next() { return Manager().NewId(); }

    CClefChunk* AddClef(int system, std::int32_t kind, std::int32_t position = 0, int staff = 0) {
        auto* clef = new CClefChunk(Next());
        clef->SetClefKind(kind);
        clef->SetPosition(position);
        clef->AttachToMeasure(Measure(system, staff));
        Measure(system, staff).SortChunks();
        Staff(staff).PropagateClefs();
        return clef;
    }

    CKeySignatureChunk* AddKey(int system, std::uint8_t count, std::uint8_t kind) {
        auto* key = new CKeySignatureChunk(Next());
        key->AddMeasure(&Measure(system));
        key->SetKey(count, kind, false);
        return key;
    }

    // A chord of the code in a new event at the position; the staff then recomputes its pitches.
    CStemChunk* AddChord(int system, std::int32_t position, TNotes notes, int code = CDurationChunk::kQuarter,
                         int staff = 0) {
        auto* event = new CVerticalEventChunk(Next());
        event->SetPosition(position);
        event->AttachToMeasure(Measure(system, staff));
        Measure(system, staff).SortChunks();
        CStemChunk* chord = AddChordTo(*event, code, notes, [this] { return Next(); });
        Staff(staff).PropagateClefs();
        return chord;
    }

    std::unique_ptr<CPart> part;
};

// A tie as the spanning-marking family will keep it: it points both notes at itself and lets go of them when
// either goes, counting what it was told.
class CTestTie : public CLongChunkData {
public:
    explicit CTestTie(TObjectId id) : CLongChunkData(kTieDataKind, id) {}
    ~CTestTie() override {
        if (m_first)
            m_first->SetTieLink(nullptr, false);
        if (m_last)
            m_last->SetTieLink(nullptr, true);
    }
    void Tie(CNoteChunk& first, CNoteChunk& last) {
        m_first = &first;
        m_last = &last;
        first.SetTieLink(this, false);
        last.SetTieLink(this, true);
    }
    void ForgetMember(CChunk& member) override {
        if (&member == m_first)
            m_first = nullptr;
        if (&member == m_last)
            m_last = nullptr;
        ++m_forgotten;
    }
    int Forgotten() const { return m_forgotten; }
    bool DeleteWithUndo(COperationRecorder*) override { return false; }

    void RebuildPieces() override {}
    void LayoutPieces() override {}
    bool IsComplete() const override { return m_first && m_last; }
    void AttachAnchor(CLongChunkEnd&) override {}
    void CollectMembers(std::vector<CScoreObject*>& list) const override {
        for (CNoteChunk* note : {m_first, m_last}) {
            if (note)
                list.push_back(note);
        }
    }
    CChunk* GetFirstMember() const override { return m_first; }
    CChunk* GetLastMember() const override { return m_last; }

private:
    CNoteChunk* m_first = nullptr;
    CNoteChunk* m_last = nullptr;
    int m_forgotten = 0;
};

}  // namespace corv::test
