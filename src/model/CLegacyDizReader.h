#pragma once
// Reads DIZ documents older than the record format (versions below 512). Such a file stores the music as it
// lay on the recognised pages: page by page, line by line, every symbol a record with its rectangle in pixels
// of the page image. The reader builds the score objects from that layout, gives each a fresh id from the
// document's counter and fills their load-time reference rows; the score's common load steps then link them
// as they link a current file. Created by CScore for one load; it owns nothing it builds (every object goes to
// the load list).
//
// The reader is bounded: every count is checked against the bytes left before anything is built, every index
// against its table and every link against its map. A file that fails a check is refused as damaged.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/CScoreObject.h"
#include "symbols/CGuitarChordData.h"

namespace corv {

class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CDizReadStream;
class CInstrumentList;
class CLongChunkData;
class CLongChunkEnd;
class CLongPedalChunkData;
class CMeasure;
class CMeasureChunk;
class CNoteChunk;
class CPart;
class CScore;
class CStaff;
class CStemChunk;
class CSystem;
class CTieChunkData;
class CVerticalEventChunk;

class CLegacyDizReader {
public:
    // The stream stands after the file header. `instruments` (may be null) gives the staves their voices.
    CLegacyDizReader(CDizReadStream& in, CScore& score, std::int32_t& idCounter, CInstrumentList* instruments);

    // Reads the document into `list` (every object in creation order) and `partIds` (in part order). False
    // when the file is damaged; the objects built so far are in the list either way.
    bool Read(std::vector<CScoreObject*>& list, std::vector<TObjectId>& partIds);
    // What was read but not built: record kinds this reader leaves out, symbols of a line without a system.
    const std::vector<std::string>& Skipped() const { return m_skipped; }

    // One legacy record: the common header and the body fields any kind uses, 0 unless read (voice -1).
    struct TRecord {
        std::uint32_t kind = 0;
        int count = 0;
        int flags = 0;
        std::int32_t xOffset = 0;
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        int link = 0;
        int type = 0;
        int voice = -1;
        int code = 0, dots = 0, stemFlags = 0;
        std::uint8_t articulation[6] = {};  // bytes A..F
        int numerator = 0, denominator = 0;
        int step = 0, accidental = 0;
        int lyricOffset = 0, textOffset = 0;
        int barlineType = 0, endingInfo = 0, endingCount = 0;
        std::int32_t points[4][2] = {};  // slurs and ties: P0..P3, (x, y) each, scaled
        int arpeggioKind = 0;
        std::int32_t pedalX = 0;  // "ped^": the step's x from the pedal line's left x, scaled
        int pedalStep = 0;
        CGuitarChordData chord;
        int system = -1;  // the line system the record falls in, while a first staff block is numbered
    };

private:
    struct TLineEntry {
        int staffIndex = 0;
        int sizeIndex = 0;
        std::int32_t gap = 0;
    };

    CDizReadStream& m_in;
    CScore& m_score;
    std::int32_t& m_idCounter;
    CInstrumentList* m_instruments;
    std::vector<CScoreObject*>* m_list = nullptr;
    std::vector<std::string> m_skipped;
    int m_version = 0;

    std::vector<std::pair<int, int>> m_staffSizes;  // (a, b); b is a staff space in quarter pixels
    int m_resolution = 1;                           // pixels per inch of the page being read
    CPart* m_part = nullptr;
    std::vector<CStaff*> m_staves;
    CBarlineChunk* m_barline = nullptr;  // the barline that closed the previous line
    std::vector<CSystem*> m_lineSystems;
    std::vector<std::vector<CMeasure*>> m_measureRows;  // per staff: its measures in the line systems
    std::map<const CMeasure*, std::int32_t> m_leftInsets;
    std::int32_t m_lineValues[4] = {};
    CVerticalEventChunk* m_event = nullptr;
    CStemChunk* m_stem = nullptr;
    CMeasure* m_eventMeasure = nullptr;
    std::array<bool, 4> m_eventVoices{};  // the voices of the current event that hold a chunk
    TRecord m_stemRecord;                 // the record the current stem was built from
    CNoteChunk* m_note = nullptr;
    std::vector<std::uint8_t> m_textArea;  // the current staff block's lyrics and texts
    // Per line system: its start and end barline.
    std::vector<CBarlineChunk*> m_startBarlines;
    std::vector<CBarlineChunk*> m_endBarlines;

    // Objects remembered under a record's link number, for the records of the same part that continue them.
    struct TPedalLine {
        CLongPedalChunkData* data = nullptr;
        int steps = 0;
        std::int32_t left = 0;
    };
    std::map<int, CBeamChunkData*> m_beams;
    std::map<int, CTieChunkData*> m_ties;
    // A tuplet's end anchor waits for the last "tup~" of its link; it enters its measure when the part ends.
    struct TTupletEnd {
        CLongChunkEnd* anchor = nullptr;
        CMeasure* measure = nullptr;
        std::int32_t position = 0;
    };
    std::map<int, TTupletEnd> m_tupletEnds;
    std::map<int, CArpeggioChunk*> m_arpeggios;
    std::map<int, TPedalLine> m_pedalLines;

    TObjectId NextId() { return static_cast<TObjectId>(++m_idCounter); }
    template <class T>
    T* Make(T* object) {
        m_list->push_back(object);
        return object;
    }

    std::int32_t Scaled(std::int32_t pixels) const;
    bool Skip(int bytes);
    // A DIZ string read into a field of `size` bytes; only the first size - 1 bytes are kept.
    std::string ReadText(int size);
    bool ReadTextStyles();
    bool ReadStaffSizes();
    bool SkipOldBlock();
    bool ReadPart(std::vector<TObjectId>& partIds);
    bool ReadPage(int pageIndex);
    bool ReadLine();
    // The records of one staff block (up to and with "send", then the trailing records) and its text area.
    bool ReadStaffBlock(std::vector<TRecord>& records, std::vector<std::uint8_t>& textArea);
    bool ReadRecord(TRecord& record);
    void ReadBody(TRecord& record);
    void BuildLineSystems(std::vector<TRecord>& records);
    void BuildSymbols(const std::vector<TRecord>& records, int staffIndex, std::int32_t space);
    void BuildSymbol(const TRecord& record, int staffIndex, std::int32_t space);
    void BuildStem(const TRecord& record, int staffIndex, std::int32_t space);
    // Symbols of a measure's chunk list (dynamics, tempo, texts, guitar chords, ...), placed at x.
    void BuildMeasureSymbol(const TRecord& record, CMeasure& measure, std::int32_t position, std::int32_t space);
    void BuildJump(const TRecord& record, CMeasure& measure, std::int32_t position, int staffIndex);
    // Spanning markings with two anchors (hairpins, crescendo and tempo words, octave lines, trills, slurs).
    void BuildSpan(const TRecord& record, int staffIndex, std::int32_t space);
    void BuildTie(const TRecord& record, int staffIndex);
    void BuildBeam(const TRecord& record, int staffIndex, std::int32_t space);
    void BuildTuplet(const TRecord& record, int staffIndex, std::int32_t space);
    void BuildArpeggio(const TRecord& record, std::int32_t space);
    void BuildPedalLine(const TRecord& record, int staffIndex, std::int32_t space);
    void BuildLyrics(int offset);
    // The tuplets' end anchors enter the measures they were moved to last.
    void PlaceTupletEnds();
    // The chunk enters the measure at the position, owned by it.
    void Enter(CMeasureChunk& chunk, CMeasure& measure, std::int32_t position, bool hidden);
    // The x a record's symbol stands at, by its kind.
    static std::int32_t SymbolX(const TRecord& record);
    // A data object on the staff: the staff's list records it, and it records the staff.
    void PutOnStaff(CLongChunkData& data, int staffIndex);
    // An anchor (or pedal step) of `kind` at x in its measure, owned by the measure; null off the line.
    CLongChunkEnd* MakeAnchor(std::uint32_t kind, std::int32_t x, int staffIndex);
    // An anchor of `kind` at a position of a measure.
    CLongChunkEnd* MakeAnchorAt(std::uint32_t kind, CMeasure& measure, std::int32_t position);
    // Slurs of files before version 266 store only their two ends: the control points are computed.
    static void ComputeOldCurve(TRecord& record, bool tie);
    CSystem* LineSystemOf(const CMeasure* measure, int staffIndex) const;

    // The line system that holds x and x inside it; false when the line has no system.
    bool Place(std::int32_t x, int staffIndex, CMeasure*& measure, std::int32_t& position,
               std::int32_t& xInSystem) const;
};

}  // namespace corv
