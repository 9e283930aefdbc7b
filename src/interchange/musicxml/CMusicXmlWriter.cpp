/*
 * Builds one part of a score as a MusicXML document in memory and saves it as the last step. Write
 * drives the run: it fixes the divisions value, groups the staves into export parts, then sends
 * header, defaults, part list and part bodies, in that order, to one shared text writer. The part
 * list has to come before the bodies because it also fills the instrument ids kept in the export
 * parts. A part with no exportable staff, or with too large a divisions value, leaves a notice and
 * saves no file.
 */
#include "interchange/musicxml/CMusicXmlWriter.h"

#include "base/StringTable.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CMidiInstrument.h"
#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "progress/CProgressTask.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/ITuplet.h"

#include <ctime>
#include <numeric>
#include <set>

namespace corv {

namespace {

constexpr int kStrMusicXmlNoStaff = 90860;
constexpr int kStrMusicXmlDivisionsTooLarge = 90861;
// BuildExportParts tests these two grouping bits: a staff without the member bit stands alone, and
// the first bit opens a new group even directly after another one.
constexpr std::uint32_t kGroupMember = 0x100;
constexpr std::uint32_t kGroupFirst = 0x200;

// Replaces the first "%1" of the string with the one-based part number, so index 0 reads as 1. A
// string without the placeholder is returned unchanged.
std::string PartNotice(int stringId, int partIndex) {
    std::string text(GetString(stringId));
    const std::size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(partIndex + 1));
    return text;
}

// tm counts years from 1900 and months from 0, hence the two corrections. If the conversion fails
// the date stays all zeros, which the header writes as 0000-00-00.
TEncodingDate LocalDateNow() {
    TEncodingDate date;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        date.year = local.tm_year + 1900;
        date.month = local.tm_mon + 1;
        date.day = local.tm_mday;
    }
    return date;
}

// 7 gives "07" and 12 gives "12"; negative values pass through without padding.
std::string TwoDigits(int value) {
    return (value >= 0 && value < 10 ? "0" : "") + std::to_string(value);
}

// Divisions per quarter note that make a chunk's duration whole, in 64 bits: 1 for a quarter or longer, 2^(code-4)
// for shorter values, doubled for each dot, times the actual count of each tuplet. Values past `limit` answer
// limit + 1, so a damaged file cannot overflow the product.
std::int64_t DivisionsNeeded(const CDurationChunk& chunk, std::int64_t limit) {
    const int code = chunk.GetDurationCode();
    // A dotted eighth in a triplet, with code 5, gives 2, then 4 for the dot, then 12 for the
    // actual count of 3. The caps on the shift (40) and on the dots (20) keep the value at or
    // below 2^60, inside the signed 64-bit range.
    std::int64_t divisions = code <= CDurationChunk::kQuarter ? 1 : std::int64_t{1} << std::min(code - 4, 40);
    divisions <<= std::clamp(chunk.GetDots(), 0, 20);
    // Testing the limit before each multiplication bounds the product: the left factor is at most
    // `limit` when an int count is applied. A missing tuplet or a count of zero or less leaves the
    // value alone.
    for (int i = 0; i < chunk.GetTupletCount() && divisions <= limit; ++i) {
        const ITuplet* tuplet = chunk.GetTuplet(i);
        if (tuplet && tuplet->GetActualCount() > 0)
            divisions *= tuplet->GetActualCount();
    }
    return std::min(divisions, limit + 1);
}

// 10 x the least common multiple over every duration chunk of the part; -1 when it passes `limit`.
std::int64_t PartDivisions(const CPart& part, std::int64_t limit) {
    std::int64_t lcm = 1;
    const CSystemManager& manager = *part.GetSystemManager();
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        for (const CMeasure* measure : manager.GetStaff(s)->GetMeasures()) {
            if (!measure)
                continue;
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                // Chunks of other kinds give a null `event`, which ends the slot loop before its
                // first pass.
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    if (const CDurationChunk* voice = event->GetVoiceChunk(slot)) {
                        lcm = std::lcm(lcm, DivisionsNeeded(*voice, limit));
                        // Checking after each step keeps the running multiple at or below a tenth
                        // of the limit, so the next std::lcm cannot overflow. A chunk that
                        // answered limit + 1 always ends here, since the multiple is then at least
                        // that large. With a limit of 1048575, the largest multiple accepted is
                        // 104857.
                        if (lcm * 10 > limit)
                            return -1;
                    }
                }
            }
        }
    }
    return lcm * 10;
}

// The program a voice plays: its own, else its staff template's. (A voice that follows its template stores
// 255, which would make "midi-program" 256, outside what the format allows.)
int ProgramOf(const CMidiInstrument* instrument, const CStaff& staff) {
    // Each result is masked to 0..127, so adding one gives a midi-program of 1..128. A template
    // index outside the table falls through to program 0.
    if (instrument && instrument->HasOwnProgram())
        return instrument->GetProgram() & 0x7F;
    const CInstrumentTemplateTable* templates = staff.GetInstrumentTemplates();
    if (templates && staff.GetTemplate() >= 0 && staff.GetTemplate() < templates->GetCount())
        return templates->GetAt(staff.GetTemplate()).program & 0x7F;
    return 0;
}

}  // namespace

// Rebuilds the list from scratch, so calling it again does not duplicate slots; without staves the
// list stays empty.
void TXmlExportPart::CollectVoices() {
    voices.clear();
    for (int v = 0; v < 4 && !staves.empty(); ++v) {
        if (staves.front()->IsVoiceUsed(v))
            voices.push_back(v);
    }
}

// The score is held by reference and must outlive the writer.
CMusicXmlWriter::CMusicXmlWriter(const CScore& score, std::string outputPath)
    : m_score(score), m_outputPath(std::move(outputPath)), m_clock(LocalDateNow) {}

// The last four characters count as the extension, dot included: "song.xml" with index 1 of 3
// becomes "song_part2.xml". A path shorter than four characters gets the suffix in front.
std::string CMusicXmlWriter::PartFileName(const std::string& path, int partIndex, int partCount) {
    if (partCount < 2)
        return path;
    const std::size_t cut = path.size() >= 4 ? path.size() - 4 : 0;
    return path.substr(0, cut) + "_part" + std::to_string(partIndex + 1) + path.substr(cut);
}

bool CMusicXmlWriter::Write(CProgressTask* progress, int partIndex) {
    m_notice.clear();
    // This early exit comes before the progress stage is pushed, so there is nothing to pop. It
    // returns false with an empty notice.
    const auto* part = dynamic_cast<const CPart*>(m_score.GetPart(partIndex));
    if (!part || !part->GetSystemManager())
        return false;
    m_part = part;
    if (progress)
        progress->PushStage(1);
    // Every return after the stage was pushed must go through this lambda, or the progress stages
    // lose their balance. It also drops the beam map, whose keys point into the score.
    const auto finish = [&](bool result) {
        if (progress) {
            progress->Step(1);
            progress->PopStage();
        }
        m_beamStaves.clear();
        return result;
    };

    const std::int64_t divisions = PartDivisions(*part, kMaxDivisions);
    if (divisions < 0) {
        m_notice = PartNotice(kStrMusicXmlDivisionsTooLarge, partIndex);
        return finish(false);
    }
    // The narrowing loses nothing, because PartDivisions returns at most kMaxDivisions, 1048575.
    m_divisions = static_cast<int>(divisions);
    BuildExportParts(*part);
    // A part list without a score-part is not valid MusicXML: a part without exported staves writes no file.
    if (m_exportParts.empty()) {
        m_notice = PartNotice(kStrMusicXmlNoStaff, partIndex);
        return finish(true);
    }

    // A fresh text writer keeps a second Write on the same object from appending to the earlier
    // document.
    m_xml = CXmlTextWriter();
    WriteHeader();
    WriteDefaults(*part);
    WritePartList();
    for (TXmlExportPart& exportPart : m_exportParts)
        WritePart(exportPart);
    // Closes the "score-partwise" element that WriteHeader left open.
    m_xml.CloseElement();

    const std::string path = PartFileName(m_outputPath, partIndex, m_score.GetPartCount());
    return finish(m_xml.Save(path));
}

void CMusicXmlWriter::WriteHeader() {
    m_xml.WriteDeclaration(false);
    m_xml.WriteDoctype(std::string("score-partwise PUBLIC \"") + kPublicId + "\" \"" + kSystemId + "\"");
    m_xml.OpenElement("score-partwise", false, true);
    m_xml.WriteAttribute("version", "2.0");
    m_xml.CloseStartTag();
    m_xml.WriteTextElement("movement-title", m_score.GetTitle());

    m_xml.OpenElement("identification", false, false);
    m_xml.OpenElement("creator", false, true);
    m_xml.WriteAttribute("type", "composer");
    m_xml.CloseStartTag();
    m_xml.WriteText(m_score.GetComposer());
    m_xml.CloseElement();
    m_xml.OpenElement("encoding", false, false);
    m_xml.WriteTextElement("software", "Corvanelle Studio");
    const TEncodingDate date = m_clock ? m_clock() : TEncodingDate{};
    std::string year = std::to_string(date.year);
    // Pads the year to four digits, so 0 becomes "0000"; longer years get no padding.
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    m_xml.WriteTextElement("encoding-date", year + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day));
    for (const char* attribute : {"new-system", "new-page"}) {
        // Opened with true as the second argument, these elements get no CloseElement. The two
        // calls after the loop close "encoding" and "identification".
        m_xml.OpenElement("supports", true, true);
        m_xml.WriteAttribute("attribute", attribute);
        m_xml.WriteAttribute("element", "print");
        m_xml.WriteAttribute("type", "yes");
        m_xml.WriteAttribute("value", "yes");
        m_xml.CloseStartTag();
    }
    m_xml.CloseElement();
    m_xml.CloseElement();
}

void CMusicXmlWriter::WriteDefaults(const CPart& part) {
    m_xml.OpenElement("defaults", false, false);
    m_xml.OpenElement("scaling", false, false);
    m_xml.WriteDoubleElement("millimeters", 6.0);
    m_xml.WriteIntegerElement("tenths", 40);
    m_xml.CloseElement();

    const CPageTemplateList& templates = part.GetPageTemplates();
    const std::int32_t kind = templates.GetLayoutKind();
    // A layout that comes from recognition gets no "page-layout" at all, only the scaling.
    if (kind != kLayoutFromRecognition) {
        m_xml.OpenElement("page-layout", false, false);
        if (kind == kLayoutLooseLeaf || kind == kLayoutLooseLeafWithHeader) {
            WritePageSize(templates.GetTemplate(0));
            WritePageMargins(templates.GetTemplate(0).GetMargins(), "both", false);
        } else if (kind == kLayoutFacing || kind == kLayoutFacingWithHeader) {
            WritePageSize(templates.GetTemplate(2));
            WritePageMargins(templates.GetTemplateForPage(2).GetMargins(), "odd", false);
            WritePageMargins(templates.GetTemplateForPage(1).GetMargins(), "even", false);
        } else if (kind == kLayoutCenterOnPage) {
            const CPageTemplate page = templates.GetTemplateForPage(0);
            WritePageSize(page);
            WritePageMargins(page.GetMargins(), "both", false);
        } else {
            // Any other kind falls back to US Letter without margins. At 54 units per tenth and
            // 0.15 mm per tenth, 77724 is 215.9 mm (8.5 inches) and 100584 is 279.4 mm (11
            // inches).
            CPageTemplate letter;
            letter.SetSize(77724, 100584);
            WritePageSize(letter);
        }
        m_xml.CloseElement();
    }
    m_xml.CloseElement();
}

// MusicXML fixes the order: height, then width, then margins. The cast keeps the fraction of a
// tenth that integer division would drop.
void CMusicXmlWriter::WritePageSize(const CPageTemplate& page) {
    m_xml.WriteDoubleElement("page-height", static_cast<double>(page.GetHeight()) / kPageUnitsPerTenth);
    m_xml.WriteDoubleElement("page-width", static_cast<double>(page.GetWidth()) / kPageUnitsPerTenth);
}

void CMusicXmlWriter::WritePageMargins(const TPageMargins& margins, const char* marginsType, bool halfBottom) {
    m_xml.OpenElement("page-margins", false, marginsType != nullptr);
    if (marginsType) {
        m_xml.WriteAttribute("type", marginsType);
        m_xml.CloseStartTag();
    }
    // Dividing by a double keeps fractions: a margin of 27 units becomes 0.5 tenths.
    const double unit = kPageUnitsPerTenth;
    m_xml.WriteDoubleElement("left-margin", margins.left / unit);
    m_xml.WriteDoubleElement("right-margin", margins.right / unit);
    m_xml.WriteDoubleElement("top-margin", margins.top / unit);
    m_xml.WriteDoubleElement("bottom-margin", (halfBottom ? margins.bottom / 2 : margins.bottom) / unit);
    m_xml.CloseElement();
}

// Gives each export part at least one staff, because a part is only created when a staff is about
// to be added. The later calls to staves.front() rely on that. Flags of 0x300, 0x100 and 0 on
// three ordinary staves give P1 with two staves and P2 with one.
void CMusicXmlWriter::BuildExportParts(const CPart& part) {
    m_exportParts.clear();
    const CSystemManager& manager = *part.GetSystemManager();
    bool startNew = true;
    for (int i = 0; i < manager.GetStaffCount(); ++i) {
        CStaff* staff = manager.GetStaff(i);
        if (!staff)
            continue;
        const std::uint32_t flags = staff->GetGrouping();
        if (!(flags & kGroupMember) || (flags & kGroupFirst))
            startNew = true;
        // The skip comes after the flag test on purpose of order: when an ossia opens a group,
        // `startNew` stays set and the next ordinary staff starts the part.
        if (staff->IsOssia())
            continue;
        if (startNew) {
            m_exportParts.emplace_back();
            // The size is read after the new entry was added, so numbering starts at P1.
            m_exportParts.back().id = "P" + std::to_string(m_exportParts.size());
        }
        m_exportParts.back().staves.push_back(staff);
        startNew = false;
    }
}

void CMusicXmlWriter::WritePartList() {
    m_xml.OpenElement("part-list", false, false);
    for (TXmlExportPart& exportPart : m_exportParts) {
        m_xml.OpenElement("score-part", false, true);
        m_xml.WriteAttribute("id", exportPart.id);
        m_xml.CloseStartTag();
        // The first staff alone decides the name, the abbreviation and whether the whole part is
        // written as percussion.
        const CStaff& first = *exportPart.staves.front();
        std::string name = first.GetName();
        std::string abbreviation = first.GetAbbreviation();
        // A piano stored as separate right and left hand staves is one MusicXML part, so the hand
        // is dropped from its name.
        if (name == "PianoR" || name == "PianoL") {
            name = "Piano";
            abbreviation = "Pno";
        }
        m_xml.WriteTextElement("part-name", name);
        m_xml.WriteTextElement("part-abbreviation", abbreviation);
        if (first.IsPercussion())
            WritePercussionInstruments(exportPart);
        else
            WriteInstruments(exportPart);
        m_xml.CloseElement();
    }
    m_xml.CloseElement();
}

void CMusicXmlWriter::WritePercussionInstruments(TXmlExportPart& exportPart) {
    // One array serves all staves of the part, so a key played on several staves still gets a
    // single id.
    std::array<bool, 256> used{};
    for (CStaff* staff : exportPart.staves)
        staff->MarkUsedKeys(used);
    const auto idOf = [&](int key) { return exportPart.id + "-M" + std::to_string(key); };
    for (int key = 0; key < 256; ++key) {
        if (!used[static_cast<std::size_t>(key)])
            continue;
        m_xml.OpenElement("score-instrument", false, true);
        m_xml.WriteAttribute("id", idOf(key));
        m_xml.CloseStartTag();
        m_xml.WriteTextElement("instrument-name", "MIDI" + std::to_string(key + 1));
        m_xml.CloseElement();
    }
    // A second pass is needed because MusicXML wants every "score-instrument" of a part before the
    // first "midi-instrument".
    for (int key = 0; key < 256; ++key) {
        if (!used[static_cast<std::size_t>(key)])
            continue;
        m_xml.OpenElement("midi-instrument", false, true);
        m_xml.WriteAttribute("id", idOf(key));
        m_xml.CloseStartTag();
        // Channel 10 is the General MIDI percussion channel. Key numbers count from 0 here and
        // from 1 in the file: key 35 has the id "P1-M35" in part P1, but a midi-unpitched of 36.
        m_xml.WriteIntegerElement("midi-channel", 10);
        m_xml.WriteIntegerElement("midi-program", 1);
        m_xml.WriteIntegerElement("midi-unpitched", key + 1);
        m_xml.CloseElement();
    }
}

void CMusicXmlWriter::WriteInstruments(TXmlExportPart& exportPart) {
    // Instruments in the order they were first met: their ids are written once, and every staff and voice
    // that plays one names that id.
    struct TWritten {
        CMidiInstrument* instrument;
        CStaff* staff;
        std::string id;
    };
    std::vector<TWritten> written;
    exportPart.instrumentIds.clear();
    for (int s = 0; s < static_cast<int>(exportPart.staves.size()); ++s) {
        CStaff& staff = *exportPart.staves[static_cast<std::size_t>(s)];
        for (int v = 0; v < 4; ++v) {
            if (!staff.IsVoiceUsed(v))
                continue;
            CMidiInstrument* instrument = staff.GetVoice(v);
            // Instruments are matched by address, not by content, so two equal but separate
            // objects get two ids. Voices with a null instrument match each other and share one
            // entry.
            auto met = std::find_if(written.begin(), written.end(),
                                    [&](const TWritten& entry) { return entry.instrument == instrument; });
            if (met != written.end()) {
                exportPart.instrumentIds[{s, v}] = met->id;
                continue;
            }
            const std::string id = exportPart.id + "-S" + std::to_string(s) + "V" + std::to_string(v);
            // The staff is kept with the instrument because ProgramOf may need its template. When
            // several staves share an instrument without a program of its own, the first staff's
            // template decides.
            written.push_back({instrument, &staff, id});
            exportPart.instrumentIds[{s, v}] = id;
            m_xml.OpenElement("score-instrument", false, true);
            m_xml.WriteAttribute("id", id);
            m_xml.CloseStartTag();
            m_xml.WriteTextElement("instrument-name", staff.GetVoiceInstrumentName(v));
            m_xml.CloseElement();
        }
    }
    for (const auto& [instrument, staff, id] : written) {
        m_xml.OpenElement("midi-instrument", false, true);
        m_xml.WriteAttribute("id", id);
        m_xml.CloseStartTag();
        const int channel = instrument ? instrument->GetChannel() : 0;
        const int program = ProgramOf(instrument, *staff);
        // A voice without an instrument gets channel 1, volume 100 and pan 64, which are converted
        // below like stored values.
        const double volume = instrument ? instrument->GetVolume() : 100;
        const double pan = instrument ? instrument->GetPan() : 64;
        m_xml.WriteIntegerElement("midi-channel", channel + 1);
        m_xml.WriteIntegerElement("midi-program", (program & 0xFF) + 1);
        // Scales 0..127 to a percentage and truncates: 127 gives 100, and 100 gives 78.
        m_xml.WriteIntegerElement("volume", static_cast<int>(volume * 100 / 127));
        // Maps 0..127 to -90..90 degrees around 63.5. The cast truncates toward zero, so the usual
        // centre of 64 (about 0.7) becomes 0.
        m_xml.WriteIntegerElement("pan", static_cast<int>((pan - 63.5) * 90 / 63.5));
        m_xml.CloseElement();
    }
}

void CMusicXmlWriter::WritePart(TXmlExportPart& exportPart) {
    // Hyphen state belongs to one part; left in place, a syllable ending the previous part could
    // affect the lyrics of this one.
    m_lyricLines.clear();
    m_xml.WriteSeparatorComment();
    m_xml.OpenElement("part", false, true);
    m_xml.WriteAttribute("id", exportPart.id);
    m_xml.CloseStartTag();
    // Voices and slur ends are gathered before the first measure, since WriteMeasure receives the
    // part as const.
    exportPart.CollectVoices();
    FindSlurEnds(exportPart);
    m_current = &exportPart;
    // The first staff sets the number of measures written for all staves of the part.
    const int measures = exportPart.staves.front()->GetMeasureCount();
    for (int index = 0; index < measures; ++index)
        WriteMeasure(exportPart, index);
    // `m_current` points into `m_exportParts`, which the next Write rebuilds, so it is reset once
    // the measures are done.
    m_current = nullptr;
    m_xml.CloseElement();
}

}  // namespace corv
