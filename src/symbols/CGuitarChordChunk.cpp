/*
 * Builds the displayed name of a guitar chord from its packed record, and stores, loads and
 * deletes that record. Names are assembled on request from the note bytes and three text fields,
 * so changing the record needs no cached name refreshed. Load and WriteBody go through the fields
 * in the same order, and the size byte decides how many string values follow.
 */
#include "symbols/CGuitarChordChunk.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/UndoRecording.h"
#include "platform/CodePage.h"
#include "symbols/MeasureSymbolOperations.h"

#include <memory>

namespace corv {
namespace {

// A note byte as text: the letter (index 0 a space, 8 and above nothing), then "#" and "b" for its bits.
void AppendNote(std::string& name, std::uint8_t note) {
    static constexpr char kLetters[] = " CDEFGAB";
    const std::uint8_t letter = note & CGuitarChordData::kLetterMask;
    // The array's size counts its closing NUL, so the limit is 8 and the NUL is never appended. A
    // note of 0x41 has letter 1 and the sharp bit, giving "C#".
    if (letter < sizeof kLetters - 1)
        name += kLetters[letter];
    if (note & CGuitarChordData::kSharp)
        name += '#';
    if (note & CGuitarChordData::kFlat)
        name += 'b';
}

template <std::size_t N>
void ReadField(CDizReadStream& in, std::array<char, N>& field) {
    in.ReadStringToBuffer(field.data(), static_cast<int>(N), kTextCodeUtf8);
}

template <std::size_t N>
void WriteField(CDizWriteStream& out, const std::array<char, N>& field) {
    out.WriteStringBytes(field.data(), N, kTextCodeUtf8);
}

}  // namespace

CGuitarChordChunk::CGuitarChordChunk(TObjectId id)
    : CMeasureSimplePosChunk(kGuitarChordKind, id, kDefaultStaffPosition) {}

std::string CGuitarChordChunk::NormalizeChordKind(std::string_view kind, bool longKindNames) {
    // The comparison is case-sensitive because "M" and "m" differ only in case yet mean major and
    // minor.
    if (kind == "maj" || kind == "ma" || kind == "M")
        return longKindNames ? "maj" : "M";
    if (kind == "min" || kind == "mi" || kind == "m")
        return longKindNames ? "min" : "m";
    return std::string(kind);
}

// With short names, root 0x87, kind "mi", second "7", an empty third and bass 4 give "Bb", "m",
// "7" and "/F", so "Bbm7/F".
std::string CGuitarChordChunk::GetChordName(bool longKindNames) const {
    std::string name;
    AppendNote(name, m_chord.root);
    name += NormalizeChordKind(m_chord.GetKind(), longKindNames);
    name += m_chord.GetSecond();
    name += m_chord.GetThird();
    if (m_chord.bass != 0) {
        name += '/';
        AppendNote(name, m_chord.bass);
    }
    return name;
}

bool CGuitarChordChunk::Delete(COperationRecorder* recorder) {
    if (!KeepsHistory(recorder))
        return CMeasureChunk::Delete(recorder);
    // The record and mode go back to a new chord's, so that undo, re-creating a bare chord, restores them.
    recorder->Begin(kUndoDeleteGuitarChord);
    // The steps stop at the first failure, and the deletion comes last, so the symbol is still
    // there while its values are being reset.
    const bool done = SetChordWithUndo(recorder, CGuitarChordData{}, kUseDocumentMode) &&
                      SetHiddenWithUndo(recorder, false) && SetPitchWithUndo(recorder, 0) &&
                      recorder->Do(std::make_unique<COpGuitarChordChunkDel>(this));
    // End stands first so that the step opened by Begin is closed even when a change failed.
    return recorder->End() && done;
}

void CGuitarChordChunk::Load(CDizReadStream& in) {
    CMeasureSimplePosChunk::Load(in);
    // Starting from an empty record leaves strings beyond the stored count at zero instead of
    // keeping values from an earlier chord.
    m_chord = CGuitarChordData{};
    m_chord.root = static_cast<std::uint8_t>(in.ReadBE(1));
    m_chord.bass = static_cast<std::uint8_t>(in.ReadBE(1));
    ReadField(in, m_chord.kind);
    ReadField(in, m_chord.second);
    ReadField(in, m_chord.third);
    // Has to be read before the strings, as its high nibble gives their count: 0x65 means six
    // values of two bytes each.
    m_chord.size = static_cast<std::uint8_t>(in.ReadBE(1));
    m_chord.firstFret = static_cast<std::uint8_t>(in.ReadBE(1));
    // The high nibble counts at most 15 strings: always within the 16 values.
    for (int string = 0; string < m_chord.StringCount(); ++string)
        m_chord.strings[static_cast<std::size_t>(string)] = static_cast<std::uint16_t>(in.ReadBE(2));
    // Older files lack this byte, and reading it would consume data that follows. The 0 used
    // instead means the document's setting.
    m_displayMode = in.GetVersion() >= kDisplayModeVersion ? static_cast<std::uint8_t>(in.ReadBE(1)) : 0;
}

void CGuitarChordChunk::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CMeasureSimplePosChunk::WriteBody(out, selectionOnly);
    out.WriteBE(m_chord.root, 1);
    out.WriteBE(m_chord.bass, 1);
    WriteField(out, m_chord.kind);
    WriteField(out, m_chord.second);
    WriteField(out, m_chord.third);
    out.WriteBE(m_chord.size, 1);
    out.WriteBE(m_chord.firstFret, 1);
    for (int string = 0; string < m_chord.StringCount(); ++string)
        out.WriteBE(m_chord.strings[static_cast<std::size_t>(string)], 2);
    out.WriteBE(m_displayMode, 1);
}

}  // namespace corv
