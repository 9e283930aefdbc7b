#pragma once
// The NIFF export: one file of version 6b per part of a score. For each part the whole file is built as a
// chunk tree in memory (setup section from the instrument templates, text styles and titles; data section page
// by page, system line by system line and staff by staff, from the score laid out through the score painter),
// then written to a temporary file beside the target and renamed over it, so a failed export leaves what was
// there before and no partial file.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interchange/niff/CNiffExportCollector.h"
#include "interchange/niff/CNiffStaffState.h"
#include "interchange/niff/NiffTree.h"

namespace corv {

class CBarlineChunk;
class CClefChunk;
class CDurationChunk;
class CKeySignatureChunk;
class CNoteChunk;
class CScore;
class CStemChunk;
class CTimeSignatureChunk;
class CVerticalEventChunk;
class CScoreObject;

class CDIZ_FIN {
public:
    // Results of an export.
    static constexpr int kWritten = 0;
    static constexpr int kNotBuilt = 1;
    static constexpr int kFileError = 2;
    // The texts of the INFO list.
    static constexpr const char* kCopyrightText = "Converted to NIFF by Corvanelle Studio";
    static constexpr const char* kEngineerText = "Corvanelle Studio";
    static constexpr const char* kSoftwareText = "TARQUEL's CORVANELLE";
    // Lyric items past this many verses are left out.
    static constexpr int kVerses = 8;

    explicit CDIZ_FIN(CScore& score);
    ~CDIZ_FIN();
    CDIZ_FIN(const CDIZ_FIN&) = delete;
    CDIZ_FIN& operator=(const CDIZ_FIN&) = delete;

    // Every part to its file: the path itself for one part, else MakePartFileName for each, stopping at the
    // first failure. The first failing result, else 0.
    int ExportParts(const std::string& path);
    int ExportPart(int part, const std::string& path, int index);
    static std::string MakePartFileName(const std::string& path, int i);
    // The text of a tempo word of the kind ("" for kind 0, 10 and any kind without a word) and of a tempo-change
    // text ("accel.", "decel.", "rit."; "" for any other kind).
    static const char* TempoWordText(std::int32_t kind);
    static const char* TempoChangeText(std::int32_t kind);

    // What went wrong in the last failed export, for the user: the part and the reason.
    const std::string& GetError() const { return m_error; }
    // The bytes of the last file built (kept for tests even when writing failed).
    const std::vector<std::uint8_t>& LastBytes() const { return m_lastBytes; }

private:
    int WriteFile(const std::string& path, const char* version, int index);
    bool WriteSetupSection(const char* version);
    bool WriteDataSection(int index);
    bool WritePartData(int index);
    bool WritePage();
    bool WriteSystem();
    bool WriteStaff(int entry);
    bool WriteStaffContents();
    void ResetConverter();

    // Staff contents, one writer per record kind.
    bool WriteBarline(int record, bool lineStart);
    bool WriteVerticalEvent(int record);
    bool WriteStem(int record);
    bool WriteNotehead(int record);
    bool WriteRest(int record);
    bool WriteClef(int record);
    bool WriteKeySignature(int record);
    bool WriteTimeSignature(int record);
    // Dynamics, pedal marks, fingerings, tempo words and marks, text blocks, breath marks and jumps.
    bool WriteSymbol(int record);
    bool AddInvisible(chunk* target, const CScoreObject& object);
    // Hairpins, octave lines and crescendo texts, at their start and end anchors.
    bool WriteSpan(int record);
    // Slurs: starts wait for the next stem, ends hang on the current stem.
    bool WriteSlurStart(int record);
    bool WriteSlurEnd(int record);
    // Trills: a start or end waits for the next stem when that stem stands nearer to it than the current one.
    bool WriteTrillRecord(int record);
    bool WriteTrillStart(int record);
    bool WriteTrillEnd(int record);
    bool WriteLyrics(const CVerticalEventChunk& event);
    // Tempo-change texts: written at once, or after the next event's slice when that event stands nearer.
    bool WriteTempoChangeRecord(int record);
    bool WriteTempoChange(int kind, const TNiffRect& box, bool hidden);
    // The glissando and arpeggio nodes of a notehead, anchored on the last chunk written for the head.
    bool WriteGlissandi(const CNoteChunk& note, std::uint32_t anchor);
    bool WriteArpeggio(const CNoteChunk& note, std::uint32_t anchor);
    bool WriteTies(const CNoteChunk& note);
    bool WriteBeam(const CDurationChunk& stem);
    // Articulations, ornaments and the tremolo of a chord, after its stem chunk.
    bool WriteArticulations(const CDurationChunk& stem);
    bool WriteMark(std::uint32_t id, std::int16_t shape, int vertical);
    bool WriteTuplets(const CDurationChunk& stem);
    bool WriteTimeSlice(std::uint8_t type, TNiffRational time, std::int32_t x);
    bool AddPlacement(chunk* target, std::int64_t x, std::int64_t y);
    bool AddShortTag(chunk* target, std::uint8_t id, std::int64_t value);
    std::int16_t NewId();
    CNiffStaffState& State();

    CScore& m_score;
    std::unique_ptr<finscore> m_root;
    chk_StringTbl* m_strings = nullptr;
    CNiffExportCollector m_collector;
    std::string m_error;
    std::vector<std::uint8_t> m_lastBytes;

    // Per part: one staff state per staff number, growing with the part; the ID counter and the maps that link
    // the nodes of multi-node symbols; the continuation flags of the lyric verses.
    std::vector<CNiffStaffState> m_staffStates;
    int m_currentStaffNumber = 0;
    std::int16_t m_idCounter = -1;
    std::map<std::uint16_t, std::int16_t> m_beamIds;
    std::map<std::uint16_t, std::int16_t> m_tieIds;
    std::map<std::uint16_t, std::int16_t> m_tupletIds;
    std::map<std::uint16_t, std::int16_t> m_hairpinIds;
    std::map<std::uint16_t, std::int16_t> m_slurIds;
    std::map<std::uint16_t, std::int16_t> m_trillIds;
    std::vector<int> m_trillQueue;  // records of the current staff walk
    int m_currentStemRecord = -1;
    // Slur starts waiting for their stem: the record's points (absolute units) and the slur.
    struct TQueuedSlur {
        const CScoreObject* slur = nullptr;
        bool hidden = false;
        TNiffPoint points[4];
    };
    std::vector<TQueuedSlur> m_slurQueue;
    std::int64_t m_stemAnchorX = 0;
    std::int64_t m_stemAnchorY = 0;
    std::map<std::uint16_t, std::int16_t> m_octaveIds;
    std::map<std::uint16_t, std::int16_t> m_glissIds;
    std::map<std::uint16_t, std::int16_t> m_arpeggioIds;  // entries stay for the whole part
    // Tempo-change texts waiting for the next event's slice: their kind and box (absolute units).
    struct TQueuedTempoChange {
        int kind = 0;
        TNiffRect box;
        bool hidden = false;
    };
    std::vector<TQueuedTempoChange> m_tempoQueue;
    bool m_verseContinues[kVerses] = {};

    // Per staff walk.
    std::int32_t m_origin = 0;
    std::int32_t m_measureX = 0;
    std::int32_t m_staffHeight = 0;
    const CDurationChunk* m_currentStem = nullptr;
    bool m_graceOpen = false;
    int m_graceCount = 0;
    TNiffRational m_graceScale{1, 4};
    TNiffRational m_graceTime{0, 1};
};

}  // namespace corv
