#pragma once
// Reads a partwise MusicXML file into one new part (CPart) of a score: every MusicXML part becomes one or more
// staves of that part, and the k-th measure of every MusicXML part lands in the k-th system. One reader serves
// one import; nothing outlives it but what it added to the score. Elements it does not know are passed over.
//
// Before anything is added the tree is checked against the limits of MusicXmlLimits.h, so a file that asks
// for more than the model can hold is refused whole, with a message naming the limit.
//
// Defined in CMusicXmlReader.cpp: the import, the part list, parts, staves, systems, instruments and the
// finishing pass; CMusicXmlReaderNotes.cpp: notes, rests, backup and forward with their beams, ties, slurs,
// tuplets and dynamics; CMusicXmlReaderAttributes.cpp: attributes, directions, barlines and print.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corv {

class CAnchoredSpanData;
class CBeamChunkData;
class CCVXmlDocument;
class CCVXmlElement;
class CDurationChunk;
class CMeasure;
class CNoteChunk;
class COperationRecorder;
class CPart;
class CProgressTask;
class CScore;
class CSlurChunkData;
class CStaff;
class CStemChunk;
class CSystem;
class CTupletChunkData;
class CVerticalEventChunk;

struct TXmlInstrumentInfo {
    std::string name;
    int channel = 0;   // 0..15
    int program = 0;   // 0..127
    int volume = 100;  // 0..127
    int pan = 64;      // 0..127
};

struct TXmlStaffInfo {
    CStaff* staff = nullptr;
    std::array<bool, 4> voiceHasInstrument{};
};

// One "score-part" of the part list.
struct TXmlPartInfo {
    std::string id;
    std::string name;
    std::map<std::string, int> unpitchedKeys;  // instrument id -> "midi-unpitched"
    std::map<std::string, TXmlInstrumentInfo> instruments;
    std::vector<TXmlStaffInfo> staves;  // index = MusicXML staff number - 1
};

class CMusicXmlReader {
public:
    // Divisions, time and the position scale before a file sets them.
    static constexpr int kDefaultDivisions = 4;
    static constexpr std::int32_t kDefaultScale = 8;
    static constexpr std::int32_t kMeasureSpan = 0x8000;  // positions run 0..0x8000 across a measure

    CMusicXmlReader(CScore& score, CProgressTask* progress);
    CMusicXmlReader(const CMusicXmlReader&) = delete;
    CMusicXmlReader& operator=(const CMusicXmlReader&) = delete;
    ~CMusicXmlReader();

    // Reads the file (or the bytes) into a new part of the score. False, with nothing added to the score,
    // when the file cannot be parsed, is no partwise score or passes a limit; GetError then says why.
    bool Import(COperationRecorder* recorder, const std::string& path);
    bool Import(COperationRecorder* recorder, const std::uint8_t* data, std::size_t size);
    const std::string& GetError() const { return m_error; }

    // What the part list gave, for callers and tests.
    const std::vector<TXmlPartInfo>& GetPartInfos() const { return m_parts; }
    CPart* GetTargetPart() const { return m_target; }

private:
    struct TXmlNotations;
    struct TNoteRead;
    struct TSlurSlot {
        CMeasure* measure = nullptr;
        std::int32_t position = 0;
        int voice = 0;
        int placement = 0;  // 0 unspecified, 1 above, 2 below
    };
    struct TWedgeSlot {
        int kind = 0;  // 0 none, 1 crescendo, 2 diminuendo
        CMeasure* measure = nullptr;
        std::int32_t position = 0;
    };
    struct TOpenBeam {
        CStaff* staff = nullptr;
        std::vector<CDurationChunk*> stems;
    };
    struct TOpenTuplet {
        int actual = 1;
        int normal = 1;
        CMeasure* measure = nullptr;
        std::vector<CVerticalEventChunk*> events;
    };
    // A head whose written pitch (step, alter, octave) the model must sound.
    struct TWrittenPitch {
        CNoteChunk* head = nullptr;
        int key = 0;
        int alter = 0;
    };

    bool ImportTree(COperationRecorder* recorder, CCVXmlDocument& tree);

    // Parts, staves, systems (CMusicXmlReader.cpp).
    void CreateTargetPart();
    bool ReadScorePartwise(const CCVXmlElement& root);
    bool ReadPartList(const CCVXmlElement& element);
    bool ReadScorePart(const CCVXmlElement& element);
    bool ReadScoreInstrument(const CCVXmlElement& element, TXmlPartInfo& info);
    bool ReadMidiInstrument(const CCVXmlElement& element, TXmlPartInfo& info);
    bool ReadPart(const CCVXmlElement& element);
    bool ReadMeasure(const CCVXmlElement& element, int measureIndex);
    void EnsureStaffRecord(TXmlPartInfo& info, int index);
    TXmlStaffInfo& GetStaffRecord(TXmlPartInfo& info, int index);
    CSystem* GetOrCreateSystem(int index);
    void ApplyStaffLines(int measureIndex);
    void AssignVoiceInstrument(CStaff& staff, int slot, const TXmlInstrumentInfo& info);
    void FinishImport();
    // Gives a new spanning mark its two anchors and builds its pieces.
    void AnchorSpan(CAnchoredSpanData& data, CMeasure& startMeasure, std::int32_t start, CMeasure& endMeasure,
                    std::int32_t end);
    TXmlPartInfo& CurrentPart() { return m_parts[static_cast<std::size_t>(m_partIndex)]; }
    CMeasure* MeasureOf(int staffIndex, int measureIndex);
    // Position units per division, from the divisions and the time signature.
    void RecomputeScale();
    // The place of time t (divisions) in a measure, (t + 1) x S - back, kept within 0..0x8000.
    std::int32_t PositionAt(std::int64_t t, std::int32_t back) const;

    // Notes (CMusicXmlReaderNotes.cpp).
    bool ReadNote(const CCVXmlElement& element, int measureIndex, std::int64_t& t);
    bool ReadBackup(const CCVXmlElement& element, std::int64_t& t);
    bool ReadForward(const CCVXmlElement& element, int measureIndex, std::int64_t& t);
    void ReadNotations(const CCVXmlElement& element, TXmlNotations& notations);
    void ReadBeam(const CCVXmlElement& element, int voiceKey, CStaff& staff, TOpenBeam*& beam, int& hook);
    CVerticalEventChunk* EventAt(CMeasure& measure, std::int32_t position, bool grace);
    void ApplyArticulations(const TXmlNotations& notations, CStemChunk& chord);
    void CompleteTie(CNoteChunk& end);
    void ApplySlurs(const TXmlNotations& notations, CDurationChunk& chord);
    void ApplyTuplet(const TXmlNotations& notations, CMeasure& measure, CVerticalEventChunk& event);
    void SoundAsWritten(CMeasure& measure);
    void CloseBeams();
    void CloseTuplet(TOpenTuplet& tuplet);

    // Attributes, directions, barlines, print (CMusicXmlReaderAttributes.cpp).
    bool ReadAttributes(const CCVXmlElement& element, int measureIndex, std::int64_t t);
    bool ReadKey(const CCVXmlElement& element, int measureIndex);
    bool ReadTime(const CCVXmlElement& element, int measureIndex);
    bool ReadStaves(const CCVXmlElement& element, int measureIndex);
    bool ReadClef(const CCVXmlElement& element, int measureIndex, std::int64_t t);
    bool ReadStaffDetails(const CCVXmlElement& element);
    bool ReadTranspose(const CCVXmlElement& element);
    bool ReadDirection(const CCVXmlElement& element, int measureIndex, std::int64_t t);
    bool ReadWedge(const CCVXmlElement& element, int measureIndex, std::int64_t t, int staff, int voice);
    bool ReadPedal(const CCVXmlElement& element, int measureIndex, std::int64_t t, int staff);
    void ReadDynamicMarks(const CCVXmlElement& dynamics, CMeasure& measure, std::int32_t position);
    bool ReadBarline(const CCVXmlElement& element, int measureIndex);
    bool ReadPrint(const CCVXmlElement& element, CSystem& system);

    CScore& m_score;
    CProgressTask* m_progress;
    COperationRecorder* m_recorder = nullptr;
    CPart* m_target = nullptr;
    bool m_firstStaff = true;
    std::string m_error;

    std::vector<TXmlPartInfo> m_parts;
    int m_partIndex = 0;
    int m_divisions = kDefaultDivisions;
    int m_beats = 0;
    int m_beatType = 0;
    std::int32_t m_scale = kDefaultScale;
    std::int64_t m_measureLength = kMeasureSpan / kDefaultScale;  // divisions, of the last time read
    bool m_print = true;
    int m_staffLines = 5;
    int m_graceCount = 0;
    CDurationChunk* m_currentChord = nullptr;
    std::int64_t m_chordOnset = 0;     // divisions: the onset of the last note without the chord mark
    std::map<int, TOpenBeam> m_beams;  // voice key -> open beam, for the whole part
    std::vector<TOpenBeam> m_closedBeams;
    std::map<int, TOpenTuplet> m_tuplets;  // tuplet number -> open tuplet, for one measure
    std::vector<CNoteChunk*> m_pendingTies;
    std::array<TSlurSlot, 6> m_slurs{};
    std::array<TWedgeSlot, 6> m_wedges{};
    std::vector<CSlurChunkData*> m_createdSlurs;
    std::vector<TWrittenPitch> m_written;  // heads of the measure being read
};

}  // namespace corv
