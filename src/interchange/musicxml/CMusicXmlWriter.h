#pragma once
// Writes one score part (CPart) of a score as a MusicXML partwise file, through its own text emitter. The staves
// of the part are grouped into MusicXML parts ("P1", "P2", ...) by their brace flags; a score of several parts
// becomes several files, one writer each. The writer only reads the score.
//
// Defined in CMusicXmlWriter.cpp: the document, the part list and the instruments; CMusicXmlWriterMeasures.cpp:
// measures, print layout, barlines and attributes; CMusicXmlWriterNotes.cpp: notes, rests, lyrics and
// notations; CMusicXmlWriterDirections.cpp: directions.

#include "interchange/musicxml/CNumberLevels.h"
#include "interchange/musicxml/CXmlTextWriter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corv {

class CBarlineChunk;
class CClefChunk;
class CDurationChunk;
class CKeySignatureChunk;
class CLongChunkData;
class CMeasure;
class CMeasureChunk;
class CNoteBaseChunk;
class CNoteChunk;
class CPageTemplate;
class CPart;
class CProgressTask;
class CRestChunk;
class CScore;
class CStaff;
class CStemChunk;
class CSystem;
class CTabulatureNoteChunk;
class CTabulatureStemChunk;
class CTextChunk;
class CTimeSignatureChunk;
class CVerticalEventChunk;
struct TPageMargins;

// One MusicXML part: staves of one brace group (or one staff), in the order of the part's staves.
struct TXmlExportPart {
    std::vector<CStaff*> staves;
    std::string id;           // "P1", "P2", ...
    std::vector<int> voices;  // voice slots in use on the first staff
    // The score-instrument id each staff and voice plays under: staves and voices sharing one instrument name
    // the id written for its first user.
    std::map<std::pair<int, int>, std::string> instrumentIds;

    void CollectVoices();
};

struct TEncodingDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

class CMusicXmlWriter {
public:
    using TClock = std::function<TEncodingDate()>;
    static constexpr const char* kPublicId = "-//Recordare//DTD MusicXML 1.1 Partwise//EN";
    static constexpr const char* kSystemId = "http://www.musicxml.org/dtds/partwise.dtd";
    // A layout length in page units per tenth: the file's scaling is 6 mm per 40 tenths.
    static constexpr std::int32_t kPageUnitsPerTenth = 54;
    // The largest divisions value the writer accepts: every duration, dotted breves and whole bars of up to 255
    // beats included, stays a 32-bit number.
    static constexpr std::int64_t kMaxDivisions = 0x7FFFFFFF / 2048;

    CMusicXmlWriter(const CScore& score, std::string outputPath);
    CMusicXmlWriter(const CMusicXmlWriter&) = delete;
    CMusicXmlWriter& operator=(const CMusicXmlWriter&) = delete;

    // The source of the encoding date; the local date of the moment by default.
    void SetClock(TClock clock) { m_clock = std::move(clock); }

    // Writes the file of the part at `partIndex`: true when it was written in full, or when the part has no
    // staff to export and was left out (GetNotice then says so). False when the file could not be written or
    // the part's note values need more divisions than a file can hold.
    bool Write(CProgressTask* progress, int partIndex);
    // Why the part was left out or refused; empty when it was written.
    const std::string& GetNotice() const { return m_notice; }
    // The file of part `partIndex` of `partCount`: the path itself for one part, else "_partN" before the
    // extension.
    static std::string PartFileName(const std::string& path, int partIndex, int partCount);
    // The bytes of the last Write, for tests.
    const std::string& GetText() const { return m_xml.GetText(); }
    int GetDivisions() const { return m_divisions; }

private:
    // Document and part list (CMusicXmlWriter.cpp).
    void WriteHeader();
    void WriteDefaults(const CPart& part);
    // Page height and width, then one "page-margins" (without a type when `marginsType` is null); the bottom
    // margin halved when asked.
    void WritePageSize(const CPageTemplate& page);
    void WritePageMargins(const TPageMargins& margins, const char* marginsType, bool halfBottom);
    void BuildExportParts(const CPart& part);
    void WritePartList();
    void WriteInstruments(TXmlExportPart& exportPart);
    void WritePercussionInstruments(TXmlExportPart& exportPart);
    void WritePart(TXmlExportPart& exportPart);

    // Measures, barlines and attributes (CMusicXmlWriterMeasures.cpp).
    void WriteMeasure(const TXmlExportPart& exportPart, int index);
    void WritePrint(const TXmlExportPart& exportPart, const CSystem& system);
    void WriteMove(std::int64_t delta);
    void WriteChunk(const TXmlExportPart& exportPart, CMeasureChunk& chunk, const CMeasure& measure, int index,
                    int staffIndex);
    void WriteBarline(const CBarlineChunk* barline, bool left);
    void WriteJumpTexts(const CBarlineChunk& barline);
    void WriteSigns(const CBarlineChunk& barline);
    void WriteFirstAttributes(const TXmlExportPart& exportPart);
    void WriteMeasureAttributes(const TXmlExportPart& exportPart, int index);
    void WriteKeys(const TXmlExportPart& exportPart, int index);
    void WriteKey(const CMeasure& measure, bool numbered);
    void WriteTimes(const TXmlExportPart& exportPart, int index);
    void WriteTime(const CTimeSignatureChunk* time, const CMeasure& measure, bool numbered);
    void WriteClef(const CClefChunk* clef, int number);
    void WriteClefChange(const TXmlExportPart& exportPart, const CClefChunk& clef, int staffIndex);
    void WriteStaffDetails(const CMeasure& measure, int staffIndex);
    void WriteTranspose(CStaff& staff);
    void WriteMeasureStyle(const CMeasure& measure, int staffIndex, bool start);
    void WriteMeasureRepeatStops(const TXmlExportPart& exportPart, int index);

    // Notes, lyrics and notations (CMusicXmlWriterNotes.cpp).
    void WriteVerticalEvent(const TXmlExportPart& exportPart, const CVerticalEventChunk& event, int staffIndex);
    // Opens "note" with the grace and chord marks a head of the chord carries.
    void OpenNote(const CDurationChunk& chord, bool firstHead);
    // Closes a head's "note": its staff when the chord has one (staffArg >= 0), the chord's beams, the head's
    // notations and, on the first head of the first voice, the lyrics.
    void CloseNote(const CDurationChunk& chord, const CNoteBaseChunk* head, bool firstHead, int staffArg,
                   int staffOffset, bool firstVoice);
    void WriteChord(const TXmlExportPart& exportPart, const CStemChunk& chord, int staffArg, bool firstVoice);
    void WriteTabChord(const CTabulatureStemChunk& chord, int staffArg, bool firstVoice);
    void WriteRest(const CRestChunk& rest, int staffArg, bool firstVoice);
    void WriteNoteTail(const CDurationChunk& chunk, const CNoteChunk* head, int accidental, int staffNumber, bool grace,
                       const std::string& instrumentId);
    void WriteBeams(const CDurationChunk& chord);
    void WriteLyrics(const CVerticalEventChunk& event);
    void WriteNotations(const CNoteBaseChunk* head, const CDurationChunk& chunk, bool firstHead);
    // The first and last chord of every slur of the part's staves, found from the slur's anchors.
    void FindSlurEnds(const TXmlExportPart& exportPart);
    void WriteTied(const CLongChunkData& tie, bool start);
    void WriteSlur(const CLongChunkData& slur, const CDurationChunk& chord);
    void WriteTuplet(const CLongChunkData& tuplet, const CDurationChunk& chunk);
    void WriteGlissando(const CLongChunkData& glissando, bool start);
    void WriteOrnaments(const CStemChunk& chord);
    void WriteTrill(const CLongChunkData& trill, const CStemChunk& chord);
    void WriteAccidentalMark(int accidental, const char* placement);
    void WriteTechnical(const CStemChunk* chord, const CTabulatureNoteChunk* tabHead);
    void WriteArticulations(const CStemChunk& chord);
    std::int64_t Duration(const CDurationChunk& chunk) const;

    // Directions (CMusicXmlWriterDirections.cpp). OpenDirection opens a <direction> placed on the side and the
    // <direction-type> in it; CloseDirection closes both.
    void OpenDirection(int side);
    void CloseDirection(int staffIndex);
    void WriteDynamics(const CMeasureChunk& chunk, int staffIndex);
    void WriteRehearsal(const CMeasureChunk& chunk, int staffIndex);
    void WritePedal(const CMeasureChunk& chunk, int staffIndex);
    void WriteTempoWords(const CMeasureChunk& chunk, int staffIndex);
    void WriteExpression(const CMeasureChunk& chunk, int staffIndex);
    void WriteMetronome(const CMeasureChunk& chunk, int staffIndex);
    void WriteTextDirection(const CTextChunk& text, const CMeasure& measure, int staffIndex);
    void WriteWedgeStart(const CLongChunkData& data, int staffIndex);
    void WriteWedgeStop(const CLongChunkData& data, int staffIndex);
    void WriteOctaveShiftStart(const CLongChunkData& data, int staffIndex);
    void WriteOctaveShiftStop(const CLongChunkData& data, int staffIndex);
    // A wedge or octave shift starting or stopping, numbered from `levels`; nothing without a free number (or,
    // at a stop, without the number its start took).
    void WriteSpanDirection(CNumberLevels& levels, const CLongChunkData& data, bool start, const char* element,
                            const char* type, int staffIndex);

    const CScore& m_score;
    std::string m_outputPath;
    TClock m_clock;
    std::string m_notice;
    CXmlTextWriter m_xml;
    const CPart* m_part = nullptr;
    int m_divisions = 10;
    std::vector<TXmlExportPart> m_exportParts;
    const TXmlExportPart* m_current = nullptr;
    std::map<int, bool> m_lyricLines;  // line -> the last syllable ended with a hyphen
    std::map<const CLongChunkData*, int> m_beamStaves;
    struct TSlurEnds {
        const CDurationChunk* first = nullptr;
        const CDurationChunk* last = nullptr;
    };
    std::map<const CLongChunkData*, TSlurEnds> m_slurEnds;
    std::map<const CDurationChunk*, std::vector<const CLongChunkData*>> m_slursOfChord;
    CNumberLevels m_tuplets;
    CNumberLevels m_slurs;
    CNumberLevels m_ties;
    CNumberLevels m_glissandi;
    CNumberLevels m_wavyLines;
    CNumberLevels m_octaveShifts;
    CNumberLevels m_wedges;

    // The time cursor of the measure being written, in divisions.
    std::int64_t m_position = 0;
    std::int64_t m_length = 0;
    std::int64_t m_voiceEnds[4] = {0, 0, 0, 0};
};

}  // namespace corv
