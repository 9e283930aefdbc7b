#pragma once
// A small tablature score for the tests of tablature stems and notes: one part of a six-line tablature staff
// (the tablature clef at the start, the standard tuning 52 57 62 67 71 76) and a five-line treble staff below
// it, over two systems, on an editing document whose recorder keeps an undo history.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/CTestEditDocument.h"
#include "symbols/CClefChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {

// (string, fret) pairs.
using TFrets = std::initializer_list<std::pair<std::int32_t, std::int32_t>>;

struct TTablatureScore {
    static constexpr std::int32_t kStrings = 6;
    // The bottom line of a six-line staff that keeps the middle of a five-line one.
    static constexpr std::int32_t kBottomStep = 0x7FFF;

    TTablatureScore() {
        CScore& score = document.m_score;
        auto owned = std::make_unique<CPart>(document.Next());
        part = owned.get();
        part->Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
        score.AddPart(std::move(owned));
        CSystemManager& manager = *part->GetSystemManager();
        manager.CreateStaff(0, CStaff::kNormal, 1);
        manager.CreateMeasuresForStaff(1);
        manager.CreateSystemAt(1, 2000);
        tab = manager.GetStaff(0);
        treble = manager.GetStaff(1);
        for (CStaff* staff : {tab, treble}) {
            for (CMeasure* measure : staff->GetMeasures())
                measure->SetShown(true);
        }
        for (CMeasure* measure : tab->GetMeasures()) {
            measure->SetParam(4, kStrings);
            measure->SetParam(5, kBottomStep);
        }
        tabClef = AddClef(*tab->GetMeasure(0), CClefChunk::kTablature);
        AddClef(*treble->GetMeasure(0), CClefChunk::kTreble);
        for (CStaff* staff : {tab, treble})
            staff->PropagateClefs();
    }

    CClefChunk* AddClef(CMeasure& measure, std::int32_t kind) {
        auto* clef = new CClefChunk(document.Next());
        clef->SetClefKind(kind);
        clef->AttachToMeasure(measure);
        measure.SortChunks();
        return clef;
    }

    CVerticalEventChunk* AddEvent(CMeasure& measure, std::int32_t position) {
        auto* event = new CVerticalEventChunk(document.Next());
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        measure.SortChunks();
        return event;
    }

    // A tablature stem made directly in the slot, with its notes.
    CTabulatureStemChunk* AddStem(CVerticalEventChunk& event, int slot, int code, TFrets frets) {
        auto* stem = new CTabulatureStemChunk(document.Next(), code, 0);
        if (!event.AddDurationChunk(*stem, slot)) {
            delete stem;
            return nullptr;
        }
        for (const auto& [string, fret] : frets) {
            CTabulatureNoteChunk* note = stem->AddNewNote(document.Next());
            note->SetParam(CTabulatureNoteChunk::kParamString, string);
            note->SetParam(CTabulatureNoteChunk::kParamFret, fret);
        }
        return stem;
    }

    CScore& Score() { return document.m_score; }
    COperationRecorder& Recorder() { return document.m_recorder; }

    CTestEditDocument document;
    CPart* part = nullptr;
    CStaff* tab = nullptr;
    CStaff* treble = nullptr;
    CClefChunk* tabClef = nullptr;
};

}  // namespace corv::test
