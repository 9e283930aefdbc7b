#pragma once
// A small score for the editing tests of the model: one document, one part of three staves and four systems,
// two jumps at one barline, every measure shown and holding a few marks (a measure symbol with a value of its own in
// its record, some at equal positions), and a kind table that knows the mark so that undo can re-create a deleted one.
// Every measure also holds a vertical event with rests (two voices in the even systems), the first staff's events
// carry a lyric; asked for, there are key signatures at two measures and time signatures at two systems.

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/KindCode.h"
#include "model/CKindFactory.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CTestEditDocument.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

class CTestMark : public CMeasureChunk {
public:
    static TKindCode Kind() { return MakeKind("tmrk"); }
    explicit CTestMark(TObjectId id) : CMeasureChunk(Kind(), id) {}

    std::int32_t m_value = 0;

    void WriteBody(CDizWriteStream& out, bool selectionOnly) override {
        CMeasureChunk::WriteBody(out, selectionOnly);
        out.WriteBE(static_cast<std::uint32_t>(m_value), 4);
    }
    void Load(CDizReadStream& in) override {
        CMeasureChunk::Load(in);
        m_value = static_cast<std::int32_t>(in.ReadBE(4));
    }
};

inline const CKindFactory& KindsWithMarks() {
    static const CKindFactory factory = [] {
        CKindFactory kinds = ScoreKindFactory();
        kinds.Register(CTestMark::Kind(), &CKindFactory::Make<CTestMark>);
        return kinds;
    }();
    return factory;
}

struct TScoreUndoFixture {
    static constexpr int kStaves = 3;
    static constexpr int kSystems = 4;

    CTestEditDocument document;
    CPart* part = nullptr;

    explicit TScoreUndoFixture(bool withSignatures = false) {
        CScore& score = document.m_score;
        score.SetKindFactory(KindsWithMarks());
        score.SetTitle("Study");
        auto owned = std::make_unique<CPart>(document.Next());
        part = owned.get();
        part->Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
        score.AddPart(std::move(owned));
        CSystemManager& manager = *part->GetSystemManager();
        for (int s = 1; s < kStaves; ++s) {
            manager.CreateStaff(0, CStaff::kNormal, s);
            manager.CreateMeasuresForStaff(s);
        }
        for (int i = 1; i < kSystems; ++i)
            manager.CreateSystemAt(i, 2000 + 100 * i);
        // Two jumps at the barline between the second and third system.
        for (std::int32_t type : {CJumpChunk::kSegno, CJumpChunk::kFine}) {
            auto* jump = new CJumpChunk(document.Next());
            jump->SetJumpType(type);
            jump->SetBarline(manager.GetSystem(1)->GetEndBarline());
        }
        int value = 0;
        for (CSystem* system : manager.GetSystems()) {
            for (CMeasure* measure : system->GetMeasures()) {
                measure->SetShown(true);
                for (std::int32_t position : {0x1000, 0x4000, 0x4000}) {
                    auto* mark = new CTestMark(document.Next());
                    mark->m_value = ++value;
                    mark->SetPosition(position);
                    mark->AttachToMeasure(*measure);
                }
                AddRests(*measure, system->GetIndex() % 2 == 0 ? 2 : 1, measure->GetStaff()->GetIndex() == 0);
            }
        }
        if (withSignatures)
            AddSignatures(manager);
    }

    void AddSignatures(CSystemManager& manager) {
        for (const auto& [staff, system, count] : {std::tuple{0, 0, 2}, {1, 2, 3}}) {
            CKeySignatureChunk* key =
                InsertKeySignature(nullptr, document.Next(), *manager.GetStaff(staff)->GetMeasure(system));
            key->SetKey(static_cast<std::uint8_t>(count), CKeySignatureChunk::kSharps, true);
        }
        for (const auto& [system, numerator] : {std::pair{0, 3}, {2, 6}})
            InsertTimeSignature(nullptr, document.Next(), *manager.GetSystem(system))->SetSignature(numerator, 8, true);
    }

    // A vertical event at 0x6000, after the marks, holding `voices` rests, with a lyric when asked.
    void AddRests(CMeasure& measure, int voices, bool withLyric) {
        auto* event = new CVerticalEventChunk(document.Next());
        event->SetPosition(0x6000);
        event->AttachToMeasure(measure);
        for (int voice = 0; voice < voices; ++voice)
            (new CRestChunk(document.Next(), CDurationChunk::kQuarter + voice, voice))->SetVerticalEvent(event);
        if (withLyric) {
            CLyricItem item;
            item.InitFromText("la", CLyricItem::kHyphen, 0);
            event->SetLyric(0, item);
        }
    }

    // A column at the position holding a quarter chord of two heads in voice 0, both of the velocity.
    CStemChunk* AddChord(CMeasure& measure, std::int32_t position, std::int32_t velocity) {
        auto* event = new CVerticalEventChunk(document.Next());
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        auto* chord = new CStemChunk(document.Next(), CDurationChunk::kQuarter, 0);
        EXPECT_TRUE(chord->SetVerticalEvent(event));
        for (const std::int32_t pitch : {0x88000, 0x88004})
            chord->AddNewNote(document.Next(), pitch)->SetVelocity(velocity);
        measure.SortChunks();
        return chord;
    }

    CScore& Score() { return document.m_score; }
    COperationRecorder& Recorder() { return document.m_recorder; }
    COperationHistory& History() { return document.m_history; }
};

}  // namespace corv::test
