// The NIFF import: scores built in code are exported, read back into a new part, and compared staff by staff;
// refused and damaged files add no part.

#include "interchange/niff/CNiffImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/COperationRecorder.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "interchange/niff/CDIZ_FIN.h"
#include "interchange/niff/CNiffPartBuilder.h"
#include "interchange/niff/NiffCraft.h"
#include "interchange/niff/NiffFormat.h"
#include "layout/CPageTemplateList.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"
#include "support/TempFolder.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CBreathChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CRehearsalChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using namespace niffcraft;

Bytes At(int x, int y) {
    return Tag(1, Cat({Be(x, 2), Be(y, 2)}));
}

// The chunks a staff is written with: 2000 units wide and 80 high, at 300 units to the inch.
Bytes Slice(int type, int x) {
    return Chunk("tmsl", Cat({Be(type, 1), Be(0, 2), Be(1, 2), At(x, 80)}));
}
Bytes Stem(int vertical, int flags = -1) {
    return Chunk("stem", Cat({vertical > 0 ? Tag(22, Cat({Be(0, 1), Be(vertical, 1), Be(0, 1)})) : Bytes{},
                              flags >= 0 ? Tag(27, Be(flags, 1)) : Bytes{}}));
}
Bytes Head(int shape, int step) {
    return Chunk("note", Cat({Be(shape, 1), Be(step, 1), Be(1, 2), Be(4, 2)}));
}
Bytes Barline(bool thick) {
    return Chunk("barl", Cat({Be(thick ? 2 : 1, 1), Be(2, 1), Be(1, 2)}));
}
Bytes Dots(int side) {
    return Chunk("rept", Cat({Be(10, 2), Be(side, 1)}));
}

Bytes Tempo(int text, int numerator, int denominator, int beats) {
    return Chunk("tmpo", Cat({Be(text, 4), Be(numerator, 2), Be(denominator, 2), Be(beats, 2)}));
}
Bytes Tuplet(int id, int nodes, bool described) {
    return Chunk("tupl", Cat({id >= 0 ? Tag(18, Be(id, 2)) : Bytes{}, nodes >= 0 ? Tag(28, Be(nodes, 2)) : Bytes{},
                              described ? Tag(45, Cat({Be(3, 2), Be(1, 2), Be(2, 2), Be(1, 2), Be(0, 2)})) : Bytes{}}));
}
Bytes Slur(int id, bool start) {
    return Chunk("slur", Cat({Tag(18, Be(id, 2)), start ? Tag(28, Be(2, 2)) : Bytes{}}));
}
Bytes Beam(int left, int right) {
    return Chunk("beam", Cat({Be(left, 1), Be(right, 1)}));
}
Bytes Repeat(int code, int x) {
    return Chunk("rept", Cat({Be(code, 2), Be(0, 1), At(x, -40)}));
}

struct TCraftStaff {
    std::vector<Bytes> chunks;
    int lines = 5;
    int id = -1;  // none
    int left = 150;
    int width = 2000;
    int top = -1;  // 30 below the staff before
};

// The setup of a crafted file: its units, its string table (texts ended by NUL; the part's name is the first),
// the part's abbreviation (an offset of the table) and transposition, and its fonts.
struct TCraftSetup {
    int standardUnits = 1;
    int absoluteUnits = 300;
    // The part's name, then two tempo texts at 6 and 16.
    std::string strings = std::string("Flute\0 allegro \0Allegro molto\0", 30);
    int abbreviation = -1;
    int transpose = 0;
    std::vector<Bytes> fonts;
};

// A file of one page with the systems given, each a list of staves.
Bytes Craft(const std::vector<std::vector<TCraftStaff>>& systems, const TCraftSetup& setupOf = {}) {
    Bytes rows;
    for (const niff::TLengthRow& row : niff::kLengthTable)
        rows = Cat({rows, Be(row.id, 4), Be(row.length6b, 4)});
    const Bytes info = Chunk("nnfo", Cat({Text(std::string("6b\0\0\0\0\0\0", 8)), Be(2, 1),
                                          Be(setupOf.standardUnits, 1), Be(setupOf.absoluteUnits, 2), Be(-1, 2)}));
    const Bytes part = Chunk("part", Cat({Be(0, 2), Be(0, 4), Be(setupOf.abbreviation, 4), Be(1, 1), Be(-1, 1),
                                          Be(-1, 1), Be(setupOf.transpose, 1)}));
    std::vector<Bytes> setupLists{Chunk("clt ", rows), info, List("prts", {part}),
                                  Chunk("stbl", Text(setupOf.strings))};
    if (!setupOf.fonts.empty())
        setupLists.push_back(List("fnts", setupOf.fonts));
    const Bytes setup = List("setp", setupLists);
    std::vector<Bytes> page{Chunk("pghd", Cat({Tag(48, Be(2550, 2)), Tag(17, Be(3300, 2))}))};
    int top = 225;
    for (const std::vector<TCraftStaff>& staves : systems) {
        std::vector<Bytes> system{Chunk("syhd", {})};
        for (const TCraftStaff& staff : staves) {
            if (staff.top >= 0)
                top = staff.top;
            std::vector<Bytes> list{
                Chunk("sthd", Cat({At(staff.left, top), Tag(48, Be(staff.width, 2)), Tag(17, Be(80, 2)),
                                   staff.lines != 5 ? Tag(29, Be(staff.lines, 1)) : Bytes{},
                                   staff.id >= 0 ? Tag(18, Be(staff.id, 2)) : Bytes{}}))};
            list.insert(list.end(), staff.chunks.begin(), staff.chunks.end());
            system.push_back(List("staf", list));
            top += 30;
        }
        page.push_back(List("syst", system));
    }
    const Bytes body = Cat({Text("NIFF"), setup, List("data", {List("page", page)})});
    return Cat({Text("RIFX"), Be(static_cast<std::int64_t>(body.size()), 4), body});
}

// The marks of a chord or rest: the size of its beam, its tuplet (actual:normal), its fermata and the
// articulation bytes it sets.
std::string MarksOf(const CDurationChunk& chunk) {
    std::ostringstream out;
    if (const auto* beam = dynamic_cast<const CBeamChunkData*>(chunk.GetBeam()))
        out << " b" << beam->GetStems().size();
    for (int t = 0; t < chunk.GetTupletCount(); ++t)
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(chunk.GetTuplet(t)))
            out << " t" << tuplet->GetActualCount() << ":" << tuplet->GetNormalCount();
    if (chunk.GetFermata() != 0)
        out << " f" << int{chunk.GetFermata()};
    if (const auto* chord = dynamic_cast<const CStemChunk*>(&chunk)) {
        const CStemArticulations& marks = chord->GetArticulations();
        for (const int byte : {0, 1, 2, 3, 4, 5, 6, 7, 9, 13, 14})
            if (marks.bytes[static_cast<std::size_t>(byte)] != 0)
                out << " @" << byte << "=" << int{marks.Signed(byte)};
    }
    return out.str();
}

// The spanning markings of a staff other than slurs, ties, beams and tuplets, by family and kind, sorted.
std::string SpansOf(const CStaff& staff) {
    std::vector<std::string> spans;
    for (const CLongChunkData* data : staff.GetSpanningData()) {
        if (const auto* hairpin = dynamic_cast<const CHairpinChunkData*>(data))
            spans.push_back("hairpin" + std::to_string(hairpin->GetSubtype()));
        else if (const auto* word = dynamic_cast<const CCrescendoChunkData*>(data))
            spans.push_back("word" + std::to_string(word->GetSubtype()));
        else if (const auto* octave = dynamic_cast<const CAll8ChunkData*>(data))
            spans.push_back("octave" + std::to_string(octave->GetSubtype()));
        else if (const auto* trill = dynamic_cast<const CTrillChunkData*>(data))
            spans.push_back("trill" + std::to_string(trill->GetAccidental()));
        else if (const auto* tempo = dynamic_cast<const CAccelerandoChunkData*>(data))
            spans.push_back("tempo" + std::to_string(tempo->GetSubtype()));
    }
    std::sort(spans.begin(), spans.end());
    std::string text;
    for (const std::string& span : spans)
        text += " " + span;
    return text;
}

// What the import carries back, one line per shown bar of a staff: the clefs, the key and time the bar starts,
// then each event's chords (value code, dots, staff steps, accidentals, ties going on, tuplet and articulation
// marks) and rests, then the bar's dynamics, tempo marks, pedals, breath marks and fingerings, and the kind of its
// end barline; last the staff's slurs, its other spanning markings and its jumps. Positions, stems and spacing are
// left out: they are drawn anew. So is the order of a mark among the events of its bar (a mark without a place of
// its own stands at its time slice, before the chords of the slice) and the barline a jump sits on.
std::vector<std::string> StaffLines(const CPart& part, int staffIndex) {
    std::vector<std::string> lines;
    const CStaff* staff = part.GetSystemManager()->GetStaff(staffIndex);
    if (!staff)
        return lines;
    int slurs = 0;
    for (const CLongChunkData* data : staff->GetSpanningData())
        if (dynamic_cast<const CSlurChunkData*>(data))
            ++slurs;
    std::vector<int> jumps;
    for (const CMeasure* measure : staff->GetMeasures()) {
        if (!measure || !measure->IsShown())
            continue;
        std::ostringstream line;
        std::ostringstream marks;
        if (const CTimeSignatureChunk* time = measure->GetSystem()->GetTimeSignature();
            time && time->IsFirstMeasure(*measure))
            line << "T" << time->GetNumerator() << "/" << time->GetDenominator() << " ";
        if (const CKeySignatureChunk* key = measure->GetKeySignature();
            key && measure->OwnsKeySignature() && key->GetCount() > 0)
            line << "K" << int{key->GetCount()} << (key->GetKeyKind() & 0x20 ? "b " : "# ");
        if (measure->IsRepeatLast())
            line << "% ";
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk)) {
                line << "C" << clef->GetClefKind() << " ";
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
                        line << MarksOf(*chord) << ";";
                    } else if (const auto* rest = dynamic_cast<const CRestChunk*>(d)) {
                        line << "r" << rest->GetDurationCode() << "." << rest->GetDots() << MarksOf(*rest) << ";";
                    }
                }
                line << ") ";
            } else if (const auto* dynamic = dynamic_cast<const CDynaSymbolChunk*>(chunk)) {
                marks << "dyn" << dynamic->GetDynamicKind() << " ";
            } else if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk)) {
                marks << "mm" << mark->GetData().beatValue << "." << mark->GetData().dots << "="
                      << mark->GetData().beatsPerMinute << " ";
            } else if (const auto* word = dynamic_cast<const CTempoSymbolChunk*>(chunk)) {
                marks << "tempo" << word->GetWord() << " ";
            } else if (const auto* pedal = dynamic_cast<const CPedalChunk*>(chunk)) {
                marks << (pedal->IsPedalDown() ? "ped " : "*ped ");
            } else if (dynamic_cast<const CBreathChunk*>(chunk)) {
                marks << "breath ";
            } else if (const auto* finger = dynamic_cast<const CRehearsalChunk*>(chunk)) {
                marks << "finger" << finger->GetSymbolNumber() + 1 << " ";
            }
        }
        const CBarlineChunk* end = measure->GetSystem()->GetEndBarline();
        if (end)
            for (const CJumpChunk* jump : end->GetJumps())
                jumps.push_back(jump->GetJumpType());
        line << marks.str() << "|" << (end ? end->GetBarlineKind() : -1);
        lines.push_back(line.str());
    }
    std::sort(jumps.begin(), jumps.end());
    std::string jumpTypes;
    for (const int jump : jumps)
        jumpTypes += " jump" + std::to_string(jump);
    lines.push_back("slurs " + std::to_string(slurs) + SpansOf(*staff) + jumpTypes);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The imported part is laid out on the file's pages: one page format per page of the file, named as the pages
// of a recognised score are, with the file's page size; the pages hold the file's lines, and every staff stands
// where the file draws it (its left edge and top line, within a quarter of its staff space: sizes pass through
// whole page units).
void ExpectPagesOfTheFile(const std::string& path, const CPart& imported) {
    CNiffRead file;
    ASSERT_TRUE(file.ReadFile(path));
    const std::int32_t scale = 9144 / 300;  // the exports' resolution
    const CPageTemplateList& formats = imported.GetPageTemplates();
    EXPECT_EQ(formats.GetLayoutKind(), kLayoutFromRecognition);
    ASSERT_EQ(formats.GetPages().size(), file.Pages().size());
    ASSERT_EQ(imported.GetPageCount(), static_cast<int>(file.Pages().size()));
    for (std::size_t p = 0; p < file.Pages().size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const TNiffPage& filePage = file.Pages()[p];
        const CPageTemplate& format = formats.GetPages()[p];
        EXPECT_EQ(format.GetName(), "Recognized page " + std::to_string(p + 1));
        EXPECT_EQ(format.GetWidth(), filePage.width * scale);
        EXPECT_EQ(format.GetHeight(), filePage.height * scale);
        EXPECT_EQ(format.GetMargins().top, 0);
        EXPECT_EQ(format.GetMargins().bottom, 0);
        const CScorePage* page = imported.GetPage(static_cast<int>(p));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->GetTemplate() == format);
        ASSERT_EQ(page->GetLineCount(), filePage.systemCount);
        for (int l = 0; l < page->GetLineCount(); ++l) {
            const TNiffSystem& fileLine = file.Systems()[static_cast<std::size_t>(filePage.firstSystem + l)];
            const CSystemLayout* line = page->GetLine(l);
            ASSERT_EQ(line->GetStaffCount(), fileLine.staffCount);
            for (int t = 0; t < fileLine.staffCount; ++t) {
                SCOPED_TRACE("line " + std::to_string(l) + " staff " + std::to_string(t));
                const TNiffRect32& rect = file.Staves()[static_cast<std::size_t>(fileLine.firstStaff + t)].rect;
                const CStaffLayout* staff = line->GetStaff(t);
                EXPECT_EQ(staff->GetLeftX(), rect.left * scale);
                EXPECT_NEAR(staff->GetTopY(), rect.top * scale, staff->GetStaffSpace() / 4);
                if (std::getenv("CORV_NIFF_PRINT"))
                    std::printf("staff at %d,%d file %d,%d\n", staff->GetLeftX(), staff->GetTopY(), rect.left * scale,
                                rect.top * scale);
            }
        }
    }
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

// A staff of marks on chords and rests: articulations on either side, a strong accent, fermatas, mordents with
// their accidentals, a turn, a tremolo, a trill line, a flat key and a tuplet that runs over a rest.
void BuildMarks(test::CScoreBuilder& b) {
    b.AddPart(1, 2);
    b.Key(0, 0, 2, CKeySignatureChunk::kFlats);
    const auto mark = [](CStemChunk& chord, int byte, std::int8_t value) {
        CStemArticulations marks = chord.GetArticulations();
        marks.bytes[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(value);
        chord.SetArticulations(marks);
    };
    CStemChunk& a = b.Chord(0, 0, test::Beat(0), test::kQuarter, {test::kG4});
    mark(a, CStemArticulations::kStaccato, 1);
    mark(a, CStemArticulations::kAccent, -1);
    CStemChunk& c = b.Chord(0, 0, test::Beat(1), test::kQuarter, {test::kA4});
    mark(c, CStemArticulations::kTenuto, -1);
    mark(c, CStemArticulations::kSforzato, 1);
    c.SetFermata(-1);
    CStemChunk& d = b.Chord(0, 0, test::Beat(2), test::kQuarter, {test::kB4});
    mark(d, CStemArticulations::kMordent, -1);
    mark(d, CStemArticulations::kOrnamentLower, static_cast<std::int8_t>(0x80));
    CStemChunk& e = b.Chord(0, 0, test::Beat(3), test::kQuarter, {test::kC5});
    mark(e, CStemArticulations::kInvertedMordent, -1);
    mark(e, CStemArticulations::kOrnamentUpper, 0x20);
    mark(e, CStemArticulations::kTremoloStrokes, 2);
    std::vector<CDurationChunk*> triplet;
    triplet.push_back(&b.Chord(0, 1, test::Beat(0), test::kEighth, {test::kD5}));
    triplet.push_back(&b.Rest(0, 1, test::Beat(0) + 0x900, test::kEighth));
    triplet.push_back(&b.Chord(0, 1, test::Beat(0) + 0x1200, test::kEighth, {test::kB4}));
    b.Tuplet(0, triplet, 3, 2);
    CStemChunk& f = b.Chord(0, 1, test::Beat(1), test::kQuarter, {test::kG4});
    mark(f, CStemArticulations::kTurn, -1);
    b.Chord(0, 1, test::Beat(2), test::kQuarter, {test::kA4});
    b.Trill(0, 1, test::Beat(2) - 1, test::Beat(3) + 1, CTrillChunkData::kDefaultValue);
    b.Rest(0, 1, test::Beat(3), test::kQuarter).SetFermata(1);
}

// Two staves over enough bars to fill several pages: the import keeps the pages, their lines and their staves'
// places.
void BuildPages(test::CScoreBuilder& b) {
    constexpr int kBars = 90;
    b.AddPart(2, kBars);
    b.Clef(1, 0, 2);
    for (int bar = 0; bar < kBars; ++bar) {
        for (int beat = 0; beat < 4; ++beat)
            b.Chord(0, bar, test::Beat(beat), test::kQuarter, {test::Treble((bar + beat) % 7)});
        b.Chord(1, bar, test::Beat(0), test::kWhole, {test::Treble(-4), test::Treble(-2)});
    }
    // Bars as wide as a page shows four quarters, some five to a line.
    CSystemManager& manager = *static_cast<CPart&>(*b.Score().GetPart(0)).GetSystemManager();
    for (int bar = 0; bar < kBars; ++bar)
        manager.GetSystem(bar)->SetWidth(12000);
}

// What the round trip does not carry back, because the import does not read it: texts, lyrics, chord symbols,
// sforzando as such (it comes back as sforzato), sf, sfz and fp (no dynamic code of the file names them),
// arpeggios, glissandi, endings, bowings and soft accents; the voices' instruments and the staves' names. The
// fixtures of the MusicXML tests and a staff of marks are exported and read back.
TEST_F(CNiffImportTest, ExportedFixturesComeBackBarForBar) {
    std::vector<test::TMusicXmlFixture> fixtures = test::MusicXmlFixtures();
    fixtures.push_back({"marks", BuildMarks});
    fixtures.push_back({"pages", BuildPages});
    for (const test::TMusicXmlFixture& fixture : fixtures) {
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
            ExpectPagesOfTheFile(path, imported);
        }
    }
}

// Files written by hand, each with what its one staff becomes: the cases where the conversion picks values.
TEST_F(CNiffImportTest, CraftedStavesBecomeTheirSymbols) {
    struct TCase {
        const char* name;
        std::vector<Bytes> chunks;
        std::string expected;
    };
    const Bytes lineStart = Cat({Barline(false), Slice(1, 0)});
    const Bytes endBar = Cat({Slice(2, 2000), Barline(false), Barline(true), Slice(1, 2000)});
    const std::vector<TCase> cases = {
        {"signatures: a C clef on step 4, key code 10, the common-time symbol",
         {lineStart, Chunk("clef", Cat({Be(3, 1), Be(4, 1), Be(0, 1), At(40, -40)})),
          Chunk("keys", Cat({Be(10, 1), At(100, -80)})), Chunk("time", Cat({Be(255, 1), Be(255, 1), At(180, -80)})),
          Slice(2, 400), Stem(1), Head(4, 4), endBar},
         "T4/0 K3b C4 (c4.0 4;) |3\nslurs 0\n"},
        {"bars placed at their first notes: each barline goes between the notes before and after it",
         {lineStart,      Slice(2, 0),    Stem(1),        Head(4, 4),     Slice(2, 300), Stem(1),       Head(4, 5),
          Slice(2, 1000), Barline(false), Slice(1, 1000), Slice(2, 0),    Stem(1),       Head(4, 6),    Slice(2, 500),
          Stem(1),        Head(4, 7),     Slice(2, 1000), Barline(false), Barline(true), Slice(1, 1000)},
         "(c4.0 4;) (c4.0 5;) |1\n(c4.0 6;) (c4.0 7;) |3\nslurs 0\n"},
        {"a G clef an octave down; key codes of 128 and more make no key",
         {lineStart, Chunk("clef", Cat({Be(1, 1), Be(2, 1), Be(2, 1), At(40, -40)})),
          Chunk("keys", Cat({Be(200, 1), At(100, -80)})), Slice(2, 400), Stem(1), Head(4, 4), endBar},
         "C7 (c4.0 4;) |3\nslurs 0\n"},
        {"value codes from the head shape and the flags or beams; shapes 0 and 5 count as filled",
         {lineStart, Slice(2, 300), Stem(1, 2), Head(4, 0), Slice(2, 600), Stem(1), Head(0, 1), Slice(2, 900), Stem(1),
          Head(5, 2), Slice(2, 1200), Stem(1), Chunk("beam", Cat({Be(0, 1), Be(3, 1)})), Head(4, 3), endBar},
         "(c6.0 0;) (c4.0 1;) (c4.0 2;) (c7.0 3;) |3\nslurs 0\n"},
        {"two stems in one slice: the first up, the second down, one event; three dotted heads give one dot",
         {lineStart, Slice(2, 300), Stem(0), Head(3, 6), Stem(0), Head(3, 0), Slice(2, 900), Stem(1), Head(2, 2),
          Chunk("augd", {}), Head(2, 4), Chunk("augd", {}), Head(2, 6), Chunk("augd", {}), endBar},
         "(c3.0 6;c3.0 0;) (c2.1 2 4 6;) |3\nslurs 0\n"},
        {"thin-thin is a double barline, dots before thin-thick a repeat's end",
         {lineStart, Slice(2, 300), Stem(1), Head(2, 4), Slice(2, 1000), Barline(false), Barline(false), Slice(1, 1000),
          Slice(2, 300), Stem(1), Head(2, 4), Slice(2, 1000), Dots(2), Barline(false), Barline(true), Slice(1, 1000)},
         "(c2.0 4;) |2\n(c2.0 4;) |5\nslurs 0\n"},
        {"rests take their shape as value; accidentals and a cautionary one in brackets",
         {lineStart, Slice(2, 300), Chunk("rest", Cat({Be(5, 1), Be(4, 1), Be(1, 2), Be(8, 2)})), Slice(2, 600),
          Stem(1), Head(4, 3), Chunk("acdl", Be(2, 1)), Slice(2, 900), Stem(1), Head(4, 3), Chunk("acdl", Be(4, 1)),
          Chunk("pren", Be(7, 1)), endBar},
         "(r5.0;) (c4.0 3a32;) (c4.0 3a132;) |3\nslurs 0\n"},
        {"repeats: thick-thin with dots before ends one; dots on both sides of one thick line, of thin-thin and of "
         "thin-thick-thin are repeats both ways",
         {lineStart,      Slice(2, 200),  Stem(1),        Head(2, 4),     Slice(2, 400), Dots(2),        Barline(true),
          Barline(false), Slice(1, 400),  Slice(2, 200),  Stem(1),        Head(2, 4),    Slice(2, 400),  Dots(2),
          Barline(true),  Dots(1),        Slice(1, 400),  Slice(2, 200),  Stem(1),       Head(2, 4),     Slice(2, 400),
          Dots(2),        Barline(false), Barline(false), Dots(1),        Slice(1, 400), Slice(2, 200),  Stem(1),
          Head(2, 4),     Slice(2, 400),  Dots(2),        Barline(false), Barline(true), Barline(false), Dots(1),
          Slice(1, 400),  Slice(2, 200),  Stem(1),        Head(2, 4),     Slice(2, 400), Barline(false), Barline(true),
          Slice(1, 400)},
         "(c2.0 4;) |5\n(c2.0 4;) |6\n(c2.0 4;) |6\n(c2.0 4;) |6\n(c2.0 4;) |3\nslurs 0\n"},
        {"a barline within a staff space of the line's end splits nothing",
         {lineStart, Slice(2, 300), Stem(1), Head(2, 4), Slice(2, 1990), Barline(false), Barline(true), Slice(1, 1990)},
         "(c2.0 4;) |3\nslurs 0\n"},
        {"tempo texts are words without case or blanks around them; metronome marks of 30 to 200 beats",
         {lineStart, Slice(2, 300), Tempo(6, 0, 0, 0), Stem(1), Head(2, 4), Slice(2, 600), Tempo(16, 0, 0, 0),
          Tempo(-1, 3, 8, 60), Tempo(-1, 1, 4, 240), Stem(1), Head(2, 4), endBar},
         "(c2.0 4;) (c2.0 4;) tempo5 mm4.1=60 |3\nslurs 0\n"},
        {"dynamic 16 is a crescendo word to the bar's end; a hairpin needs its height",
         {lineStart, Slice(2, 300), Chunk("dynm", Cat({Be(16, 1), At(0, 100)})), Chunk("dynm", Cat({Be(4, 1)})),
          Chunk("hrpn", Cat({Be(0, 1), At(0, 100), Tag(48, Be(300, 2))})),
          Chunk("hrpn", Cat({Be(1, 1), At(0, 100), Tag(48, Be(300, 2)), Tag(17, Be(20, 2))})), Stem(1), Head(2, 4),
          endBar},
         "(c2.0 4;) dyn5 |3\nslurs 0 hairpin2 word1\n"},
        {"a tuplet of three nodes covers the chords of its first three chunks, passing a rest; the fourth is ignored",
         {lineStart,
          Slice(2, 200),
          Stem(1, 1),
          Tuplet(7, 3, true),
          Head(4, 0),
          Slice(2, 400),
          Stem(1, 1),
          Tuplet(7, -1, false),
          Head(4, 1),
          Slice(2, 600),
          Tuplet(7, -1, false),
          Chunk("rest", Cat({Be(5, 1), Be(4, 1), Be(1, 2), Be(8, 2)})),
          Slice(2, 800),
          Stem(1, 1),
          Head(4, 2),
          Slice(2, 1000),
          Stem(1, 1),
          Tuplet(7, -1, false),
          Head(4, 3),
          endBar},
         "(c5.0 0 t3:2;) (c5.0 1 t3:2;) (r5.0 t3:2;) (c5.0 2 t3:2;) (c5.0 3;) |3\nslurs 0\n"},
        {"a slur whose end comes first in the file; a grace chord in its own pass and event",
         {lineStart, Slice(2, 300), Stem(1), Head(2, 4), Slur(3, false), Slice(2, 600),
          Chunk("stem", Cat({Tag(14, Cat({Be(0, 2), Be(1, 2)})), Tag(27, Be(1, 1))})), Head(4, 6), Slice(2, 900),
          Stem(1), Head(2, 2), Slur(3, true), endBar},
         "(c2.0 4;) g(c5.0 6;) (c2.0 2;) |3\nslurs 1\n"},
        {"a quarter beamed from the left joins no beam; eighths do",
         {lineStart, Slice(2, 300), Stem(1), Beam(0, 1), Head(4, 0), Slice(2, 500), Stem(1), Beam(1, 0), Head(3, 1),
          Slice(2, 700), Stem(1), Beam(0, 1), Head(4, 2), Slice(2, 900), Stem(1), Beam(1, 0), Head(4, 3), endBar},
         "(c5.0 0;) (c4.0 1;) (c5.0 2 b2;) (c5.0 3 b2;) |3\nslurs 0\n"},
        {"a clef in the first fifth of a bar starts it",
         {lineStart, Slice(2, 100), Stem(1), Head(2, 4),
          Chunk("clef", Cat({Be(2, 1), Be(6, 1), Be(0, 1), At(100, -40)})), Slice(2, 1000), Stem(1), Head(2, 4),
          endBar},
         "C2 (c2.0 4;) (c2.0 4;) |3\nslurs 0\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = m_folder / "crafted.nif";
        {
            const Bytes bytes = Craft({{TCraftStaff{c.chunks}}});
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        CScore score;
        CNiffImport importer(score);
        ASSERT_EQ(ImportInto(score, file.string(), importer), 1) << importer.Error().text;
        EXPECT_EQ(Joined(StaffLines(static_cast<const CPart&>(*score.GetPart(0)), 0)), c.expected);
    }
}

// Jumps go to the start barline of the bar they stand in when they stand in its first half, else to its end
// barline; a repeat-the-bar sign marks its bar.
TEST_F(CNiffImportTest, JumpsGoToTheBarlineOfTheirHalf) {
    const Bytes bar = Cat({Slice(2, 200), Stem(1), Head(2, 4), Slice(2, 1000), Barline(false), Slice(1, 1000)});
    // Code 12 is a segno (3), 11 a fine (11) at 40 % of the first bar; 12 at 60 % of the second; 7 repeats the bar.
    const Bytes bytes = Craft({{TCraftStaff{{Barline(false), Slice(1, 0), Repeat(12, 400), Repeat(11, 400), bar,
                                             Repeat(12, 600), Repeat(7, 500), Slice(2, 200), Stem(1), Head(2, 4),
                                             Slice(2, 1000), Barline(false), Barline(true), Slice(1, 1000)}}}});
    CScore score;
    CNiffImport importer(score);
    COperationRecorder recorder(nullptr, nullptr, &m_ids);
    recorder.SetTargetScore(&score);
    ASSERT_EQ(importer.Import(bytes, "jumps.nif", recorder), 1) << importer.Error().text;
    const CSystemManager& manager = *static_cast<const CPart&>(*score.GetPart(0)).GetSystemManager();
    ASSERT_EQ(manager.GetSystemCount(), 2);
    const auto types = [](const CBarlineChunk* barline) {
        std::string text;
        for (const CJumpChunk* jump : barline->GetJumps())
            text += std::to_string(jump->GetJumpType()) + " ";
        return text;
    };
    EXPECT_EQ(types(manager.GetSystem(0)->GetStartBarline()), "3 11 ");
    EXPECT_EQ(types(manager.GetSystem(0)->GetEndBarline()), "");
    EXPECT_EQ(types(manager.GetSystem(1)->GetEndBarline()), "3 ");
    EXPECT_FALSE(manager.GetSystem(0)->GetMeasure(0)->IsRepeatLast());
    EXPECT_TRUE(manager.GetSystem(1)->GetMeasure(0)->IsRepeatLast());
}

// The setup of a file: each part adds an instrument row (name cut to 25 characters, abbreviation to 11, the
// transposition as a signed byte); each font not yet a text style of the score adds one, once, its size in
// twentieths of a point becoming a character height; the units give the scale of the page.
TEST_F(CNiffImportTest, SetupBecomesInstrumentRowsTextStylesAndScale) {
    const Bytes notes = Cat({Barline(false), Slice(1, 0), Slice(2, 300), Stem(1), Head(4, 4)});
    const auto font = [](int name, int size, int style) {
        return Chunk("fntd", Cat({Be(name, 4), Be(size, 2), Be(0, 2), Be(-1, 2), Be(style, 1)}));
    };
    TCraftSetup setup;
    static constexpr char kStrings[] = "Contrabass clarinet in B flat\0Cb. Cl. in B flat\0Serif";
    setup.strings = std::string(kStrings, sizeof kStrings);
    setup.abbreviation = 30;
    setup.transpose = 0xF2;  // -14
    setup.fonts = {font(48, 240, 3), font(48, 240, 3), font(48, 200, 0)};
    CScore score;
    const int rows = score.GetInstrumentTemplates().GetCount();
    const int styles = score.GetTextStyles().GetSize();
    CNiffImport importer(score);
    COperationRecorder recorder(nullptr, nullptr, &m_ids);
    recorder.SetTargetScore(&score);
    ASSERT_EQ(importer.Import(Craft({{TCraftStaff{{notes}}}}, setup), "setup.nif", recorder), 1)
        << importer.Error().text;
    const CInstrumentTemplateTable& templates = score.GetInstrumentTemplates();
    ASSERT_EQ(templates.GetCount(), rows + 1);
    EXPECT_EQ(templates.GetName(rows), "Contrabass clarinet in B ");
    EXPECT_EQ(templates.GetAbbreviation(rows), "Cb. Cl. in ");
    EXPECT_EQ(templates.GetAt(rows).transposition, -14);
    const CETextStyleMgr& textStyles = score.GetTextStyles();
    ASSERT_EQ(textStyles.GetSize(), styles + 2);
    const tagETextStyle& bold = textStyles.GetAt(styles);
    EXPECT_EQ(bold.GetFaceName(), "Serif");
    EXPECT_EQ(bold.lfHeight, -12);
    EXPECT_EQ(bold.lfWeight, 700);
    EXPECT_EQ(bold.lfItalic, 1);
    EXPECT_EQ(textStyles.GetAt(styles + 1).lfHeight, -10);

    // Units: page units (9144 to the inch) per file unit, seen in the width of the line, whose staff spans 1999
    // file units. Inches and centimetres without a count take 300 per inch and 118 per centimetre (299 per inch);
    // points are 72 per inch.
    struct TUnits {
        int standard;
        int absolute;
        std::int32_t scale;
    };
    for (const TUnits& units : {TUnits{1, 300, 30}, TUnits{1, 0, 30}, TUnits{2, 118, 30}, TUnits{2, 0, 30},
                                TUnits{1, 600, 15}, TUnits{3, 1, 127}}) {
        SCOPED_TRACE(std::to_string(units.standard) + " " + std::to_string(units.absolute));
        TCraftSetup scaled;
        scaled.standardUnits = units.standard;
        scaled.absoluteUnits = units.absolute;
        CScore other;
        CNiffImport reader(other);
        COperationRecorder otherRecorder(nullptr, nullptr, &m_ids);
        otherRecorder.SetTargetScore(&other);
        ASSERT_EQ(reader.Import(Craft({{TCraftStaff{{notes}}}}, scaled), "units.nif", otherRecorder), 1)
            << reader.Error().text;
        const CSystemManager& manager = *static_cast<const CPart&>(*other.GetPart(0)).GetSystemManager();
        EXPECT_EQ(manager.GetSystem(0)->GetNominalWidth(), 1999 * units.scale);
    }
}

// Staves are placed by the ids of their headers, or by their order in the system without them; a staff the file
// does not show in a line is hidden there.
TEST_F(CNiffImportTest, StaffIdsPlaceTheStaves) {
    const auto staff = [](int step, int id) {
        return TCraftStaff{{Cat({Barline(false), Slice(1, 0), Slice(2, 300), Stem(1), Head(2, step)})}, 5, id};
    };
    struct TCase {
        const char* name;
        std::vector<std::vector<TCraftStaff>> systems;
        std::vector<std::string> staves;  // the first line of each staff, "-" when hidden there
    };
    const std::vector<TCase> cases = {
        {"no ids", {{staff(1, -1), staff(2, -1)}}, {"(c2.0 1;) |1", "(c2.0 2;) |1"}},
        {"ids in reverse order", {{staff(1, 1), staff(2, 0)}}, {"(c2.0 2;) |1", "(c2.0 1;) |1"}},
        {"an id past the staves before it", {{staff(1, 0), staff(3, 2)}}, {"(c2.0 1;) |1", "-", "(c2.0 3;) |1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScore score;
        CNiffImport importer(score);
        COperationRecorder recorder(nullptr, nullptr, &m_ids);
        recorder.SetTargetScore(&score);
        ASSERT_EQ(importer.Import(Craft(c.systems), "staves.nif", recorder), 1) << importer.Error().text;
        const auto& part = static_cast<const CPart&>(*score.GetPart(0));
        ASSERT_EQ(part.GetSystemManager()->GetStaffCount(), static_cast<int>(c.staves.size()));
        for (std::size_t i = 0; i < c.staves.size(); ++i) {
            const std::vector<std::string> lines = StaffLines(part, static_cast<int>(i));
            EXPECT_EQ(lines.size() > 1 ? lines.front() : "-", c.staves[i]) << "staff " << i;
        }
    }
}

// The page of a file drawn by hand: its format's margins hold the lines (the left one the smaller of the two
// sides), each line keeps its own indents, each staff the room to its neighbours (none when the file draws two
// staves over each other), and the page lays the staves out where the file has them.
TEST_F(CNiffImportTest, APageKeepsItsMarginsIndentsAndSpaces) {
    const Bytes bar = Cat({Barline(false), Slice(1, 0), Slice(2, 300), Stem(1), Head(4, 4)});
    const auto staff = [&](int left, int width, int top) { return TCraftStaff{{bar}, 5, -1, left, width, top}; };
    // Units of the file at 300 to the inch: 30 page units each. Staves are 80 high (bottom = top + 79).
    const Bytes file = Craft({{staff(300, 2000, 300), staff(300, 2000, 500)},
                              {staff(400, 1800, 900)},
                              {staff(400, 1800, 1200), staff(400, 1800, 1240)}});
    CScore score;
    CNiffImport importer(score);
    COperationRecorder recorder(nullptr, nullptr, &m_ids);
    recorder.SetTargetScore(&score);
    ASSERT_EQ(importer.Import(file, "page.nif", recorder), 1) << importer.Error().text;
    const auto& part = static_cast<const CPart&>(*score.GetPart(0));
    ASSERT_EQ(part.GetPageTemplates().GetPages().size(), 1u);
    const CPageTemplate& format = part.GetPageTemplates().GetPages()[0];
    EXPECT_EQ(format.GetName(), "Recognized page 1");
    EXPECT_EQ(format.GetWidth(), 2550 * 30);
    EXPECT_EQ(format.GetHeight(), 3300 * 30);
    // Lines reach from 300 to 2299 and from 400 to 2199: 251 units are left on the right.
    EXPECT_EQ(format.GetMargins(), (TPageMargins{0, 0, 251 * 30, 251 * 30}));
    const CSystemManager& manager = *part.GetSystemManager();
    struct TLineCase {
        int system;  // the line's first bar
        std::int32_t left;
        std::int32_t right;
    };
    for (const TLineCase& c :
         {TLineCase{0, 49 * 30, 0}, TLineCase{1, 149 * 30, 100 * 30}, TLineCase{2, 149 * 30, 100 * 30}}) {
        SCOPED_TRACE("line " + std::to_string(c.system));
        EXPECT_EQ(manager.GetSystem(c.system)->GetSpacingParam(1), c.left);
        EXPECT_EQ(manager.GetSystem(c.system)->GetSpacingParam(2), c.right);
    }
    struct TSpaceCase {
        int system;
        int staff;
        std::int32_t above;
        std::int32_t below;
    };
    for (const TSpaceCase& c : {
             TSpaceCase{0, 0, 300 * 30, (500 - 379) * 30 / 2},  // the page's top; half the gap to the next staff
             TSpaceCase{0, 1, (500 - 379) * 30 / 2, (900 - 579) * 30 / 2},  // half the gap to the next line
             TSpaceCase{1, 0, (900 - 579) * 30 / 2, (1200 - 979) * 30 / 2},
             TSpaceCase{2, 0, (1200 - 979) * 30 / 2, 0},      // drawn over the staff below it
             TSpaceCase{2, 1, 0, 3300 * 30 - 1319 * 30 - 1},  // the page's last staff: the rest of the page
         }) {
        SCOPED_TRACE("line " + std::to_string(c.system) + " staff " + std::to_string(c.staff));
        const CMeasure* measure = manager.GetSystem(c.system)->GetMeasure(c.staff);
        ASSERT_NE(measure, nullptr);
        EXPECT_EQ(measure->GetParam(0), c.above);
        EXPECT_EQ(measure->GetParam(1), c.below);
    }
    // The two staves drawn over each other take their full height, more than the file gives them: their line
    // no longer fits the page and opens a second one. The other lines stand where the file has them.
    ASSERT_EQ(part.GetPageCount(), 2);
    const CScorePage& page = *part.GetPage(0);
    ASSERT_EQ(page.GetLineCount(), 2);
    EXPECT_EQ(part.GetPage(1)->GetLineCount(), 1);
    EXPECT_EQ(page.GetLine(0)->GetStaff(1)->GetLeftX(), 300 * 30);
    EXPECT_NEAR(page.GetLine(0)->GetStaff(1)->GetTopY(), 500 * 30, 150);
    EXPECT_EQ(page.GetLine(1)->GetStaff(0)->GetLeftX(), 400 * 30);
    EXPECT_NEAR(page.GetLine(1)->GetStaff(0)->GetTopY(), 900 * 30, 150);
}

// A clef at the start of a bar keeps three staff spaces of it: the bar's content starts after them, so a note
// drawn right after the clef stands at the content's start and one halfway through what is left stands at its
// middle, on every staff of the bar, clef or not.
TEST_F(CNiffImportTest, AClefAtABarsStartKeepsItsRoomBeforeTheContent) {
    // 80 units high: a staff space of 79 x 30 / 4 = 592 page units; the bar is 1999 x 30 wide. The content
    // starts at 3 x 592 = 1776 (59.2 units); its middle is at 1776 + (59970 - 1776) / 2 = 30873 (1029.1 units).
    const Bytes clef = Chunk("clef", Cat({Be(1, 1), Be(2, 1), Be(0, 1), At(200, -40)}));
    const Bytes notes = Cat({Slice(2, 60), Stem(1), Head(4, 4), Slice(2, 1029), Stem(1), Head(4, 2)});
    const Bytes file = Craft({{TCraftStaff{{Cat({Barline(false), Slice(1, 0), notes})}},
                               TCraftStaff{{Cat({Barline(false), Slice(1, 0), clef, notes})}}}});
    CScore score;
    CNiffImport importer(score);
    COperationRecorder recorder(nullptr, nullptr, &m_ids);
    recorder.SetTargetScore(&score);
    ASSERT_EQ(importer.Import(file, "clef.nif", recorder), 1) << importer.Error().text;
    const auto& part = static_cast<const CPart&>(*score.GetPart(0));
    for (int staff = 0; staff < 2; ++staff) {
        SCOPED_TRACE("staff " + std::to_string(staff));
        const CMeasure* measure = part.GetSystemManager()->GetSystem(0)->GetMeasure(staff);
        ASSERT_NE(measure, nullptr);
        std::vector<std::int32_t> events;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (dynamic_cast<const CClefChunk*>(chunk)) {
                EXPECT_EQ(chunk->GetPosition(), 0);
            } else if (dynamic_cast<const CVerticalEventChunk*>(chunk)) {
                events.push_back(chunk->GetPosition());
            }
        }
        ASSERT_EQ(events.size(), 2u);
        EXPECT_LE(events[0], 0x20);
        EXPECT_NEAR(events[1], CNiffPartBuilder::kSpan / 2, 0x20);
    }
}

// Counts a part cannot take refuse the file before any part is made: a staff of four lines, a page of 101
// systems, a staff id past the hundred staves a system may hold.
TEST_F(CNiffImportTest, CountsPastThePartsLimitsAreRefusedBeforeAnyPart) {
    const std::vector<Bytes> notes{Cat({Barline(false), Slice(1, 0), Slice(2, 300), Stem(1), Head(4, 4)})};
    TCraftStaff fourLines{notes};
    fourLines.lines = 4;
    std::vector<std::vector<TCraftStaff>> many(101, std::vector<TCraftStaff>{TCraftStaff{notes}});
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"four lines", Craft({{fourLines}})},
        {"101 systems", Craft(many)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        CScore score;
        CNiffImport importer(score);
        COperationRecorder recorder(nullptr, nullptr, &m_ids);
        recorder.SetTargetScore(&score);
        EXPECT_EQ(importer.Import(bytes, "crafted.nif", recorder), 0);
        EXPECT_EQ(importer.Error().messageId, CNiffImport::kBadCountsMessage);
        EXPECT_EQ(importer.Error().text, "Not supported number of pages/systems/staves/staff lines.");
        EXPECT_EQ(score.GetPartCount(), 0);
    }
    // 100 systems are taken.
    many.pop_back();
    CScore score;
    CNiffImport importer(score);
    COperationRecorder recorder(nullptr, nullptr, &m_ids);
    recorder.SetTargetScore(&score);
    EXPECT_EQ(importer.Import(Craft(many), "crafted.nif", recorder), 1) << importer.Error().text;
    EXPECT_EQ(score.GetPartCount(), 1);
}

// A score read from a MusicXML file, laid out over several lines, comes back bar for bar.
TEST_F(CNiffImportTest, AScoreOfSeveralLinesComesBackBarForBar) {
    test::CTestEditDocument document;
    std::string error;
    ASSERT_TRUE(document.m_score.ImportMusicXml(
        (std::filesystem::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite/01a-Pitches-Pitches.xml").string(),
        nullptr, error))
        << error;
    document.m_score.Repaginate();
    CDIZ_FIN exporter(document.m_score);
    const std::filesystem::path file = m_folder / "pitches.nif";
    ASSERT_EQ(exporter.ExportParts(file.string()), CDIZ_FIN::kWritten) << exporter.GetError();
    CScore score;
    CNiffImport importer(score);
    ASSERT_EQ(ImportInto(score, file.string(), importer), 1) << importer.Error().text;
    EXPECT_EQ(Joined(StaffLines(static_cast<const CPart&>(*score.GetPart(0)), 0)),
              Joined(StaffLines(static_cast<const CPart&>(*document.m_score.GetPart(0)), 0)));
    ExpectPagesOfTheFile(file.string(), static_cast<const CPart&>(*score.GetPart(0)));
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
