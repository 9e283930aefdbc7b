#pragma once
// The score the playback tests hear: two parts of one treble staff each over two 4/4 bars at the default tempo,
//   |: A4 (half, staccato)  B4 (half, tied over the repeat barline) :|  B4 (half)  C5 (half)
// in both parts, so that the performance is A B A B C; B is still sounding at the repeat's jump, and the second
// time round it goes on into the last bar.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "midi/MidiTestModel.h"
#include "support/CTestEditDocument.h"

namespace corv {
class CMeasure;
class CNoteChunk;
class CStaff;
}  // namespace corv

namespace corv::test {

// Adds a chord of the note value holding heads of the pitch words after the bar's last event, and the bar times
// its events. The staff's pitches follow from its clefs once the caller propagates them (CStaff::PropagateClefs),
// as the editor does after an edit. Answers the chord's first head.
CNoteChunk& AddChord(CTestEditDocument& doc, CStaff& staff, int bar, const std::vector<std::int32_t>& pitches,
                     int code);
// A treble clef at the start of the staff.
void AddTrebleClef(CTestEditDocument& doc, CStaff& staff);

// The MIDI side of a test score's document: the instruments are the score's, as in the program's documents.
class CScoreMidiDocument : public CMidiTestDocument {
public:
    explicit CScoreMidiDocument(CTestEditDocument& score) : CMidiTestDocument(&score.m_counter), m_score(score) {}
    CInstrumentList* GetInstrumentList() override { return m_score.GetInstrumentList(); }

private:
    CTestEditDocument& m_score;
};

class CRepeatScore {
public:
    static constexpr int kParts = 2;
    // The keys of the performance, in order.
    static std::vector<int> PlayedKeys() { return {69, 71, 69, 71, 72}; }

    CRepeatScore();
    CScore& Score() { return m_doc.m_score; }
    CTestEditDocument& Document() { return m_doc; }
    CMeasure& Bar(int part, int bar);
    // The score as a DIZ file.
    bool Save(const std::filesystem::path& path);

private:
    CTestEditDocument m_doc;
};

}  // namespace corv::test
