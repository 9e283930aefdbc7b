// Every fixture score exported as MusicXML is loaded into verovio (tests/tools/verovio, pinned by its lockfile):
// verovio reports nothing wrong, and the notes it hears, staff by staff, equal the notes of the model, each head
// with its own onset and duration, grace notes by pitch and order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

#include "base/COperationRecorder.h"
#include "interchange/musicxml/CMusicXmlReader.h"
#include "interchange/musicxml/CMusicXmlWriter.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CPart.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreNoteList.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kToolDir = fs::path(CORV_TEST_DATA_DIR) / ".." / "tools" / "verovio";

std::vector<std::string> RunLines(const std::string& command) {
    std::vector<std::string> lines;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return lines;
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        text.append(buffer, n);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Describe(const test::TScoreNoteList& list) {
    std::string text;
    for (const std::string& line : test::FormatNoteList(list))
        text += line + "\n";
    return text;
}

// Equal lists: the same pitches on the same staves, the same ends, and the same onsets except that a note
// after grace notes may start later within its own length (verovio gives the graces some of its time).
bool SameNotes(const test::TScoreNoteList& ours, const test::TScoreNoteList& heard) {
    if (ours.notes.size() != heard.notes.size() || ours.graces != heard.graces)
        return false;
    std::multimap<std::tuple<int, bool, int>, const test::TScoreNote*> pending;
    for (const test::TScoreNote& note : heard.notes)
        pending.emplace(std::tuple{note.staff, note.unpitched, note.pitch}, &note);
    for (const test::TScoreNote& note : ours.notes) {
        auto [from, to] = pending.equal_range({note.staff, note.unpitched, note.pitch});
        auto match = std::find_if(from, to, [&](const auto& entry) {
            const test::TScoreNote& other = *entry.second;
            const double onsetGap = other.onset - note.onset;
            const bool onsetOk =
                std::abs(onsetGap) < 1e-3 || (note.afterGrace && onsetGap >= 0 && onsetGap < note.duration);
            return onsetOk && std::abs(other.onset + other.duration - note.onset - note.duration) < 1e-3;
        });
        if (match == to)
            return false;
        pending.erase(match);
    }
    return true;
}

TEST(VerovioComparisonTest, VerovioHearsTheNotesOfTheModel) {
    if (!fs::exists(kToolDir / "node_modules" / "verovio") || !fs::exists("/usr/bin/node"))
        GTEST_SKIP() << "verovio is not installed (npm ci in tests/tools/verovio)";
    test::CTempFolder folder;
    struct TFile {
        std::string name;
        fs::path path;
        test::TScoreNoteList notes;
    };
    std::vector<TFile> files;
    std::vector<std::unique_ptr<test::CScoreBuilder>> builders;
    std::string command = "/usr/bin/node '" + (kToolDir / "notes.js").string() + "'";
    for (const test::TMusicXmlFixture& fixture : test::MusicXmlFixtures()) {
        auto& builder = *builders.emplace_back(std::make_unique<test::CScoreBuilder>());
        fixture.build(builder);
        builder.Finish();
        const int parts = builder.Score().GetPartCount();
        for (int part = 0; part < parts; ++part) {
            const std::string base = std::string(fixture.name) + ".xml";
            CMusicXmlWriter writer(builder.Score(), (folder / base).string());
            ASSERT_TRUE(writer.Write(nullptr, part)) << fixture.name;
            const fs::path path = folder / CMusicXmlWriter::PartFileName(base, part, parts);
            files.push_back({fixture.name, path, test::ListScoreNotes(builder.Part(part))});
            command += " '" + path.string() + "'";
        }
    }
    const std::vector<std::string> lines = RunLines(command + " 2>&1");
    std::map<std::string, std::vector<std::string>> byFile;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : lines) {
        if (line.rfind("file ", 0) == 0)
            current = &byFile[line.substr(5)];
        else if (current)
            current->push_back(line);
    }
    for (const TFile& file : files) {
        SCOPED_TRACE(file.path.filename().string());
        ASSERT_TRUE(byFile.count(file.path.string())) << "verovio gave nothing for the file";
        std::vector<std::string> log;
        const test::TScoreNoteList heard = test::ParseVerovioNotes(byFile[file.path.string()], log);
        EXPECT_TRUE(log.empty()) << log.front();
        EXPECT_TRUE(SameNotes(file.notes, heard)) << "ours:\n"
                                                  << Describe(file.notes) << "verovio:\n"
                                                  << Describe(heard);
    }
}

// The pitch and rhythm files of the MusicXML test suite, imported: the notes of the model equal the notes
// verovio hears in the same file. Where the table names what the model cannot follow, the file keeps one head
// per note and every note verovio hears within the model's values (a 128th to a dotted breve) is in the model
// with its pitch and length; the onsets are not compared there.
TEST(VerovioComparisonTest, ImportedTestSuiteFilesSoundAsVerovioHearsThem) {
    if (!fs::exists(kToolDir / "node_modules" / "verovio") || !fs::exists("/usr/bin/node"))
        GTEST_SKIP() << "verovio is not installed (npm ci in tests/tools/verovio)";
    const fs::path suite = fs::path(CORV_TEST_DATA_DIR) / "interchange" / "musicxml" / "testsuite";
    const struct {
        const char* file;
        const char* beyondTheModel;
    } files[] = {
        {"01a-Pitches-Pitches.xml", ""},
        {"01c-Pitches-NoVoiceElement.xml", ""},
        // Read as breves and 128ths, they move every later note of their bar.
        {"03a-Rhythm-Durations.xml", "maxima, long, 256th, 512th and 1024th notes"},
        {"03c-Rhythm-DivisionChange.xml", ""},
        // Bar 15 holds one 16th in 31/8: verovio starts the next bar after the 16th, the model after the bar.
        {"03d-Rhythm-DottedDurations-Factors.xml", "a bar far shorter than its time signature"},
    };
    std::string command = "/usr/bin/node '" + (kToolDir / "notes.js").string() + "'";
    for (const auto& file : files)
        command += " '" + (suite / file.file).string() + "'";
    const std::vector<std::string> lines = RunLines(command + " 2>&1");
    std::map<std::string, std::vector<std::string>> byFile;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : lines) {
        if (line.rfind("file ", 0) == 0)
            current = &byFile[fs::path(line.substr(5)).filename().string()];
        else if (current)
            current->push_back(line);
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        test::CTestEditDocument document;
        COperationRecorder recorder(nullptr, nullptr, &document.m_counter);
        CMusicXmlReader reader(document.m_score, nullptr);
        ASSERT_TRUE(reader.Import(&recorder, (suite / file.file).string())) << reader.GetError();
        test::TScoreNoteList ours = test::ListScoreNotes(*static_cast<CPart*>(document.m_score.GetPart(0)));
        std::vector<std::string> log;
        test::TScoreNoteList heard = test::ParseVerovioNotes(byFile[file.file], log);
        EXPECT_TRUE(log.empty()) << log.front();
        if (!*file.beyondTheModel) {
            EXPECT_TRUE(SameNotes(ours, heard)) << "ours:\n" << Describe(ours) << "verovio:\n" << Describe(heard);
            continue;
        }
        SCOPED_TRACE(std::string("beyond the model: ") + file.beyondTheModel);
        EXPECT_EQ(ours.notes.size(), heard.notes.size());
        std::multimap<std::tuple<int, int>, double> lengths;
        for (const test::TScoreNote& note : ours.notes)
            lengths.emplace(std::tuple{note.staff, note.pitch}, note.duration);
        for (const test::TScoreNote& note : heard.notes) {
            // A breve lasts 8 quarters and a 128th a thirty-second of one: the model's range.
            if (note.duration > 8 * 1.5 + 1e-6 || note.duration < 1.0 / 32 - 1e-6)
                continue;
            auto [from, to] = lengths.equal_range({note.staff, note.pitch});
            const auto match = std::find_if(
                from, to, [&](const auto& entry) { return std::abs(entry.second - note.duration) < 1e-3; });
            EXPECT_NE(match, to) << "no note " << note.pitch << " of " << note.duration << " quarters";
            if (match != to)
                lengths.erase(match);
        }
    }
}

}  // namespace
}  // namespace corv
