// CMusicXmlWriter: the directions of a staff's chunk list (dynamics, rehearsal numbers, pedal marks, tempo words,
// expressions, metronome marks, text blocks, and the starts and stops of hairpins and octave lines), each
// written where its chunk stands among the notes.

#include "doctables/CETextStyleMgr.h"
#include "interchange/musicxml/CMusicXmlWriter.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CTextData.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CExpressionChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"

#include <algorithm>

namespace corv {

namespace {

// Turns the symbols that stand beside the notes into MusicXML direction elements. WriteChunk picks
// the writer by chunk kind while it walks a staff, so a direction lands at the moment the notes
// have reached. The writers share one frame: OpenDirection leaves two elements open, the writer
// adds its content, and CloseDirection closes both and names the staff. Hairpins and octave lines
// go through WriteSpanDirection, which takes a number at the start and gives it back at the stop,
// so a start has to be written before its stop.
constexpr int kBelow = 1;
constexpr int kAbove = -1;

// Below when the position word lies at or under the fourth line of its own staff.
int SideOf(std::int32_t positionWord) {
    // On the scale WriteTextDirection uses, where 512 is one line gap, the 0x600 is three gaps:
    // 0x8800600 still gives below and 0x8800601 gives above.
    return positionWord <= 0x8800600 ? kBelow : kAbove;
}

// Kinds count from 3: 3 gives "ppp", 7 gives "mf" and 15 gives "fp". A kind outside 3 to 15 gives
// null, which the caller must test. The strings become element names, so they have to keep the
// MusicXML spelling.
const char* DynamicName(int kind) {
    static constexpr const char* kNames[] = {"ppp", "pp", "p",   "mp",   "mf",   "f", "ff",
                                             "fff", "sf", "sfz", "pppp", "ffff", "fp"};
    return kind >= 3 && kind <= 15 ? kNames[kind - 3] : nullptr;
}

// Words count from 1: 5 gives "Allegro" and 9 gives "a tempo", while 0 or 10 gives null.
const char* TempoWord(int word) {
    static constexpr const char* kWords[] = {"Lento",      "Largo",  "Adagio",      "Andante", "Allegro",
                                             "Allegretto", "Presto", "Prestissimo", "a tempo"};
    return word >= 1 && word <= 9 ? kWords[word - 1] : nullptr;
}

// Codes run from the longest value down, so 1 is a breve, 4 a quarter and 9 a 128th; outside that
// range the result is null.
const char* NoteValueName(int code) {
    static constexpr const char* kNames[] = {"breve", "whole", "half", "quarter", "eighth",
                                             "16th",  "32nd",  "64th", "128th"};
    return code >= 1 && code <= 9 ? kNames[code - 1] : nullptr;
}

}  // namespace

// Leaves both direction and direction-type open, so the caller must close two elements, through
// CloseDirection or by hand. The start tag is held open for attributes only when there is a side;
// a side of 0 writes no placement.
void CMusicXmlWriter::OpenDirection(int side) {
    m_xml.OpenElement("direction", false, side != 0);
    if (side != 0) {
        m_xml.WriteAttribute("placement", side == kBelow ? "below" : "above");
        m_xml.CloseStartTag();
    }
    m_xml.OpenElement("direction-type", false, false);
}

// The direction-type has to be closed first because staff is a child of direction. MusicXML counts
// staves from 1, so index 0 is written as 1.
void CMusicXmlWriter::CloseDirection(int staffIndex) {
    m_xml.CloseElement();  // direction-type
    m_xml.WriteIntegerElement("staff", staffIndex + 1);
    m_xml.CloseElement();
}

void CMusicXmlWriter::WriteDynamics(const CMeasureChunk& chunk, int staffIndex) {
    OpenDirection(SideOf(chunk.GetStaffPosition()));
    m_xml.OpenElement("dynamics", false, false);
    const auto* dynamic = dynamic_cast<const CDynaSymbolChunk*>(&chunk);
    // The name is itself an empty element inside dynamics. An element opened as empty takes no
    // CloseElement, so the next close ends dynamics. An unknown kind leaves dynamics without a
    // child.
    if (const char* name = dynamic ? DynamicName(dynamic->GetDynamicKind()) : nullptr)
        m_xml.OpenElement(name, true, false);
    m_xml.CloseElement();
    CloseDirection(staffIndex);
}

void CMusicXmlWriter::WriteRehearsal(const CMeasureChunk& chunk, int staffIndex) {
    const auto* mark = dynamic_cast<const CSimpleMeasureChunk*>(&chunk);
    OpenDirection(SideOf(chunk.GetStaffPosition()));
    m_xml.OpenElement("rehearsal", false, true);
    m_xml.WriteAttribute("enclosure", "circle");
    m_xml.CloseStartTag();
    // Symbol numbers count from 0, so 0 prints as 1; a chunk of another class prints 1 too.
    m_xml.WriteInteger((mark ? mark->GetSymbolNumber() : 0) + 1);
    m_xml.CloseElement();
    CloseDirection(staffIndex);
}

void CMusicXmlWriter::WritePedal(const CMeasureChunk& chunk, int staffIndex) {
    const auto* pedal = dynamic_cast<const CSimpleMeasureChunk*>(&chunk);
    OpenDirection(SideOf(chunk.GetStaffPosition()));
    m_xml.OpenElement("pedal", false, true);
    // Any nonzero symbol number is a pedal start; zero or a chunk of another class is a stop.
    m_xml.WriteAttribute("type", pedal && pedal->GetSymbolNumber() != 0 ? "start" : "stop");
    m_xml.CloseStartTag();
    m_xml.CloseElement();
    CloseDirection(staffIndex);
}

void CMusicXmlWriter::WriteTempoWords(const CMeasureChunk& chunk, int staffIndex) {
    const auto* tempo = dynamic_cast<const CTempoSymbolChunk*>(&chunk);
    OpenDirection(SideOf(chunk.GetStaffPosition()));
    m_xml.OpenElement("words", false, true);
    m_xml.WriteAttribute("font-weight", "bold");
    m_xml.CloseStartTag();
    // Custom text wins over the word number. With neither, the words element stays empty but the
    // direction is still complete.
    if (tempo && tempo->HasCustomText())
        m_xml.WriteText(tempo->GetUncommonName());
    else if (const char* word = tempo ? TempoWord(tempo->GetWord()) : nullptr)
        m_xml.WriteText(word);
    m_xml.CloseElement();
    CloseDirection(staffIndex);
}

void CMusicXmlWriter::WriteExpression(const CMeasureChunk& chunk, int staffIndex) {
    const auto* expression = dynamic_cast<const CExpressionChunk*>(&chunk);
    OpenDirection(SideOf(chunk.GetStaffPosition()));
    m_xml.OpenElement("words", false, true);
    m_xml.WriteAttribute("font-weight", "bold");
    m_xml.CloseStartTag();
    if (expression)
        m_xml.WriteText(expression->GetText());
    m_xml.CloseElement();
    CloseDirection(staffIndex);
}

void CMusicXmlWriter::WriteMetronome(const CMeasureChunk& chunk, int staffIndex) {
    const auto* mark = dynamic_cast<const CTempoMarkChunk*>(&chunk);
    // Returning before OpenDirection leaves no half-written element behind.
    if (!mark)
        return;
    const TTempoMarkData& data = mark->GetData();
    // A beat value of 0 counts as code 4, a quarter.
    const char* unit = NoteValueName(data.beatValue == 0 ? 4 : data.beatValue);
    OpenDirection(SideOf(chunk.GetStaffPosition()));
    m_xml.OpenElement("metronome", false, false);
    // "beat-unit" is required before "per-minute": a mark of an unknown note value is written per quarter.
    m_xml.WriteTextElement("beat-unit", unit ? unit : "quarter");
    // The clamp turns a negative count into no dots and stops a huge one at 8.
    for (int dot = 0; dot < std::clamp(data.dots, 0, 8); ++dot)
        m_xml.OpenElement("beat-unit-dot", true, false);
    m_xml.WriteIntegerElement("per-minute", data.beatsPerMinute);
    m_xml.CloseElement();
    CloseDirection(staffIndex);
}

void CMusicXmlWriter::WriteTextDirection(const CTextChunk& text, const CMeasure& measure, int staffIndex) {
    const CTextData& data = text.GetTextData();
    const CETextStyleMgr& styles = m_score.GetTextStyles();
    // A style index outside the table (a damaged file) writes the text in the default style.
    const int styleIndex = data.StyleIndex() >= 0 && data.StyleIndex() < styles.GetSize() ? data.StyleIndex() : 0;
    const double width = measure.GetSystemWidth();
    // Positions inside a bar run to 32768. The offset is the text's share of the bar width minus
    // the share of time already written, since relative-x counts from the current point. Text at
    // 16384 with a quarter of the bar written gives 0.5 - 0.25, a quarter of the width to the
    // right; text left of the point gives a negative value.
    const double relativeX =
        (text.GetPosition() / 32768.0 - (m_length > 0 ? static_cast<double>(m_position) / m_length : 0.0)) * width /
        kPageUnitsPerTenth;
    // Height is measured from the top staff line, with 512 units to a line gap. With five lines
    // and parameter 5 at 0, top is 256 * 8 = 2048, so a text at 1536 lies 512 lower: one gap, or
    // minus one times parameter 2 in page units. Both values are cut to 24 bits so that they can
    // be subtracted.
    const std::int64_t v = text.GetStaffPosition() & 0xFFFFFF;
    const std::int64_t top = (256 * (std::int64_t{measure.GetParam(5)} + 2 * (measure.GetParam(4) - 1))) & 0xFFFFFF;
    const double defaultY = static_cast<double>(v - top) * measure.GetParam(2) / 512.0 / kPageUnitsPerTenth;
    std::string joined;
    // The address test keeps an empty first line: "" followed by "a" gives a line break and then
    // "a", where testing joined.empty() alone would lose the break.
    for (const std::string& line : data.GetLines())
        joined += (joined.empty() && &line == &data.GetLines().front() ? "" : "\n") + line;

    OpenDirection(SideOf(text.GetStaffPosition()));
    m_xml.OpenElement("words", false, true);
    m_xml.WriteAttribute("relative-x", relativeX);
    m_xml.WriteAttribute("default-y", defaultY);
    // With an empty style table index 0 does not exist either, so the font attributes are left
    // out.
    if (styles.GetSize() > 0) {
        const tagETextStyle& style = styles.GetAt(styleIndex);
        m_xml.WriteAttribute("font-family", style.GetFaceName());
        m_xml.WriteAttribute("font-style", style.lfItalic ? "italic" : "normal");
        m_xml.WriteAttribute("font-size", std::abs(style.lfHeight));
        m_xml.WriteAttribute("font-weight", style.lfWeight >= 700 ? "bold" : "normal");
        m_xml.WriteColorAttribute("color", style.colour);
    }
    m_xml.CloseStartTag();
    m_xml.WriteText(joined);
    m_xml.CloseElement();
    CloseDirection(staffIndex);
}

// The id of the chunk data links the two ends, so a stop carries the number its start was given. A
// number of 0 from either call writes nothing. Hairpins and octave lines pass separate level sets,
// so neither uses up the other's numbers.
void CMusicXmlWriter::WriteSpanDirection(CNumberLevels& levels, const CLongChunkData& data, bool start,
                                         const char* element, const char* type, int staffIndex) {
    const int number = start ? levels.Acquire(data.GetId()) : levels.Release(data.GetId());
    if (number == 0)
        return;
    OpenDirection(SideOf(data.GetBasePitch()));
    m_xml.OpenElement(element, true, true);
    m_xml.WriteAttribute("type", type);
    m_xml.WriteAttribute("number", number);
    m_xml.CloseStartTag();
    CloseDirection(staffIndex);
}

void CMusicXmlWriter::WriteWedgeStart(const CLongChunkData& data, int staffIndex) {
    WriteSpanDirection(m_wedges, data, true, "wedge", data.GetSubtype() == 1 ? "crescendo" : "diminuendo", staffIndex);
}

void CMusicXmlWriter::WriteWedgeStop(const CLongChunkData& data, int staffIndex) {
    WriteSpanDirection(m_wedges, data, false, "wedge", "stop", staffIndex);
}

void CMusicXmlWriter::WriteOctaveShiftStart(const CLongChunkData& data, int staffIndex) {
    // MusicXML names the shift from sounding to written pitch, so "down" belongs to a line that
    // sounds higher than it is written.
    WriteSpanDirection(m_octaveShifts, data, true, "octave-shift", data.GetSubtype() == 5 ? "down" : "up", staffIndex);
}

void CMusicXmlWriter::WriteOctaveShiftStop(const CLongChunkData& data, int staffIndex) {
    WriteSpanDirection(m_octaveShifts, data, false, "octave-shift", "stop", staffIndex);
}

}  // namespace corv
