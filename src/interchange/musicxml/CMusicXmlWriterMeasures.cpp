// CMusicXmlWriter: the measures of a MusicXML part (number, width, print layout, the walk over every staff's
// chunk list with backup and forward), barlines with repeats, endings and jumps, and the attributes.

#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CMidiInstrument.h"
#include "interchange/musicxml/CMusicXmlWriter.h"
#include "layout/CPageTemplate.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>

namespace corv {

namespace {

// Writes a part bar by bar, turning parallel staves into MusicXML's single stream of time.
// WriteMeasure drives the rest: it writes layout, attributes and the left barline, then walks the
// staves one after another, moving back to the start of the bar before each, and ends with repeat
// stops and the right barline. WriteChunk sends each chunk to its writer. The walk shares
// m_position, the time written so far in the bar, and m_length, the bar's full length, which must
// be set before any chunk is written because text placement reads both.
constexpr int kJumpDcAlCoda = 1;
constexpr int kJumpSegno = 6;
constexpr int kJumpCoda = 8;

// Pairs a jump type with its printed words. Types 6 and 8 have no row because WriteSigns draws
// them as segno and coda signs.
struct TJumpWords {
    int type;
    const char* words;
};
constexpr TJumpWords kJumpWords[] = {{1, "D.C. al Coda"},  {2, "D.S. al Coda"}, {3, "D.C. al Fine"},
                                     {4, "D.C. al Segno"}, {5, "Fine"},         {7, "D.S. al Fine"},
                                     {9, "To Coda"},       {11, "D.C."},        {12, "D.S."}};
// Ties the first row to the named constant, so that renumbering one without the other fails to
// compile.
static_assert(kJumpWords[0].type == kJumpDcAlCoda);

// "1, 2" for the mask 3.
std::string EndingNumbers(std::uint32_t mask) {
    // Bit 0 stands for ending 1, so mask 5 gives "1, 3". A mask of 0 gives an empty string;
    // WriteBarline tests for that before it calls.
    std::string text;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (std::uint32_t{1} << bit)))
            continue;
        text += (text.empty() ? "" : ", ") + std::to_string(bit + 1);
    }
    return text;
}

// A bar that holds nothing but one whole rest: the final forward fills it.
bool IsWholeMeasureRest(const CMeasure& measure) {
    const CVerticalEventChunk* only = nullptr;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            // A second vertical event means the bar has more than one moment in time. Clefs,
            // dynamics and other chunks are not counted and do not stop the bar from qualifying.
            if (only)
                return false;
            only = event;
        }
    }
    if (!only)
        return false;
    const CDurationChunk* first = nullptr;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = only->GetVoiceChunk(slot);
        if (!voice)
            continue;
        // One voice that can hold notes is enough to disqualify the bar. Among the remaining
        // voices only the first filled slot has to be the whole rest; later ones are not checked
        // for length.
        if (voice->CanHoldNotes())
            return false;
        if (!first)
            first = voice;
    }
    return first && dynamic_cast<const CRestChunk*>(first) && first->GetDurationCode() == CDurationChunk::kWhole &&
           first->GetDots() == 0;
}

// The line of the part's page layout that begins with this system, with its page and the line before it.
struct TLineStart {
    // The pointer stays null when the system does not begin a line, and WritePrint takes that as
    // "no new system".
    const CSystemLayout* line = nullptr;
    const CScorePage* page = nullptr;
    const CSystemLayout* previous = nullptr;
    bool firstOnPage = false;
    bool firstOfPart = false;
};

// Walks the pages in order and compares only the first system of each line, so a system in the
// middle of a line is not found. The previous line is carried across page ends, so the first line
// of page 2 gets the last line of page 1.
TLineStart FindLineStart(const CPart& part, const CSystem& system) {
    TLineStart found;
    const CSystemLayout* previous = nullptr;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CScorePage* page = part.GetPage(p);
        for (int l = 0; page && l < page->GetLineCount(); ++l) {
            const CSystemLayout* line = page->GetLine(l);
            if (line && line->GetFirstSystem() == &system) {
                found = {line, page, previous, l == 0, p == 0 && l == 0};
                return found;
            }
            previous = line;
        }
    }
    return found;
}

// Integer division drops the fraction toward zero, so distances are summed in page units first and
// converted once.
int Tenths(std::int64_t pageUnits) {
    return static_cast<int>(pageUnits / CMusicXmlWriter::kPageUnitsPerTenth);
}

}  // namespace

// Moves the reader's time cursor: negative is a backup, positive a forward, zero writes nothing.
// The duration is written without a sign because the element name carries the direction.
// m_position is not changed here; the caller has to keep it in step.
void CMusicXmlWriter::WriteMove(std::int64_t delta) {
    if (delta == 0)
        return;
    m_xml.OpenElement(delta < 0 ? "backup" : "forward", false, false);
    m_xml.WriteIntegerElement("duration", static_cast<int>(delta < 0 ? -delta : delta));
    m_xml.CloseElement();
}

// A bar exists here only if the part's first staff has a measure with a system; otherwise nothing
// is written. The helpers called below rely on that check and use the first measure and its system
// without testing them again.
void CMusicXmlWriter::WriteMeasure(const TXmlExportPart& exportPart, int index) {
    const CMeasure* first = exportPart.staves.front()->GetMeasure(index);
    const CSystem* system = first ? first->GetSystem() : nullptr;
    if (!system)
        return;
    // A multi-bar rest is one system in the score but several measures in MusicXML. A count of 4
    // at bar 12 writes measures 12 to 15: the width, layout, opening attributes and left barline
    // go on 12, and the right barline on 15.
    const int copies = system->GetMultiRestCount() >= 2 ? system->GetMultiRestCount() : 1;
    if (index != 0)
        m_xml.WriteSeparatorComment();
    const CBarlineChunk* start = system->GetStartBarline();
    // The start barline's own number is preferred; without a barline the bars are counted from 1
    // by index.
    const int number = start ? start->GetBarNumber() : index + 1;
    for (int c = 0; c < copies; ++c) {
        m_xml.OpenElement("measure", false, true);
        m_xml.WriteAttribute("number", number + c);
        if (c == 0)
            m_xml.WriteAttribute("width", Tenths(system->GetScaledWidth()));
        m_xml.CloseStartTag();
        if (c == 0) {
            WritePrint(exportPart, *system);
            // The opening attributes come first because they set the divisions, the unit of the
            // durations that follow.
            if (system->IsFirst())
                WriteFirstAttributes(exportPart);
            WriteMeasureAttributes(exportPart, index);
            WriteBarline(start, true);
        }

        m_position = 0;
        // Four quarters is the fallback when there is no time signature or its numbers are
        // unusable.
        m_length = std::int64_t{m_divisions} * 4;
        if (const CTimeSignatureChunk* time = system->GetTimeSignature()) {
            const std::int64_t beats = time->GetNumerator();
            // A denominator of 0 marks a symbol signature, where the numerator serves as the beat
            // type as well, so 2 means 2/2 and 4 means 4/4.
            const std::int64_t type = time->GetDenominator() != 0 ? time->GetDenominator() : beats;
            // Multiplying before dividing keeps short beats exact: with 480 divisions, 6/8 gives
            // 480 * 6 * 4 / 8 = 1440. The test also prevents a division by zero when both numbers
            // are 0.
            if (type > 0)
                m_length = m_divisions * beats * 4 / type;
        }
        for (int i = 0; i < static_cast<int>(exportPart.staves.size()); ++i) {
            // Returns to the start of the bar by the amount the previous staff advanced. For the
            // first staff the amount is 0 and nothing is written. Both m_position and the voice
            // ends must be reset here, or the next staff would be placed after the previous one.
            WriteMove(-m_position);
            m_position = 0;
            std::fill(std::begin(m_voiceEnds), std::end(m_voiceEnds), 0);
            CMeasure* measure = exportPart.staves[static_cast<std::size_t>(i)]->GetMeasure(index);
            // A staff without this bar leaves m_position at 0, so the next staff needs no backup.
            if (!measure)
                continue;
            const bool wholeRest = IsWholeMeasureRest(*measure);
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                // Only the rest itself is skipped; clefs and directions in the same bar are still
                // written, at time 0.
                if (wholeRest && dynamic_cast<const CVerticalEventChunk*>(chunk))
                    continue;
                WriteChunk(exportPart, *chunk, *measure, index, i);
            }
        }
        // Brings the cursor to the barline after the last staff. With a length of 1920, a position
        // of 960 gives a forward of 960, a skipped whole rest gives the full 1920, and an overfull
        // bar gives a backup.
        if (m_length != m_position)
            WriteMove(m_length - m_position);
        WriteMeasureRepeatStops(exportPart, index);
        if (c == copies - 1)
            WriteBarline(system->GetEndBarline(), false);
        m_xml.CloseElement();
    }
}

// Chooses by kind code, and kinds without a branch write nothing. The casts for "vert" and "clef"
// are unchecked, so those codes must belong to chunks of exactly those classes; the others are
// checked with dynamic_cast here or in their writers.
void CMusicXmlWriter::WriteChunk(const TXmlExportPart& exportPart, CMeasureChunk& chunk, const CMeasure& measure,
                                 int index, int staffIndex) {
    const TKindCode kind = chunk.GetKind();
    // Both ends of a hairpin or octave line are anchors that lead to the line's data, whose id
    // later pairs start with stop. Null means the chunk is no anchor or has no data, and the chunk
    // is then skipped.
    const auto anchorData = [&]() -> const CLongChunkData* {
        const auto* anchor = dynamic_cast<const CLongChunkEnd*>(&chunk);
        return anchor ? anchor->GetData() : nullptr;
    };
    if (kind == MakeKind("vert")) {
        WriteVerticalEvent(exportPart, static_cast<const CVerticalEventChunk&>(chunk), staffIndex);
    } else if (kind == MakeKind("clef")) {
        // The clef at the start of the first bar is already in the opening attributes, so writing
        // it here would repeat it.
        if (chunk.GetPosition() != 0 || index != 0)
            WriteClefChange(exportPart, static_cast<const CClefChunk&>(chunk), staffIndex);
    } else if (kind == MakeKind("al8[") || kind == MakeKind("al8]") || kind == MakeKind("dyn[") ||
               kind == MakeKind("dyn]")) {
        const CLongChunkData* data = anchorData();
        if (!data)
            return;
        if (kind == MakeKind("al8["))
            WriteOctaveShiftStart(*data, staffIndex);
        else if (kind == MakeKind("al8]"))
            WriteOctaveShiftStop(*data, staffIndex);
        else if (kind == MakeKind("dyn["))
            WriteWedgeStart(*data, staffIndex);
        else
            WriteWedgeStop(*data, staffIndex);
    } else if (kind == MakeKind("dyns")) {
        WriteDynamics(chunk, staffIndex);
    } else if (kind == MakeKind("expr")) {
        WriteExpression(chunk, staffIndex);
    } else if (kind == MakeKind("fing")) {
        WriteRehearsal(chunk, staffIndex);
    } else if (kind == MakeKind("pedl")) {
        WritePedal(chunk, staffIndex);
    } else if (kind == MakeKind("temk")) {
        WriteMetronome(chunk, staffIndex);
    } else if (kind == MakeKind("temp")) {
        WriteTempoWords(chunk, staffIndex);
    } else if (kind == MakeKind("text")) {
        if (const auto* text = dynamic_cast<const CTextChunk*>(&chunk))
            WriteTextDirection(*text, measure, staffIndex);
    }
}

// Writes a short "no new system" element for a bar inside a line, and the full page, system and
// staff layout for a bar that begins one. Page, system and staff layout have to follow in that
// order, as the MusicXML schema fixes the sequence. m_part must be set beforehand, since the line
// is looked up in its pages.
void CMusicXmlWriter::WritePrint(const TXmlExportPart& exportPart, const CSystem& system) {
    const TLineStart start = FindLineStart(*m_part, system);
    if (!start.line) {
        m_xml.OpenElement("print", false, true);
        m_xml.WriteAttribute("new-system", "no");
        m_xml.CloseStartTag();
        m_xml.CloseElement();
        return;
    }
    const CSystemLayout& line = *start.line;
    m_xml.OpenElement("print", false, true);
    // The very first line of the part starts a system and a page by itself, so it gets neither
    // break.
    if (!start.firstOfPart) {
        m_xml.WriteAttribute("new-system", "yes");
        if (start.firstOnPage)
            m_xml.WriteAttribute("new-page", "yes");
    }
    m_xml.CloseStartTag();
    if (start.firstOnPage) {
        m_xml.OpenElement("page-layout", false, false);
        WritePageSize(start.page->GetTemplate());
        WritePageMargins(start.page->GetTemplate().GetMargins(), nullptr, true);
        m_xml.CloseElement();
    }
    // Ossia staves are passed over, so the distance is measured to the first regular staff; null
    // if the line has none.
    const auto firstNonOssia = [](const CSystemLayout& of) -> const CStaffLayout* {
        for (int k = 0; k < of.GetStaffCount(); ++k) {
            if (!of.GetStaff(k)->IsOssia())
                return of.GetStaff(k);
        }
        return nullptr;
    };
    const CStaffLayout* top = firstNonOssia(line);
    const std::int64_t above = top ? top->GetSpaceAbove() : 0;
    m_xml.OpenElement("system-layout", false, false);
    m_xml.OpenElement("system-margins", false, false);
    m_xml.WriteIntegerElement("left-margin", Tenths(line.GetLeftIndent()));
    m_xml.WriteIntegerElement("right-margin", Tenths(line.GetRightIndent()));
    m_xml.CloseElement();
    if (start.firstOnPage) {
        // On the first line of a page, the title and composer heights take the place of the line
        // above. Half of the line's system spacing belongs above it and the other half below.
        const std::int64_t distance = above + line.GetSystemSpacing() / 2 + start.page->GetTitleHeight() +
                                      start.page->GetComposerHeight() + line.GetTopOffset();
        m_xml.WriteIntegerElement("top-system-distance", Tenths(distance));
    } else {
        const CStaffLayout* last = start.previous ? start.previous->GetLastStaff() : nullptr;
        // The gap between two lines takes half the spacing from each, plus the room under the
        // upper line's last staff and over this line's top staff. Spacings of 400 and 600
        // contribute 200 + 300 = 500 page units.
        const std::int64_t distance = (start.previous ? start.previous->GetSystemSpacing() / 2 : 0) +
                                      line.GetSystemSpacing() / 2 + line.GetTopOffset() + above +
                                      (last ? last->GetSpaceBelow() : 0);
        m_xml.WriteIntegerElement("system-distance", Tenths(distance));
    }
    m_xml.CloseElement();
    for (int j = 0; j < static_cast<int>(exportPart.staves.size()); ++j) {
        // The scan stops at the wanted staff, which leaves "before" on the regular staff directly
        // above it, possibly one of another part.
        const CStaffLayout* before = nullptr;
        const CStaffLayout* entry = nullptr;
        for (int k = 0; k < line.GetStaffCount(); ++k) {
            const CStaffLayout* candidate = line.GetStaff(k);
            if (candidate->IsOssia())
                continue;
            if (candidate->GetStaff() == exportPart.staves[static_cast<std::size_t>(j)]) {
                entry = candidate;
                break;
            }
            before = candidate;
        }
        if (!entry)
            entry = before;  // the staff is not in the line: its last entry serves as both
        // The top staff of a line has nothing above it; its distance is already covered by the
        // system layout.
        if (!before || !entry)
            continue;
        m_xml.OpenElement("staff-layout", false, true);
        m_xml.WriteAttribute("number", j + 1);
        m_xml.CloseStartTag();
        m_xml.WriteIntegerElement("staff-distance",
                                  Tenths(std::int64_t{before->GetSpaceBelow()} + entry->GetSpaceAbove()));
        m_xml.CloseElement();
    }
    m_xml.CloseElement();
}

// Called twice per bar, with the start barline as left and the end barline as right. One kind can
// therefore speak on both sides: a double repeat writes a backward repeat at the end of one bar
// and a forward repeat at the start of the next. A null barline writes nothing.
void CMusicXmlWriter::WriteBarline(const CBarlineChunk* barline, bool left) {
    if (!barline)
        return;
    // Jump words belong to the end of the bar, so they are written before the right barline, once
    // the cursor has reached the end.
    if (!left)
        WriteJumpTexts(*barline);
    const std::int32_t kind = barline->GetBarlineKind();
    const bool startRepeat = kind == CBarlineChunk::kLeftRepeat || kind == CBarlineChunk::kDoubleRepeat ||
                             kind == CBarlineChunk::kLeftRepeatAfterDouble ||
                             kind == CBarlineChunk::kLeftRepeatAfterFinal;
    const bool endRepeat = kind == CBarlineChunk::kRightRepeat || kind == CBarlineChunk::kDoubleRepeat;
    const std::uint32_t endings = barline->GetEndingNumbers();
    CBarlineChunk* endingStart = nullptr;
    // The barline that ends a bracket may not hold the numbers itself, so they are fetched from
    // the barline where the ending began. A result of 0 writes no stop.
    const std::uint32_t stopping = !left && barline->IsEndingEnd() ? barline->FindEndingStart(&endingStart) : 0;
    const char* style = nullptr;
    if (left && startRepeat)
        style = "heavy-light";
    // A left repeat that follows a double or final bar shows its own style only as the next bar's
    // left barline; here on the right side it shows the bar that came before it.
    if (!left && (kind == CBarlineChunk::kDouble || kind == CBarlineChunk::kLeftRepeatAfterDouble))
        style = "light-light";
    if (!left && (kind == CBarlineChunk::kFinal || endRepeat || kind == CBarlineChunk::kLeftRepeatAfterFinal))
        style = "light-heavy";
    // Plain barlines are left out, because a reader draws a regular line by default. On the left
    // only a repeat or a numbered ending is worth an element.
    const bool written = left ? startRepeat || endings != 0 : style != nullptr || barline->IsEndingEnd();
    if (written) {
        m_xml.OpenElement("barline", false, true);
        m_xml.WriteAttribute("location", left ? "left" : "right");
        m_xml.CloseStartTag();
        // The schema fixes the order inside barline: style, then ending, then repeat.
        if (style)
            m_xml.WriteTextElement("bar-style", style);
        if (left && endings != 0) {
            m_xml.OpenElement("ending", false, true);
            m_xml.WriteAttribute("number", EndingNumbers(endings));
            m_xml.WriteAttribute("type", "start");
            m_xml.CloseStartTag();
            m_xml.CloseElement();
        }
        if (!left && stopping != 0) {
            m_xml.OpenElement("ending", false, true);
            m_xml.WriteAttribute("number", EndingNumbers(stopping));
            m_xml.WriteAttribute("type", "stop");
            m_xml.CloseStartTag();
            m_xml.CloseElement();
        }
        if ((left && startRepeat) || (!left && endRepeat)) {
            m_xml.OpenElement("repeat", true, true);
            m_xml.WriteAttribute("direction", left ? "forward" : "backward");
            m_xml.CloseStartTag();
        }
        m_xml.CloseElement();
    }
    // Segno and coda mark the place a jump lands on, so they follow the left barline and stand at
    // the beginning of the bar.
    if (left)
        WriteSigns(*barline);
}

// One barline can carry several jumps, and each gets its own direction in table order.
void CMusicXmlWriter::WriteJumpTexts(const CBarlineChunk& barline) {
    for (const TJumpWords& jump : kJumpWords) {
        if (!barline.HasJump(jump.type))
            continue;
        // The side -1 is "above". The two closes below end direction-type and direction by hand,
        // so no staff number is written and the words are not tied to one staff.
        OpenDirection(-1);
        m_xml.WriteTextElement("words", jump.words);
        m_xml.CloseElement();
        m_xml.CloseElement();
    }
}

void CMusicXmlWriter::WriteSigns(const CBarlineChunk& barline) {
    // Coda comes before segno when a barline carries both.
    for (const auto& [type, sign] : {std::pair{kJumpCoda, "coda"}, std::pair{kJumpSegno, "segno"}}) {
        if (!barline.HasJump(type))
            continue;
        OpenDirection(-1);
        m_xml.OpenElement(sign, true, false);
        m_xml.CloseElement();
        m_xml.CloseElement();
    }
}

// Attributes.

void CMusicXmlWriter::WriteFirstAttributes(const TXmlExportPart& exportPart) {
    // The elements below follow the schema's order for attributes: divisions, key, time, staves,
    // clef, staff details, transpose, measure style. That is why the staves are looped over
    // several times and not handled one after another.
    const bool multiStaff = exportPart.staves.size() > 1;
    m_xml.OpenElement("attributes", false, false);
    m_xml.WriteIntegerElement("divisions", m_divisions);
    WriteKeys(exportPart, 0);
    WriteTimes(exportPart, 0);
    if (multiStaff)
        m_xml.WriteIntegerElement("staves", static_cast<int>(exportPart.staves.size()));
    for (int i = 0; i < static_cast<int>(exportPart.staves.size()); ++i) {
        const CMeasure* measure = exportPart.staves[static_cast<std::size_t>(i)]->GetMeasure(0);
        // A number of 0 leaves out the attribute, as a single staff needs none. A staff without a
        // first bar still gets a clef entry, with the sign "none".
        WriteClef(measure ? measure->GetClefAt(0) : nullptr, multiStaff ? i + 1 : 0);
    }
    for (int i = 0; i < static_cast<int>(exportPart.staves.size()); ++i) {
        if (const CMeasure* measure = exportPart.staves[static_cast<std::size_t>(i)]->GetMeasure(0))
            WriteStaffDetails(*measure, i);
    }
    for (CStaff* staff : exportPart.staves)
        WriteTranspose(*staff);
    for (int i = 0; i < static_cast<int>(exportPart.staves.size()); ++i) {
        if (const CMeasure* measure = exportPart.staves[static_cast<std::size_t>(i)]->GetMeasure(0))
            WriteMeasureStyle(*measure, i, true);
    }
    m_xml.CloseElement();
}

// Writes what changes at this bar. Key and time are left out at index 0, where
// WriteFirstAttributes has written them. The first staff must have a measure with a system, which
// WriteMeasure checks before calling.
void CMusicXmlWriter::WriteMeasureAttributes(const TXmlExportPart& exportPart, int index) {
    const auto measureOf = [&](int i) { return exportPart.staves[static_cast<std::size_t>(i)]->GetMeasure(index); };
    const int count = static_cast<int>(exportPart.staves.size());
    const CMeasure* first = measureOf(0);
    const CSystem* system = first->GetSystem();
    const CTimeSignatureChunk* time = system->GetTimeSignature();
    // The signature object is shared by all the systems it governs, so a change is reported only
    // at the first of them.
    const bool timeChange = time && time->IsFirstSystem(system) && index != 0;
    // Compares staff size and line visibility with the same staff one bar earlier. A missing
    // measure or a first bar counts as no change, so a true result also proves the measure exists,
    // and the write below relies on that.
    const auto detailsDiffer = [](const CMeasure* measure) {
        const CMeasure* previous = measure ? measure->GetMeasureInPreviousSystem() : nullptr;
        return previous &&
               (previous->GetParam(2) != measure->GetParam(2) || previous->IsLineVisible() != measure->IsLineVisible());
    };
    bool detailsChange = false;
    for (int i = 0; i < count; ++i)
        detailsChange = detailsChange || detailsDiffer(measureOf(i));

    m_xml.OpenElement("attributes", false, false);
    for (int i = 0; i < count; ++i) {
        const CMeasure* measure = measureOf(i);
        // Key, time and staff details of all staves go out in the first pass, so that they stand
        // before the first measure style, as the schema requires.
        if (i == 0) {
            const CKeySignatureChunk* key = first->GetKeySignature();
            // A key belongs to the bar where it begins; later bars under the same key write
            // nothing.
            if (key && key->GetFirstMeasure() == first && index != 0)
                WriteKeys(exportPart, index);
            if (timeChange)
                WriteTimes(exportPart, index);
            for (int j = 0; detailsChange && j < count; ++j) {
                if (detailsDiffer(measureOf(j)))
                    WriteStaffDetails(*measureOf(j), j);
            }
        }
        if (measure)
            WriteMeasureStyle(*measure, i, true);
    }
    m_xml.CloseElement();
}

// Writes one unnumbered key when the staves agree, and one numbered key per staff when they do
// not. A staff without a key object does not count as different, but a key on a later staff does
// if the first staff has none.
void CMusicXmlWriter::WriteKeys(const TXmlExportPart& exportPart, int index) {
    const CMeasure* first = exportPart.staves.front()->GetMeasure(index);
    const CKeySignatureChunk* reference = first ? first->GetKeySignature() : nullptr;
    bool differ = false;
    for (std::size_t i = 1; i < exportPart.staves.size(); ++i) {
        const CMeasure* measure = exportPart.staves[i]->GetMeasure(index);
        const CKeySignatureChunk* key = measure ? measure->GetKeySignature() : nullptr;
        if (key &&
            (!reference || key->GetKeyKind() != reference->GetKeyKind() || key->GetCount() != reference->GetCount()))
            differ = true;
    }
    if (!differ) {
        if (first)
            WriteKey(*first, false);
        return;
    }
    for (CStaff* staff : exportPart.staves) {
        if (const CMeasure* measure = staff->GetMeasure(index))
            WriteKey(*measure, true);
    }
}

void CMusicXmlWriter::WriteKey(const CMeasure& measure, bool numbered) {
    const CKeySignatureChunk* key = measure.GetKeySignature();
    const CKeySignatureChunk* previous = key ? key->GetPrevious() : nullptr;
    // A signature that repeats the one before it is not a change, so nothing is written.
    if (key && previous && previous->GetKeyKind() == key->GetKeyKind() && previous->GetCount() == key->GetCount())
        return;
    m_xml.OpenElement("key", false, numbered);
    if (numbered) {
        const CMeasure* governed = key && key->GetFirstMeasure() ? key->GetFirstMeasure() : &measure;
        m_xml.WriteAttribute("number", 1 + (governed->GetStaff() ? governed->GetStaff()->GetNonOssiaIndex() : 0));
        // With a number the start tag is still open and must be closed before the first child;
        // without one OpenElement has already closed it.
        m_xml.CloseStartTag();
    }
    if (key) {
        const bool sharps = key->GetKeyKind() == CKeySignatureChunk::kSharps;
        if (previous) {
            int cancel = previous->GetCount();
            if (previous->GetKeyKind() == key->GetKeyKind())
                cancel -= key->GetCount();
            if (cancel > 0)
                m_xml.WriteIntegerElement("cancel",
                                          previous->GetKeyKind() == CKeySignatureChunk::kFlats ? -cancel : cancel);
        }
        // Sharps count upward and other kinds downward on the circle of fifths: three sharps give
        // 3, three flats give -3.
        m_xml.WriteIntegerElement("fifths", sharps ? key->GetCount() : -key->GetCount());
    } else {
        m_xml.WriteIntegerElement("fifths", 0);
    }
    m_xml.CloseElement();
}

void CMusicXmlWriter::WriteTimes(const TXmlExportPart& exportPart, int index) {
    // The time signature governs the whole system, so every staff of a bar shares it: one unnumbered "time".
    const CMeasure* first = exportPart.staves.front()->GetMeasure(index);
    if (first)
        WriteTime(first->GetTimeSignature(), *first, false);
}

// Without a signature the bar is written as 4/4, the same fallback WriteMeasure uses for its
// length. A denominator of 0 adds a symbol, and the numerator serves as beat type: 2 gives a cut
// sign with 2/2, and 4 a common sign with 4/4. Both rules must stay in step with the length
// calculation, or durations and signature would disagree.
void CMusicXmlWriter::WriteTime(const CTimeSignatureChunk* time, const CMeasure& measure, bool numbered) {
    m_xml.OpenElement("time", false, true);
    if (numbered && measure.GetStaff())
        m_xml.WriteAttribute("number", 1 + measure.GetStaff()->GetNonOssiaIndex());
    if (time && time->GetDenominator() == 0)
        m_xml.WriteAttribute("symbol", time->GetNumerator() == 2 ? "cut" : "common");
    m_xml.CloseStartTag();
    const int beats = time ? time->GetNumerator() : 4;
    const int type = time ? (time->GetDenominator() != 0 ? time->GetDenominator() : beats) : 4;
    m_xml.WriteIntegerElement("beats", beats);
    m_xml.WriteIntegerElement("beat-type", type);
    m_xml.CloseElement();
}

// A number of 0 means the clef has no number attribute. A null clef is written with the sign
// "none".
void CMusicXmlWriter::WriteClef(const CClefChunk* clef, int number) {
    struct TClefRow {
        const char* sign;
        int line;
        int octaveChange;
    };
    // Row order is the clef kind minus 1: kind 2 is the bass clef, and kind 7 a treble clef read
    // an octave lower. A line of 0 means the sign takes no line, as for percussion.
    static constexpr TClefRow kRows[] = {{"G", 2, 0},  {"F", 4, 0},          {"C", 2, 0},  {"C", 3, 0},
                                         {"C", 4, 0},  {"G", 2, 1},          {"G", 2, -1}, {"F", 4, 1},
                                         {"F", 4, -1}, {"percussion", 0, 0}, {"TAB", 5, 0}};
    m_xml.OpenElement("clef", false, number > 0);
    if (number > 0) {
        m_xml.WriteAttribute("number", number);
        m_xml.CloseStartTag();
    }
    if (!clef) {
        m_xml.WriteTextElement("sign", "none");
    } else {
        const int kind = clef->GetClefKind();
        // An invalid kind falls back to the treble row. IsValidKind must accept no kind beyond the
        // 11 rows, or the index would leave the table.
        const TClefRow& row = CClefChunk::IsValidKind(kind) ? kRows[kind - 1] : kRows[0];
        m_xml.WriteTextElement("sign", row.sign);
        if (row.line > 0)
            m_xml.WriteIntegerElement("line", row.line);
        if (row.octaveChange != 0)
            m_xml.WriteIntegerElement("clef-octave-change", row.octaveChange);
    }
    m_xml.CloseElement();
}

// Opens an attributes element of its own between the notes, so the new clef takes effect at the
// time the cursor has reached.
void CMusicXmlWriter::WriteClefChange(const TXmlExportPart& exportPart, const CClefChunk& clef, int staffIndex) {
    m_xml.OpenElement("attributes", false, false);
    WriteClef(&clef, exportPart.staves.size() > 1 ? staffIndex + 1 : 0);
    m_xml.CloseElement();
}

void CMusicXmlWriter::WriteStaffDetails(const CMeasure& measure, int staffIndex) {
    // Tuning of the strings by line, bottom up. A staff of six lines is a guitar (E3 .. E5 as the staff reads,
    // an octave above sounding pitch); any other count an octave lower. Lines past the sixth go on upward in
    // the pattern's steps (A, D, G, B, E) two octaves higher, so every line names a string of its own.
    static constexpr const char* kSteps[] = {"E", "A", "D", "G", "B", "E"};
    static constexpr int kOctavesSix[] = {3, 3, 4, 4, 4, 5};
    static constexpr int kOctavesOther[] = {2, 2, 3, 3, 3, 4};
    const bool visible = measure.IsLineVisible();
    m_xml.OpenElement("staff-details", false, true);
    m_xml.WriteAttribute("number", staffIndex + 1);
    m_xml.WriteAttribute("print-object", visible ? "yes" : "no");
    m_xml.CloseStartTag();
    const bool tablature = measure.IsTablature();
    // The line count is stated for tablature and percussion only; other staves keep the reader's
    // default of five.
    if (tablature || (measure.GetStaff() && measure.GetStaff()->IsPercussion()))
        m_xml.WriteIntegerElement("staff-lines", measure.GetVisibleLineCount());
    if (tablature) {
        // The clamp limits a bad line count, so at most 16 tunings are written.
        const int lines = std::clamp(measure.GetParam(4), 0, 16);
        for (int line = 1; line <= lines; ++line) {
            const int row = line <= 6 ? line - 1 : (line - 7) % 5 + 1;
            const int octave =
                (lines == 6 ? kOctavesSix : kOctavesOther)[row] + (line <= 6 ? 0 : 2 + (line - 7) / 5 * 2);
            m_xml.OpenElement("staff-tuning", false, true);
            m_xml.WriteAttribute("line", line);
            m_xml.CloseStartTag();
            m_xml.WriteTextElement("tuning-step", kSteps[row]);
            m_xml.WriteIntegerElement("tuning-octave", octave);
            m_xml.CloseElement();
        }
    }
    // The size is a percentage of a normal staff, whose line gap is ten tenths: a gap of 10 *
    // kPageUnitsPerTenth gives 100.
    if (visible)
        m_xml.WriteIntegerElement("staff-size", measure.GetParam(2) * 10 / kPageUnitsPerTenth);
    m_xml.CloseElement();
}

// The instrument of the staff's first voice decides if it has a transposition of its own, even one
// of zero. Otherwise the staff's template supplies the value, provided its index lies inside the
// table. A result of zero writes no element.
void CMusicXmlWriter::WriteTranspose(CStaff& staff) {
    const CMidiInstrument* instrument = staff.GetVoice(0);
    std::int32_t transposition = 0;
    if (instrument && instrument->HasOwnTransposition()) {
        transposition = instrument->GetTransposition();
    } else if (const CInstrumentTemplateTable* templates = staff.GetInstrumentTemplates()) {
        if (staff.GetTemplate() >= 0 && staff.GetTemplate() < templates->GetCount())
            transposition = templates->GetAt(staff.GetTemplate()).transposition;
    }
    if (transposition == 0)
        return;
    m_xml.OpenElement("transpose", false, false);
    m_xml.WriteIntegerElement("chromatic", transposition);
    m_xml.CloseElement();
}

// Writes a multi-bar rest or a measure repeat, never both. At the start of a bar the rest count
// wins; the repeat sign is written when there is no count, or at the end of the bar as a stop.
// With neither condition nothing is written.
void CMusicXmlWriter::WriteMeasureStyle(const CMeasure& measure, int staffIndex, bool start) {
    const std::int32_t rests = measure.GetSystem() ? measure.GetSystem()->GetMultiRestCount() : 0;
    if (!((start && rests != 0) || measure.IsRepeatLast()))
        return;
    m_xml.OpenElement("measure-style", false, true);
    m_xml.WriteAttribute("number", staffIndex + 1);
    m_xml.CloseStartTag();
    if (start && rests != 0) {
        m_xml.WriteIntegerElement("multiple-rest", rests);
    } else {
        m_xml.OpenElement("measure-repeat", false, true);
        m_xml.WriteAttribute("type", start ? "start" : "stop");
        m_xml.CloseStartTag();
        m_xml.CloseElement();
    }
    m_xml.CloseElement();
}

void CMusicXmlWriter::WriteMeasureRepeatStops(const TXmlExportPart& exportPart, int index) {
    // Looks ahead so that no empty attributes element is written when no staff repeats.
    const bool any = std::any_of(exportPart.staves.begin(), exportPart.staves.end(), [&](CStaff* staff) {
        const CMeasure* measure = staff->GetMeasure(index);
        return measure && measure->IsRepeatLast();
    });
    if (!any)
        return;
    m_xml.OpenElement("attributes", false, false);
    for (int j = 0; j < static_cast<int>(exportPart.staves.size()); ++j) {
        const CMeasure* measure = exportPart.staves[static_cast<std::size_t>(j)]->GetMeasure(index);
        // Passing false selects the stop form and ignores any rest count. It closes the repeat
        // that the same bar opened in its opening attributes.
        if (measure && measure->IsRepeatLast())
            WriteMeasureStyle(*measure, j, false);
    }
    m_xml.CloseElement();
}

}  // namespace corv
