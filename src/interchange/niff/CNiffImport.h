#pragma once
// Reads a NIFF file into one new part of a score. The file's pages, systems and staves give the part's lines
// and staves (a staff's number in the part is its id, or its place in the system when it has none); the
// barlines of each line's first staff cut the line into bars; then, staff by staff, the signatures, the chords
// and rests with their heads, dots, accidentals, beams, articulations, ornaments and tuplets, then the dynamics,
// hairpins, tempo marks, pedals, octave lines and the other marks, and the slurs, trills and ties are made. Note
// values come from the head shapes with their flags or beams, and the order of events from the time slices: the
// file's durations are not used. Texts, lyrics, chord symbols, figured bass, arpeggios and glissandi are not
// read back.
//
// A file the reader refuses, or one whose counts are out of range, adds nothing to the score.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interchange/niff/CNiffRead.h"
#include "layout/CPageTemplate.h"

namespace corv {

class CDurationChunk;
class CNiffPartBuilder;
class CNoteChunk;
class COperationRecorder;
class CPart;
class CScore;

// A tie waiting for the whole file: the note it starts at.
struct CTieBegs {
    struct tie_beg {
        CNoteChunk* note = nullptr;
        int direction = 0;  // -1 above, 1 below, 0 as the notes want
        bool hidden = false;
    };
};

// A slur of one staff while its ends are met.
struct CSlurData {
    struct data {
        CDurationChunk* start = nullptr;
        CDurationChunk* end = nullptr;
        int direction = -1;
        bool hidden = false;
    };
};

// A tuplet of one staff while its chords are met: the file counts its nodes, each chord of it carrying a "tupl"
// chunk with the tuplet's id.
struct CTuplData {
    struct data {
        std::int16_t id = -1;
        std::uint8_t nodes = 0;    // how many chords the file says it has
        std::uint8_t started = 0;  // how many after the first have been met
        std::uint8_t first = 0;    // the actual count (3 of a triplet)
        std::uint8_t second = 0;   // the normal count (2 of a triplet)
        std::int32_t placement = 0;
        bool hidden = false;
    };
};

// A trill line of one staff, in page units from the start of the line; an open one waits for its end.
struct CTrilData {
    struct data {
        std::int32_t startX = -1;
        std::int32_t startY = 0;
        std::int32_t endX = -1;
        std::int32_t endY = 0;
        std::uint8_t accidental = 0;
        std::int16_t id = -1;
        bool hidden = false;
    };
};

class CNiffImport {
public:
    // The message of counts past what a part can take.
    static constexpr int kBadCountsMessage = 57368;
    static constexpr int kMaxSystemsPerPage = 100;
    static constexpr int kMaxStavesPerSystem = 100;

    // The tempo word (1 to 9) of a text, ignoring case and blanks around it; 0 for another text.
    static int TempoWordOf(const std::string& text);
    // The kind of tempo change (9 ritardando, 3 accelerando, 4 decelerando) of a text; 0 for another.
    static int TempoChangeOf(const std::string& text);
    // The note value and dots of a metronome beat num/den at the given speed; false when there is none (a
    // speed outside 30 to 200 counts as none).
    static bool TempoMarkOf(int numerator, int denominator, int beatsPerMinute, int& value, int& dots);

    explicit CNiffImport(CScore& score);
    virtual ~CNiffImport();
    CNiffImport(const CNiffImport&) = delete;
    CNiffImport& operator=(const CNiffImport&) = delete;

    // 1 when a part was built (also when the conversion stopped early: what was converted stays), 0 when the
    // file added nothing; Error() then says why.
    int Import(const std::string& path, COperationRecorder& recorder);
    // The same from the bytes of a file; `path` names it in messages.
    int Import(const std::vector<std::uint8_t>& bytes, const std::string& path, COperationRecorder& recorder);
    const TNiffReadError& Error() const { return m_error; }
    // The part made by the last import, none before.
    CPart* GetPart() const { return m_part; }

private:
    struct TStaffPass;

    int ImportLoaded(COperationRecorder& recorder);
    bool CheckCounts();
    void ImportPartsAndInfo();
    void ImportFonts();
    bool ConvertAll();
    // First pass: the page's format, appended to the part's; the line of a system with its indents on the page;
    // a staff's measure in its line with the room above and below it.
    const CPageTemplate& ImportPageTemplate(const TNiffPage& page);
    TPageMargins ComputePageMargins(const TNiffPage& page, std::int32_t width) const;
    bool ImportSystem(const TNiffPage& page, const TNiffSystem& system, const CPageTemplate& format);
    void ImportStaff(const TNiffPage& page, int systemOnPage, int staffInSystem);
    // Second pass over a line: its barlines, then its staves' contents. False when the file lacks what places
    // the barlines (the conversion stops there).
    bool ConvertSystem(const TNiffSystem& system);
    bool ConvertBarlines(const TNiffStaff& staff, const TNiffSystem& system);
    // Moves each barline (its position in `positions`) between the notes before the bar start that follows it
    // (`pairedStarts`: that start's number in the staff, from 1) and that bar start.
    void RefineBarlinePositions(const TNiffSystem& system, const std::vector<std::size_t>& pairedStarts,
                                std::vector<std::int64_t>& positions) const;
    void ConvertSignatures(const TNiffStaff& staff);
    bool ConvertVoices(const TNiffStaff& staff, bool gracePass);
    void ConvertSymbols(const TNiffStaff& staff);
    void CreateSlurs();
    void CreateTrills();
    void CreateTies();
    std::int32_t ToPage(std::int64_t v) const;
    bool HasTag(std::int64_t chunk, std::uint8_t id) const;
    bool Placement(std::int64_t chunk, std::int16_t& x, std::int16_t& y) const;

    CScore& m_score;
    CNiffRead m_reader;
    std::unique_ptr<CNiffPartBuilder> m_builder;
    std::string m_path;
    TNiffReadError m_error;
    CPart* m_part = nullptr;
    // Page units per file unit.
    std::int32_t m_scale = 30;
    std::vector<CTieBegs::tie_beg> m_ties;
    std::map<std::int16_t, CSlurData::data> m_slurs;
    std::vector<CTrilData::data> m_trills;
};

}  // namespace corv
