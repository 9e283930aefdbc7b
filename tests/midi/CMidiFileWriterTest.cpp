#include "midi/CMidiFileWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "doctables/CMidiInstrument.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiFileReader.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"
#include "midi/ScoreMidiFixture.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using testing::ElementsAreArray;
using TBytes = std::vector<std::uint8_t>;
using TLines = std::vector<std::string>;

TBytes BytesOf(const CMidiTrackEvent& event, int mode = kModePerformed) {
    CMidiFileBuffer buffer;
    EXPECT_TRUE(event.WriteToFile(buffer, mode));
    return buffer.GetBytes();
}

TEST(CMidiFileWriterTest, EventsWriteTheirFileBytes) {
    test::CMidiTestDocument document;
    CMidiInstrument* drums = document.m_instruments.CreateInstrument();
    drums->SetChannel(9);
    drums->SetTransposition(12);

    CMidiPitchBend bend(1);
    const std::pair<int, TBytes> bends[] = {{0, {0xE0, 0x00, 0x40}}, {-8192, {0xE0, 0, 0}}, {8191, {0xE0, 0x7F, 0x7F}}};
    for (const auto& [value, bytes] : bends) {
        bend.SetBend(value);
        EXPECT_THAT(BytesOf(bend), ElementsAreArray(bytes)) << value;
    }

    CMidiControlEvent volume(2);
    volume.SetControl(7, 100 << 7);
    EXPECT_THAT(BytesOf(volume), ElementsAreArray(TBytes{0xB0, 7, 100}));
    volume.SetControl(7, 12805);
    EXPECT_THAT(BytesOf(volume), ElementsAreArray(TBytes{0xB0, 7, 100, 0x00, 0xB0, 39, 5}));

    CMidiKeyPressure pressure(3);
    pressure.SetInstrument(drums);
    pressure.SetKey(120);
    pressure.SetPressure(9);
    EXPECT_THAT(BytesOf(pressure), ElementsAreArray(TBytes{0xA9, 127, 9}));
    pressure.SetInstrument(nullptr);

    CMidiSysCommon song(4, 0);
    song.SetData({});
    EXPECT_THAT(BytesOf(song), ElementsAreArray(TBytes{0xF7, 1, 0}));
    song.SetData({0xF3, 0x05});
    EXPECT_THAT(BytesOf(song), ElementsAreArray(TBytes{0xF7, 2, 0xF3, 0x05}));

    CMidiTempo slow(5);
    slow.SetBpm(1);
    EXPECT_EQ(slow.GetTempo(), 60000000);
    EXPECT_THAT(BytesOf(slow), ElementsAreArray(TBytes{0xFF, 0x51, 3, 0x93, 0x87, 0x00}));
    EXPECT_EQ(slow.GetMessage(1), 0x89938700u);

    EXPECT_EQ(CMidiTimeSignature::DenominatorPower(8), 3);
    EXPECT_EQ(CMidiTimeSignature::DenominatorPower(6), 2);

    CMidiInstrumentNameText name(6);
    drums->SetName("Kit");
    name.SetInstrument(drums);
    EXPECT_THAT(BytesOf(name), ElementsAreArray(TBytes{0xFF, 0x20, 1, 9, 0x00, 0xFF, 0x04, 3, 'K', 'i', 't'}));
}

TEST(CMidiFileWriterTest, AModelWithoutPartsWritesAHeaderAndInFormatZeroOneTrack) {
    CMidi midi;
    CMidiFileWriter one(midi);
    ASSERT_TRUE(one.Build(kModePerformed));
    EXPECT_THAT(one.GetBytes(), ElementsAreArray(TBytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 120}));
    midi.SetFileFormat(0);
    CMidiFileWriter zero(midi);
    ASSERT_TRUE(zero.Build(kModePerformed));
    // Every chunk ends with its end of track.
    EXPECT_THAT(zero.GetBytes(), ElementsAreArray(TBytes{'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0,
                                                         120, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00}));
}

// Runs a command and answers its standard output; the arguments are paths this test made.
std::string RunCommand(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    std::array<char, 4096> chunk{};
    while (const std::size_t count = fread(chunk.data(), 1, chunk.size(), pipe.get()))
        output.append(chunk.data(), count);
    return output;
}

bool HasMidicsv() {
    return std::filesystem::exists("/usr/bin/midicsv");
}

bool HasMido() {
    return std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") == 0;
}

std::string Hex(std::initializer_list<int> bytes) {
    std::string text;
    char cell[4];
    for (const int byte : bytes) {
        std::snprintf(cell, sizeof cell, text.empty() ? "%02x" : " %02x", byte & 0xFF);
        text += cell;
    }
    return text;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        field.erase(0, field.find_first_not_of(' '));
        fields.push_back(field);
    }
    return fields;
}

// midicsv's records as "track tick bytes" for the events both tools give in bytes; other records as their
// text. Sorted, so that the order inside one tick does not count. The normalisations: a note-on of velocity 0
// is a note-off of velocity 64, as is a note-off of velocity 0 (the release velocity the reader gives them);
// tempo and time signature belong to the first track; the file's framing records are left out.
//
// With normalise set, notes are also paired as the reader pairs them, within their track, channel and key, the
// latest open note first: a note-off that ends no note is left out, and a note still open at its track's end
// ends there with its own velocity.
TLines CanonicalMidicsv(const std::string& path, bool normalise) {
    TLines lines;
    std::map<std::string, std::vector<int>> open;  // "track channel key" -> velocities of the open notes
    std::stringstream in(RunCommand("/usr/bin/midicsv '" + path + "' 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 3)
            continue;
        const std::string& type = f[2];
        if (type == "Header" || type == "Start_track" || type == "End_of_file")
            continue;
        // An instrument name bound to its channel's instrument is written behind a channel prefix of its own.
        if (normalise && type == "Channel_prefix")
            continue;
        std::string track = f[0];
        const std::string tick = f[1];
        auto n = [&](std::size_t i) { return i < f.size() ? std::stoi(f[i]) : 0; };
        std::string bytes;
        if (type == "Note_on_c" || type == "Note_off_c") {
            int status = type == "Note_on_c" ? 0x90 : 0x80;
            int velocity = n(5);
            if (normalise && velocity == 0) {
                status = 0x80;
                velocity = 64;
            }
            bytes = Hex({status | n(3), n(4), velocity});
            if (normalise) {
                std::vector<int>& notes = open[track + " " + f[3] + " " + f[4]];
                if (status == 0x90) {
                    notes.push_back(n(5));
                } else if (notes.empty()) {
                    continue;
                } else {
                    notes.pop_back();
                }
            }
        } else if (type == "Control_c") {
            bytes = Hex({0xB0 | n(3), n(4), n(5)});
        } else if (type == "Program_c") {
            bytes = Hex({0xC0 | n(3), n(4)});
        } else if (type == "Pitch_bend_c") {
            bytes = Hex({0xE0 | n(3), n(4) & 0x7F, n(4) >> 7});
        } else if (type == "Channel_aftertouch_c") {
            bytes = Hex({0xD0 | n(3), n(4)});
        } else if (type == "Poly_aftertouch_c") {
            bytes = Hex({0xA0 | n(3), n(4), n(5)});
        } else if (type == "Tempo") {
            bytes = Hex({0xFF, 0x51, 3, n(3) >> 16, n(3) >> 8, n(3)});
        } else if (type == "Time_signature") {
            bytes = Hex({0xFF, 0x58, 4, n(3), n(4), n(5), n(6)});
        } else {
            bytes = line.substr(line.find(type));
        }
        if (normalise && type == "End_track") {
            for (auto& [key, velocities] : open) {
                std::stringstream parts(key);
                std::string keyTrack;
                int channel = 0;
                int note = 0;
                parts >> keyTrack >> channel >> note;
                if (keyTrack != track)
                    continue;
                for (const int velocity : velocities)
                    lines.push_back(track + " " + tick + " " + Hex({0x80 | channel, note, velocity}));
                velocities.clear();
            }
        }
        if (normalise && (type == "Tempo" || type == "Time_signature"))
            track = "C";
        lines.push_back(track + " " + tick + " " + bytes);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same form from python3-mido, tracks numbered as midicsv numbers them (from 1).
TLines CanonicalMido(const std::string& path) {
    TLines lines;
    std::stringstream in(
        RunCommand("/usr/bin/python3 '" CORV_TEST_DATA_DIR "/midi/mido_dump.py' '" + path + "' 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        lines.push_back(std::to_string(std::stoi(line.substr(0, space)) + 1) + line.substr(space));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A small piece built in the model: two tracks on channels 0 and 9, a tempo, a signature change, notes across
// a bar line, a controller with its fine part, a bend, pressure, a program change, a text and system data.
class CConstructedPiece {
public:
    CConstructedPiece() : m_model(3, 2) {
        CMidi& midi = m_model.Midi();
        CInstrumentList& list = m_model.Document().m_instruments;
        CMidiInstrument* piano = list.CreateInstrument();
        piano->SetChannel(0);
        piano->SetProgram(0);
        piano->SetTransposition(0);
        CMidiInstrument* drums = list.CreateInstrument();
        drums->SetChannel(9);
        drums->SetTransposition(0);
        auto* tempo = new CMidiTempo(midi.NewObjectId());
        tempo->SetTempo(600000);
        m_model.Measure(0, 0).AddEvent(tempo);
        m_model.System(1).SetTimeSignature({3, 4, 24, 8});

        auto* program = new CMidiProgramChange(midi.NewObjectId());
        program->SetInstrument(piano);
        program->SetProgram(40);
        m_model.Measure(0, 1).AddEvent(program);
        AddNote(1, piano, 0, 60, 100, 240);
        AddNote(1, piano, 0, 64, 90, 720);  // runs into bar 2
        auto* volume = new CMidiControlEvent(midi.NewObjectId());
        volume->SetInstrument(piano);
        volume->SetControl(7, 12805);
        m_model.Measure(1, 1).AddEvent(volume);
        auto* bend = new CMidiPitchBend(midi.NewObjectId());
        bend->SetInstrument(piano);
        bend->SetBend(-100);
        bend->SetOffsets(60, 60);
        m_model.Measure(1, 1).AddEvent(bend);
        auto* touch = new CMidiChannelPressure(midi.NewObjectId());
        touch->SetInstrument(piano);
        touch->SetPressure(33);
        touch->SetOffsets(120, 120);
        m_model.Measure(1, 1).AddEvent(touch);

        auto* text = new CMidiMetaText(midi.NewObjectId(), kMetaMarker);
        text->SetText("verse");
        m_model.Measure(0, 2).AddEvent(text);
        auto* sysex = new CMidiSysExEvent(midi.NewObjectId());
        sysex->SetData({0x7E, 0x7F, 0x09, 0x01, 0xF7});
        m_model.Measure(0, 2).AddEvent(sysex);
        for (int beat = 0; beat < 3; ++beat)
            AddNote(2, drums, 2, 36 + beat, 110, 60, beat * 120);
    }

    CMidi& Midi() { return m_model.Midi(); }

    // The events as both tools report them, format 1: the conductor track is track 1.
    static TLines Expected() {
        TLines lines = {
            "1 0 " + Hex({0xFF, 0x51, 3, 0x09, 0x27, 0xC0}),
            "1 480 " + Hex({0xFF, 0x58, 4, 3, 2, 24, 8}),
            "2 0 " + Hex({0xC0, 40}),
            "2 0 " + Hex({0x90, 60, 100}),
            "2 0 " + Hex({0x90, 64, 90}),
            "2 240 " + Hex({0x80, 60, 100}),
            "2 480 " + Hex({0xB0, 7, 100}),
            "2 480 " + Hex({0xB0, 39, 5}),
            "2 540 " + Hex({0xE0, (8192 - 100) & 0x7F, (8192 - 100) >> 7}),
            "2 600 " + Hex({0xD0, 33}),
            "2 720 " + Hex({0x80, 64, 90}),
        };
        for (int beat = 0; beat < 3; ++beat) {
            const std::string tick = std::to_string(840 + beat * 120);
            lines.push_back("3 " + tick + " " + Hex({0x99, 36 + beat, 110}));
            lines.push_back("3 " + std::to_string(900 + beat * 120) + " " + Hex({0x89, 36 + beat, 110}));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

private:
    void AddNote(int slot, CMidiInstrument* instrument, int system, int key, int velocity, int duration,
                 int offset = 0) {
        auto* note = new CMidiNote(m_model.Midi().NewObjectId(), key, velocity, offset, 0);
        note->SetInstrument(instrument);
        m_model.Measure(system, slot).AddEvent(note);
        m_model.Track(slot).ApplyNoteDuration(note, duration);
    }

    test::CMidiTestModel m_model;
};

TLines WithoutText(TLines lines) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.find('_') != std::string::npos; }),
                lines.end());
    return lines;
}

TLines WithoutMeta(TLines lines) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) {
                                   return line.find(" ff ") != std::string::npos ||
                                          line.find(" f0 ") != std::string::npos;
                               }),
                lines.end());
    return lines;
}

TEST(CMidiFileWriterTest, IndependentToolsReadWhatWeWriteInBothFormats) {
    if (!HasMidicsv() || !HasMido())
        GTEST_SKIP() << "midicsv or python3-mido is not installed";
    test::CTempFolder folder;
    CConstructedPiece piece;
    const std::string one = (folder / "one.mid").string();
    piece.Midi().SetFileFormat(1);
    ASSERT_TRUE(CMidiFileWriter(piece.Midi()).Write(kModePerformed, one));
    EXPECT_EQ(WithoutText(CanonicalMidicsv(one, false)), CConstructedPiece::Expected());
    TLines fromMido = WithoutMeta(CanonicalMido(one));
    EXPECT_EQ(fromMido, WithoutMeta(CConstructedPiece::Expected()));

    // Format 0: the same events in one track.
    const std::string zero = (folder / "zero.mid").string();
    piece.Midi().SetFileFormat(0);
    ASSERT_TRUE(CMidiFileWriter(piece.Midi()).Write(kModePerformed, zero));
    TLines merged;
    for (std::string line : CConstructedPiece::Expected())
        merged.push_back("1" + line.substr(1));
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(WithoutText(CanonicalMidicsv(zero, false)), merged);
    EXPECT_EQ(WithoutMeta(CanonicalMido(zero)), WithoutMeta(merged));

    // And our own reader reads both back to the same file.
    for (const std::string& path : {one, zero}) {
        SCOPED_TRACE(path);
        test::CMidiTestDocument document;
        CMidi midi;
        midi.SetDocument(&document);
        CMidiFileReader reader(path);
        ASSERT_TRUE(reader.Read(midi)) << reader.GetMessage();
        const std::string again = (folder / "again.mid").string();
        ASSERT_TRUE(CMidiFileWriter(midi).Write(kModePerformed, again));
        EXPECT_EQ(CanonicalMidicsv(again, true), CanonicalMidicsv(path, true));
        midi.RemoveAllParts();
    }
}

// Reads a file another program wrote, writes it as format 1 and compares midicsv's view of both.
void ExpectRewriteAgrees(const std::filesystem::path& original, const std::filesystem::path& folder) {
    SCOPED_TRACE(original.string());
    test::CMidiTestDocument document;
    CMidi midi;
    midi.SetDocument(&document);
    CMidiFileReader reader(original.string());
    ASSERT_TRUE(reader.Read(midi)) << reader.GetMessage();
    midi.SetFileFormat(1);
    const std::string rewritten = (folder / "rewritten.mid").string();
    ASSERT_TRUE(CMidiFileWriter(midi).Write(kModePerformed, rewritten));
    midi.RemoveAllParts();
    const TLines expected = CanonicalMidicsv(original.string(), true);
    const TLines actual = CanonicalMidicsv(rewritten, true);
    ASSERT_FALSE(expected.empty());
    TLines missing;
    TLines extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    auto show = [](const TLines& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.size() && i < 12; ++i)
            text += "\n  " + lines[i];
        return text;
    };
    EXPECT_TRUE(missing.empty() && extra.empty()) << missing.size() << " missing:" << show(missing) << "\n"
                                                  << extra.size() << " extra:" << show(extra);
}

TEST(CMidiFileWriterTest, FilesOfOtherProgramsReadAndWriteBackEventForEvent) {
    if (!HasMidicsv())
        GTEST_SKIP() << "midicsv is not installed";
    const std::filesystem::path openmsx = "/usr/share/games/openttd/baseset/openmsx";
    if (!std::filesystem::is_directory(openmsx))
        GTEST_SKIP() << "openttd-openmsx is not installed";
    test::CTempFolder folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(openmsx)) {
        if (entry.path().extension() != ".mid")
            continue;
        ExpectRewriteAgrees(entry.path(), folder.Path());
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(CMidiFileWriterTest, FilesLilypondWritesReadAndWriteBackEventForEvent) {
    if (!HasMidicsv() || !std::filesystem::exists("/usr/bin/lilypond"))
        GTEST_SKIP() << "midicsv or lilypond is not installed";
    test::CTempFolder folder;
    RunCommand("cd '" + folder.Path().string() +
               "' && /usr/bin/lilypond -s '" CORV_TEST_DATA_DIR "/midi/tiny.ly' 2>&1");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().extension() != ".midi")
            continue;
        ExpectRewriteAgrees(entry.path(), folder.Path());
        ++files;
    }
    EXPECT_EQ(files, 3);
}

// (tick, key, velocity, duration) of a reader's notes, a note-off ending the latest open note of its track and
// key; ordered by tick, then key.
using TNote = std::tuple<long, int, int, long>;
std::vector<TNote> ReadNotes(const TLines& lines) {
    struct TMessage {
        std::string track;
        long tick = 0;
        int status = 0;
        int key = 0;
        int velocity = 0;
    };
    std::vector<TMessage> messages;
    for (const std::string& line : lines) {
        std::stringstream in(line);
        TMessage message;
        std::string status;
        std::string key;
        std::string velocity;
        in >> message.track >> message.tick >> status >> key >> velocity;
        message.status = std::stoi(status, nullptr, 16) & 0xF0;
        if (message.status != 0x80 && message.status != 0x90)
            continue;
        message.key = std::stoi(key, nullptr, 16);
        message.velocity = std::stoi(velocity, nullptr, 16);
        if (message.velocity == 0)
            message.status = 0x80;
        messages.push_back(message);
    }
    std::stable_sort(messages.begin(), messages.end(), [](const TMessage& a, const TMessage& b) {
        return std::tie(a.track, a.tick, a.status) < std::tie(b.track, b.tick, b.status);
    });
    std::map<std::string, std::vector<std::pair<long, int>>> open;
    std::vector<TNote> notes;
    for (const TMessage& message : messages) {
        auto& started = open[message.track + " " + std::to_string(message.key)];
        if (message.status == 0x90) {
            started.emplace_back(message.tick, message.velocity);
        } else if (!started.empty()) {
            notes.emplace_back(started.back().first, message.key, started.back().second,
                               message.tick - started.back().first);
            started.pop_back();
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The tempo values of a reader's lines, by tick.
std::map<long, long> TemposOf(const TLines& lines) {
    std::map<long, long> tempos;
    for (const std::string& line : lines) {
        const std::size_t at = line.find(" ff 51 03 ");
        if (at == std::string::npos)
            continue;
        std::stringstream in(line);
        std::string track;
        long tick = 0;
        in >> track >> tick;
        tempos[tick] =
            std::stol(line.substr(at + 10, 2) + line.substr(at + 13, 2) + line.substr(at + 16, 2), nullptr, 16);
    }
    return tempos;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PerformanceFileTest : public test::CScoreMidiFixture {
protected:
    PerformanceFileTest() {
        EXPECT_TRUE(m_midi.SetDivision(480));
        m_twins.BuildFromScore(&m_doc.m_score);
    }
    static void Mark(CStemChunk& chord, int byte, std::uint8_t value) {
        CStemArticulations record = chord.GetArticulations();
        record.bytes[static_cast<std::size_t>(byte)] = value;
        chord.SetArticulations(record);
    }
};

TEST_F(PerformanceFileTest, BothReadersHearTheMarksInThePerformedFileAndNoneInTheNotatedOne) {
    if (!HasMidicsv() || !HasMido())
        GTEST_SKIP() << "midicsv or python3-mido is not installed";
    // Bar 0: staccato, tremolo of three strokes, mordent, accent 25 on velocity 80; bar 1: a fermata of 50.
    CStemChunk* staccato = AddChord(0, {test::kC4});
    CStemChunk* tremolo = AddChord(0, {test::kG4});
    CStemChunk* mordent = AddChord(0, {test::kE4});
    CStemChunk* accent = AddChord(0, {test::kC4});
    CStemChunk* held = AddChord(1, {test::kC4});
    AddChord(1, {test::kE4});
    accent->GetNotes()[0]->SetVelocity(80);
    accent->GetVerticalEvent()->ReportChanged();
    test::CTempFolder folder;
    const std::string plain = (folder / "plain.mid").string();
    ASSERT_TRUE(CMidiFileWriter(m_midi).Write(kModeNotated, plain));

    Mark(*staccato, CStemArticulations::kStaccato, 1);
    Mark(*staccato, CStemArticulations::kStaccatoLength, 50);
    Mark(*tremolo, CStemArticulations::kTremoloStrokes, 3);
    Mark(*mordent, CStemArticulations::kMordent, 1);
    Mark(*accent, CStemArticulations::kAccent, 1);
    Mark(*accent, CStemArticulations::kAccentStrength, 25);
    held->SetParam(CDurationChunk::kParamFermata, -1);
    held->SetParam(CDurationChunk::kParamFermataTempo, 50);

    const std::string performed = (folder / "performed.mid").string();
    ASSERT_TRUE(CMidiFileWriter(m_midi).Write(kModePerformed, performed));
    const int v = CNoteBaseChunk::kDefaultVelocity;
    std::vector<TNote> expected = {{0, 60, v, 240},      {960, 64, v, 60},   {1020, 65, v, 60}, {1080, 64, v, 360},
                                   {1440, 60, 100, 480}, {1920, 60, v, 480}, {2400, 64, v, 480}};
    for (long tick = 480; tick < 960; tick += 60)
        expected.emplace_back(tick, 67, v, 40);
    std::sort(expected.begin(), expected.end());
    const TLines fromMidicsv = CanonicalMidicsv(performed, false);
    const TLines fromMido = CanonicalMido(performed);
    EXPECT_EQ(ReadNotes(fromMidicsv), expected);
    EXPECT_EQ(ReadNotes(fromMido), expected);
    // 120 beats per minute, 60 under the fermata's chord, 120 again at its end.
    const std::map<long, long> tempos = {{0, 500000}, {1920, 1000000}, {2400, 500000}};
    EXPECT_EQ(TemposOf(fromMidicsv), tempos);
    EXPECT_EQ(TemposOf(fromMido), tempos);

    // The notated file is the file of the score without its marks.
    const std::string notated = (folder / "notated.mid").string();
    ASSERT_TRUE(CMidiFileWriter(m_midi).Write(kModeNotated, notated));
    EXPECT_EQ(FileBytes(notated), FileBytes(plain));
}

// A score with every mark the performance plays, one or two to a bar, each made through the score's own edits:
// both readers find the (tick, key, velocity, duration) list and the tempo map the marks must play, and the
// file of the written music does not change with the marks.
TEST_F(PerformanceFileTest, EveryMarkPlaysInThePerformedFileAsBothReadersHearIt) {
    if (!HasMidicsv() || !HasMido())
        GTEST_SKIP() << "midicsv or python3-mido is not installed";
    for (int system = Manager().GetSystemCount(); system < 7; ++system)
        Manager().CreateSystemAt(system, 2000);
    m_twins.BuildFromScore(&m_doc.m_score);
    const auto quarter = [this](int bar, std::int32_t pitch) { return AddChord(bar, {pitch}); };
    // Bar 0: staccato, tenuto, accent, sforzando; bar 1: sforzato, mordent, turn, tremolo.
    CStemChunk* staccato = quarter(0, test::kC4);
    CStemChunk* tenuto = quarter(0, test::kE4);
    CStemChunk* accent = quarter(0, test::kG4);
    CStemChunk* sforzando = quarter(0, test::kC5);
    CStemChunk* sforzato = quarter(1, test::kE4);
    CStemChunk* mordent = quarter(1, test::kE4);
    CStemChunk* turn = quarter(1, test::kE4);
    CStemChunk* tremolo = quarter(1, test::kG4);
    // Bar 2: a slur over three quarters, a fermata; bar 3: an arpeggio on a half chord, a glissando.
    for (const std::int32_t pitch : {test::kC4, test::kE4, test::kG4})
        quarter(2, pitch);
    CStemChunk* held = quarter(2, test::kC5);
    CStemChunk* rolled = AddChord(3, {test::kC4, test::kE4, test::kG4}, CDurationChunk::kHalf);
    CStemChunk* glissFrom = quarter(3, test::kC4);
    CStemChunk* glissTo = quarter(3, test::kG4);
    // Bar 4: a trill, then a two-note tremolo of halves; bar 5: a crescendo; bar 6: an accelerando.
    quarter(4, test::kE4);
    CStemChunk* tremoloFrom = AddChord(4, {test::kC4}, CDurationChunk::kHalf);
    CStemChunk* tremoloTo = AddChord(4, {test::kG4}, CDurationChunk::kHalf);
    for (const int bar : {5, 6}) {
        for (int beat = 0; beat < 4; ++beat)
            quarter(bar, test::kC4);
    }
    for (auto [chord, velocity] : {std::pair{accent, 80}, {sforzando, 80}, {sforzato, 110}}) {
        chord->GetNotes()[0]->SetVelocity(velocity);
        chord->GetVerticalEvent()->ReportChanged();
    }
    // The two-note tremolo is written music too: its halves count as quarters, in both files.
    m_doc.m_recorder.Begin(kEditStep);
    ASSERT_NE(CLongTremoloChunkData::CreateTremoloSpanWithUndo(&m_doc.m_recorder, *tremoloFrom, *tremoloTo), nullptr);
    ASSERT_TRUE(m_doc.m_recorder.End());
    Retime(4);
    test::CTempFolder folder;
    const std::string plain = (folder / "plain.mid").string();
    ASSERT_TRUE(CMidiFileWriter(m_midi).Write(kModeNotated, plain));

    const auto mark = [this](CStemChunk& chord, std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
        CStemArticulations record = chord.GetArticulations();
        for (const auto& [byte, value] : bytes)
            record.bytes[static_cast<std::size_t>(byte)] = value;
        m_doc.m_recorder.Begin(kEditStep);
        EXPECT_TRUE(chord.SetArticulationsWithUndo(&m_doc.m_recorder, record));
        EXPECT_TRUE(m_doc.m_recorder.End());
    };
    mark(*staccato, {{CStemArticulations::kStaccato, 1}, {CStemArticulations::kStaccatoLength, 50}});
    mark(*tenuto, {{CStemArticulations::kTenuto, 1}, {CStemArticulations::kTenutoExtension, 30}});
    mark(*accent, {{CStemArticulations::kAccent, 1}, {CStemArticulations::kAccentStrength, 25}});
    mark(*sforzando, {{CStemArticulations::kSforzato, 2}, {CStemArticulations::kAccentStrength, 0x80 | 25}});
    mark(*sforzato, {{CStemArticulations::kSforzato, 1}});
    mark(*mordent, {{CStemArticulations::kMordent, 1}});
    mark(*turn, {{CStemArticulations::kTurn, 1}});
    mark(*tremolo, {{CStemArticulations::kTremoloStrokes, 3}});
    m_doc.m_recorder.Begin(kEditStep);
    ASSERT_TRUE(held->SetFermataWithUndo(&m_doc.m_recorder, -1));
    ASSERT_TRUE(held->SetParamWithUndo(&m_doc.m_recorder, CDurationChunk::kParamFermataTempo, 50));
    ASSERT_TRUE(m_doc.m_recorder.End());
    Marking(MakeKind("slu-"), 0, 2, 1, 3);
    ASSERT_NE(Arpeggiate(*rolled, 0, 64), nullptr);
    ASSERT_NE(Glissando(*glissFrom->GetNotes()[0], *glissTo->GetNotes()[0]), nullptr);
    Marking(MakeKind("tri-"), 0, 4, 1, 1);
    Marking(MakeKind("dyn-"), CDynamicsChunkData::kCrescendo, 5, 1, 4);
    Marking(MakeKind("acc-"), CAccelerandoChunkData::kAccelerando, 6, 1, 4);
    m_midi.FlushAllPendingUpdates(true);

    const std::string performed = (folder / "performed.mid").string();
    ASSERT_TRUE(CMidiFileWriter(m_midi).Write(kModePerformed, performed));
    const int v = CNoteBaseChunk::kDefaultVelocity;
    std::vector<TNote> expected = {
        // staccato 480 -> 240, tenuto 480 -> 624, accent 80 -> 100, sforzando 80 -> 104 with the top bit set
        {0, 60, v, 240},
        {480, 64, v, 624},
        {960, 67, 100, 480},
        {1440, 72, 104, 480},
        // sforzato 110 -> 127; the mordent 60, 60, 360; the turn five notes of 96
        {1920, 64, 127, 480},
        {2400, 64, v, 60},
        {2460, 65, v, 60},
        {2520, 64, v, 360},
        {2880, 64, v, 96},
        {2976, 62, v, 96},
        {3072, 64, v, 96},
        {3168, 65, v, 96},
        {3264, 64, v, 96},
        // the slur lengthens the first two of its three quarters; the held chord
        {3840, 60, v, 600},
        {4320, 64, v, 600},
        {4800, 67, v, 480},
        {5280, 72, v, 480},
        // the arpeggio 0, 160, 320 late, each note keeping its end; the glissando's end note
        {5760, 60, v, 960},
        {5920, 64, v, 800},
        {6080, 67, v, 640},
        {6720, 60, v, 120},
        {7560, 67, v, 120},
        // the two-note tremolo: notes of 160 every 240
        {8160, 60, v, 160},
        {8400, 67, v, 160},
        {8640, 60, v, 160},
        {8880, 67, v, 160}};
    for (long tick = 3360; tick <= 3360 + 420; tick += 60)
        expected.emplace_back(tick, 67, v, 40);  // three tremolo strokes
    for (int key = 61; key < 67; ++key)
        expected.emplace_back(6840 + 120 * (key - 61), key, v, 120);  // the glissando's run
    for (int k = 0; k < 6; ++k)
        expected.emplace_back(7680 + 80 * k, k % 2 == 0 ? 64 : 65, v, 80);  // the trill at speed 5
    const int ramp[] = {50, 68, 86, 105};
    for (int beat = 0; beat < 4; ++beat) {
        expected.emplace_back(9600 + 480 * beat, 60, ramp[beat], 480);  // the crescendo
        expected.emplace_back(11520 + 480 * beat, 60, v, 480);          // under the accelerando
    }
    std::sort(expected.begin(), expected.end());
    const TLines fromMidicsv = CanonicalMidicsv(performed, false);
    const TLines fromMido = CanonicalMido(performed);
    EXPECT_EQ(ReadNotes(fromMidicsv), expected);
    EXPECT_EQ(ReadNotes(fromMido), expected);

    // The fermata halves the tempo under its chord; the accelerando steps from 120 to 180 beats per minute
    // every tenth of its span and gives back the tempo of before at its end.
    const auto perQuarter = [](std::int32_t bpm) {
        CMidiTempo tempo(0);
        tempo.SetBpm(bpm);
        return static_cast<long>(tempo.GetTempo());
    };
    std::map<long, long> tempos = {{0, 500000}, {5280, 1000000}, {5760, 500000}, {13440, 500000}};
    for (int k = 1; k <= 9; ++k)
        tempos[11520 + 192 * k] = perQuarter(120 + 192 * k * 60 / 1728);
    EXPECT_EQ(perQuarter(120 + 192 * 60 / 1728), perQuarter(126));
    EXPECT_EQ(TemposOf(fromMidicsv), tempos);
    EXPECT_EQ(TemposOf(fromMido), tempos);

    // The notated file holds the events of the score without its marks. Notes that start together may stand
    // in another order: the arpeggio's performed order stays among notes of one written time.
    const std::string notated = (folder / "notated.mid").string();
    ASSERT_TRUE(CMidiFileWriter(m_midi).Write(kModeNotated, notated));
    EXPECT_EQ(FileBytes(notated).size(), FileBytes(plain).size());
    EXPECT_EQ(CanonicalMidicsv(notated, false), CanonicalMidicsv(plain, false));
    EXPECT_EQ(CanonicalMido(notated), CanonicalMido(plain));
}
}  // namespace
}  // namespace corv
