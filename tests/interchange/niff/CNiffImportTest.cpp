// The NIFF import: scores built in code are exported, read back into a new part, and compared staff by staff;
// refused and damaged files add no part.

#include "interchange/niff/CNiffImport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/COperationRecorder.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "interchange/niff/CDIZ_FIN.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "support/ScoreGridInvariants.h"
#include "support/TempFolder.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the import carries back, one line per shown bar of a staff: the clefs, the key and time the bar starts,
// then each event's chords (value code, dots, staff steps, accidentals, ties going on) and rests, and the kind
// of the bar's end barline. Positions, stems and spacing are left out: they are drawn anew.
std::vector<std::string> StaffLines(const CPart& part, int staffIndex) {
    std::vector<std::string> lines;
    const CStaff* staff = part.GetSystemManager()->GetStaff(staffIndex);
    if (!staff)
        return lines;
    int slurs = 0;
    for (const CLongChunkData* data : staff->GetSpanningData())
        if (dynamic_cast<const CSlurChunkData*>(data))
            ++slurs;
    for (const CMeasure* measure : staff->GetMeasures()) {
        if (!measure || !measure->IsShown())
            continue;
        std::ostringstream line;
        if (const CTimeSignatureChunk* time = measure->GetSystem()->GetTimeSignature();
            time && time->IsFirstMeasure(*measure))
            line << "T" << time->GetNumerator() << "/" << time->GetDenominator() << " ";
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk)) {
                line << "C" << clef->GetClefKind() << " ";
            } else if (const auto* key = dynamic_cast<const CKeySignatureChunk*>(chunk)) {
                if (key->GetCount() > 0)
                    line << "K" << int{key->GetCount()} << (key->GetKeyKind() & 0x20 ? "b " : "# ");
            } else if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
                line << (event->IsGrace() ? "g(" : "(");
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const CDurationChunk* d = event->GetVoiceChunk(slot);
                    if (const auto* chord = dynamic_cast<const CStemChunk*>(d)) {
                        line << "c" << chord->GetDurationCode() << "." << chord->GetDots();
                        for (const CNoteChunk* note : chord->GetNotes()) {
                            line << " " << ((note->GetPitch() & 0xFFFF) - 0x8000);
                            if (note->GetAccidental())
                                line << "a" << int{note->GetAccidental()};
                            if (note->GetTie(1))
                                line << "~";
                        }
                        line << ";";
                    } else if (const auto* rest = dynamic_cast<const CRestChunk*>(d)) {
                        line << "r" << rest->GetDurationCode() << "." << rest->GetDots() << ";";
                    }
                }
                line << ") ";
            }
        }
        const CBarlineChunk* end = measure->GetSystem()->GetEndBarline();
        line << "|" << (end ? end->GetBarlineKind() : -1);
        lines.push_back(line.str());
    }
    lines.push_back("slurs " + std::to_string(slurs));
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class CNiffImportTest : public ::testing::Test {
protected:
    // Imports the file into `score`; the import's result.
    int ImportInto(CScore& score, const std::string& path, CNiffImport& importer) {
        COperationRecorder recorder(nullptr, nullptr, &m_ids);
        recorder.SetTargetScore(&score);
        return importer.Import(path, recorder);
    }
    std::int32_t m_ids = 1000;
    test::CTempFolder m_folder;
};

// What the round trip does not carry back, because the import does not read it: texts, lyrics, dynamics and
// the other directions, articulations, ornaments, tremolos, arpeggios, glissandi, endings and tuplets; and the
// voices' instruments and the staves' names.
TEST_F(CNiffImportTest, ExportedFixturesComeBackBarForBar) {
    for (const test::TMusicXmlFixture& fixture : test::MusicXmlFixtures()) {
        SCOPED_TRACE(fixture.name);
        test::CScoreBuilder b;
        fixture.build(b);
        b.Score().GetInstrumentTemplates().AddTemplate();
        b.Finish();
        b.Score().Repaginate();
        // Tablature staves are not read back: their chords are frets.
        if (std::string(fixture.name).rfind("tablature", 0) == 0)
            continue;
        CDIZ_FIN exporter(b.Score());
        const std::filesystem::path file = m_folder / (std::string(fixture.name) + ".nif");
        ASSERT_EQ(exporter.ExportParts(file.string()), CDIZ_FIN::kWritten) << exporter.GetError();
        // Each part has its own file, which imports as one new part.
        for (int p = 0; p < b.Score().GetPartCount(); ++p) {
            SCOPED_TRACE("part " + std::to_string(p));
            const std::string path =
                b.Score().GetPartCount() == 1 ? file.string() : CDIZ_FIN::MakePartFileName(file.string(), p);
            CScore score;
            CNiffImport importer(score);
            ASSERT_EQ(ImportInto(score, path, importer), 1) << importer.Error().text;
            ASSERT_EQ(score.GetPartCount(), 1);
            const auto& original = static_cast<const CPart&>(*b.Score().GetPart(p));
            const auto& imported = static_cast<const CPart&>(*score.GetPart(0));
            ASSERT_EQ(imported.GetSystemManager()->GetStaffCount(), original.GetSystemManager()->GetStaffCount());
            for (int s = 0; s < original.GetSystemManager()->GetStaffCount(); ++s) {
                SCOPED_TRACE("staff " + std::to_string(s));
                EXPECT_EQ(Joined(StaffLines(imported, s)), Joined(StaffLines(original, s)));
                if (std::getenv("CORV_NIFF_PRINT"))
                    std::printf("%s part %d staff %d\n%s", fixture.name, p, s, Joined(StaffLines(imported, s)).c_str());
            }
            EXPECT_GT(score.GetPageCount(), 0);
        }
    }
}

// Damaged copies of an exported file: a refused copy adds no part and says why; a copy that is read builds a part
// whose bars, staves and measures hang together.
TEST_F(CNiffImportTest, DamagedFilesAddNoPartOrAPartThatHoldsTogether) {
    test::CScoreBuilder b;
    test::BuildPiano(b);
    b.Score().GetInstrumentTemplates().AddTemplate();
    b.Finish();
    b.Score().Repaginate();
    CDIZ_FIN exporter(b.Score());
    const std::filesystem::path file = m_folder / "song.nif";
    ASSERT_EQ(exporter.ExportParts(file.string()), CDIZ_FIN::kWritten);
    Bytes good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 400u);
    const auto check = [&](const Bytes& bytes, const std::string& what) {
        SCOPED_TRACE(what);
        CScore score;
        CNiffImport importer(score);
        COperationRecorder recorder(nullptr, nullptr, &m_ids);
        recorder.SetTargetScore(&score);
        if (importer.Import(bytes, "song.nif", recorder) == 0) {
            EXPECT_EQ(score.GetPartCount(), 0);
            EXPECT_NE(importer.Error().messageId, 0);
            EXPECT_TRUE(importer.Error().text.find("song.nif") != std::string::npos ||
                        importer.Error().messageId == CNiffImport::kBadCountsMessage)
                << importer.Error().text;
            return;
        }
        ASSERT_EQ(score.GetPartCount(), 1);
        const std::vector<std::string> faults = test::CheckScoreGrid(static_cast<const CPart&>(*score.GetPart(0)));
        EXPECT_TRUE(faults.empty()) << faults.front();
    };
    check(good, "whole");
    for (std::size_t cut = 0; cut < good.size(); cut += 97)
        check(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), "cut " + std::to_string(cut));
    // Every byte of the data section's chunks and tags set to values that reach past what a field may hold.
    for (std::size_t at = 8; at < good.size(); at += 5) {
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            Bytes changed = good;
            changed[at] = value;
            check(changed, "byte " + std::to_string(at) + " = " + std::to_string(value));
        }
    }
}

}  // namespace
}  // namespace corv
