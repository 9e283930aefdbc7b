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

#include "interchange/musicxml/CMusicXmlWriter.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CPart.h"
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

}  // namespace
}  // namespace corv
