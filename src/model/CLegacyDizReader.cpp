/*
 * Reads an old-layout score from a big-endian stream and builds the document's objects as it goes:
 * tables and titles first, then parts, each with its staves, pages, lines and staff blocks. The
 * file is walked strictly in order, with version gates deciding which bytes exist, so a wrong
 * length anywhere shifts everything after it. A line's first staff block is read twice: once to
 * make systems, barlines and measures from its barline records, then again for its symbols. The
 * current part, line, page resolution and last barline are kept in members, so the methods depend
 * on being called in this nesting. Bad sizes mark the stream as damaged and end the read.
 */
#include "model/CLegacyDizReader.h"
#include "model/LegacyRecordKinds.h"

#include "base/CDizReadStream.h"
#include "base/DizFormat.h"
#include "base/IDizDocument.h"
#include "base/KindCode.h"
#include "base/StringTable.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "platform/CodePage.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corv {

using legacy::KindIs;
using legacy::StaffPosition;

namespace {

constexpr int kVoiceCount = 4;
// 64 bytes of name, 20 of 32-bit numbers, 8 single bytes, 32 of face name, 8 for colour and flags.
constexpr int kStyleBytes = 132;
constexpr int kMinRecordBytes = 5;  // kind and count
// The minimums are lower bounds used to refuse a count before looping on it: count times minimum
// must fit in the bytes left. A staff entry takes 11 bytes from version 273 on and 15 before, both
// in a part and in a line.
constexpr int kMinStaffEntryBytes = 11;
constexpr int kMinPageBytes = 30;
// Four 16-bit fields before the entries, then 8 skipped bytes and one more 16-bit field: 8 + 8 +
// 2, for a line with no entries.
constexpr int kMinLineBytes = 18;

// Version gates of the old layout.
constexpr int kStylesVersion = 267;          // text styles from here on
constexpr int kTextAreaVersion = 266;        // staff blocks with a text area, lyric offsets
// Tested with >, so 276 is the first version without the block, the same version that brings the
// template index.
constexpr int kLastOldBlockVersion = 275;    // the old block up to here
constexpr int kWideStaffEntryVersion = 273;  // four bytes fewer from here on
constexpr int kTemplateIndexVersion = 276;   // staff names start with a template index
constexpr int kWideTypeVersion = 278;
constexpr int kTupletFieldsVersion = 280;
constexpr int kFlagsVersion = 285;           // record headers with a flags byte and a 16-bit x offset
constexpr int kFirstOwnStylesVersion = 298;  // styles stored for every slot
// Same number as kVoiceVersion but tested with >: a version 291 file has voices in its records and
// no drum track; 292 has both.
constexpr int kDrumTrackAfterVersion = 291;
constexpr int kVoiceVersion = 291;

constexpr std::uint32_t kSbeg = MakeKind("sbeg");
constexpr std::uint32_t kBarl = MakeKind("barl");
constexpr std::uint32_t kSend = MakeKind("send");

// Bits e-1 .. e+c-2 for an ending info's low four bits e and an ending count c; no bits when e is 0. Bits
// past the 32 a mask holds are dropped.
std::uint32_t EndingNumbers(int info, int count) {
    // Info 2 with count 2 gives bits 1 and 2, a mask of 6. The bits above the low four are left to
    // the caller, which reads them as the mark for an ending's end.
    const int first = info & 15;
    if (first == 0)
        return 0;
    std::uint32_t mask = 0;
    for (int bit = first - 1; bit < first - 1 + count && bit < 32; ++bit)
        mask |= 1U << bit;
    return mask;
}

// The folder of a path with its separator; empty when the path has none. Old documents name their scans with
// backslashes; a document on this system lies in a folder of slashes.
std::string FolderOfPath(const std::string& path) {
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// The numbers in a text style are little-endian, unlike the rest of what this reader takes apart.
// The bytes are widened to unsigned before shifting so that a high top byte can't shift into a
// sign bit: F4 FF FF FF gives -12.
std::int32_t LittleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24));
}

}  // namespace

CLegacyDizReader::CLegacyDizReader(CDizReadStream& in, CScore& score, std::int32_t& idCounter,
                                   CInstrumentList* instruments)
    : m_in(in), m_score(score), m_idCounter(idCounter), m_instruments(instruments), m_version(in.GetVersion()) {}

// Pixels of the scanned page become page units, so 300 pixels at a resolution of 300 are one inch.
// The product is formed in 64 bits to keep it from overflowing, and the division drops the
// fraction. ReadPage must have set a nonzero m_resolution first.
std::int32_t CLegacyDizReader::Scaled(std::int32_t pixels) const {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixels) * kPageUnitsPerInch / m_resolution);
}

// A skip past the end leaves the position alone and marks the stream damaged. That is why many
// callers ignore the result: a later IsDamaged() check stops them. Comparing with the bytes left
// avoids a sum that could overflow.
bool CLegacyDizReader::Skip(int bytes) {
    if (bytes > m_in.Size() - m_in.Position()) {
        m_in.MarkDamaged();
        return false;
    }
    m_in.SetPosition(m_in.Position() + bytes);
    return true;
}

// Reads a text field of fixed size. The text ends at its first zero byte or, when it fills the
// field, at the field's end, so a missing terminator can't lead past the buffer.
std::string CLegacyDizReader::ReadText(int size) {
    std::vector<char> field(static_cast<std::size_t>(size), '\0');
    m_in.ReadStringToBuffer(field.data(), size, kTextCodeUtf8);
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

// Reads the whole score; false means the file is damaged, and objects made up to then are already
// in place. The sections lie back to back without a directory, so none of these steps can be moved
// or left out.
bool CLegacyDizReader::Read(std::vector<CScoreObject*>& list, std::vector<TObjectId>& partIds) {
    // Only the address is kept, so the caller's list must stay alive while parts are being read.
    m_list = &list;
    if (m_version >= kStylesVersion && !ReadTextStyles())
        return false;
    if (!ReadStaffSizes())
        return false;
    if (!m_score.GetInstrumentTemplates().Read(m_in))
        return false;
    if (m_version > kDrumTrackAfterVersion && !m_score.GetDrumTrack().Read(m_in))
        return false;
    if (!Skip(22) || !SkipOldBlock())
        return false;
    const int partCount = static_cast<int>(m_in.ReadBE(2));
    m_score.SetTitle(ReadText(48));
    m_score.SetComposer(ReadText(48));
    // These gates add up. A version 286 file passes 2 + 2 + 2 bytes, then the block with its own
    // length, then 518 bytes; the 33 bytes come only from 287 on.
    if (m_version > 285)
        Skip(2);
    Skip(2);
    if (m_version > 264)
        Skip(2);
    if (m_version > 270)
        Skip(static_cast<int>(m_in.ReadBE(2)));
    if (m_version > 275)
        Skip(518);
    if (m_version > 286)
        Skip(33);
    for (int part = 0; part < partCount && !m_in.IsDamaged(); ++part) {
        if (!ReadPart(partIds))
            return false;
    }
    return !m_in.IsDamaged();
}

bool CLegacyDizReader::ReadTextStyles() {
    const int count = static_cast<int>(m_in.ReadBE(2));
    // Checked before the table is sized, so a corrupt count can't make it grow for data that isn't
    // there.
    if (m_in.IsDamaged() || static_cast<long>(count) * kStyleBytes > m_in.Size() - m_in.Position()) {
        m_in.MarkDamaged();
        return false;
    }
    CETextStyleMgr& styles = m_score.GetTextStyles();
    // Before version 298 a file lacks the styles of slots 2 to 4, so the table gets three more
    // slots than the file has styles. With 10 stored styles, 0 and 1 keep their slots, 2 goes to
    // slot 5 and 9 goes to slot 12, the last of 13.
    const bool ownSlots = m_version >= kFirstOwnStylesVersion;
    if (!ownSlots)
        styles.SetSize(std::max(count + 3, CETextStyleMgr::kFixedStyleCount));
    else
        styles.SetSize(count);
    for (int i = 0; i < count; ++i) {
        std::array<std::uint8_t, kStyleBytes> raw{};
        m_in.ReadBytes(raw.data(), kStyleBytes);
        tagETextStyle style;
        std::memcpy(style.name, raw.data(), sizeof style.name);
        style.name[sizeof style.name - 1] = '\0';  // a name that fills its field still ends
        // The name's field is 64 bytes wide in the file, whatever part of it the memcpy above
        // took.
        const std::uint8_t* p = raw.data() + 64;
        style.lfHeight = LittleEndian32(p);
        style.lfWidth = LittleEndian32(p + 4);
        style.lfEscapement = LittleEndian32(p + 8);
        style.lfOrientation = LittleEndian32(p + 12);
        style.lfWeight = LittleEndian32(p + 16);
        p += 20;
        style.lfItalic = p[0];
        style.lfUnderline = p[1];
        style.lfStrikeOut = p[2];
        style.lfCharSet = p[3];
        style.lfOutPrecision = p[4];
        style.lfClipPrecision = p[5];
        style.lfQuality = p[6];
        style.lfPitchAndFamily = p[7];
        p += 8;
        std::memcpy(style.lfFaceName, p, sizeof style.lfFaceName);
        style.lfFaceName[sizeof style.lfFaceName - 1] = '\0';
        p += 32;
        style.colour = static_cast<std::uint32_t>(LittleEndian32(p));
        style.flags = LittleEndian32(p + 4);
        int slot = i;
        if (!ownSlots && i >= 2)
            slot = i + 3;  // the three fixed styles of slots 2..4 came later
        // In these files the first two styles take their names from the string table instead of
        // the stored ones. Clearing the field and copying at most one byte less than its size
        // keeps the name terminated.
        if (!ownSlots && i < 2) {
            const std::string_view name = GetString(i == 0 ? 24580 : 24581);
            std::memset(style.name, 0, sizeof style.name);
            std::memcpy(style.name, name.data(), std::min(name.size(), sizeof style.name - 1));
        }
        styles.SetAtGrow(slot, style);
    }
    // Covers the whole table, including slots the file didn't fill. As in a Windows LOGFONT, a
    // negative height means the height of the characters rather than of the cell, and a width of 0
    // lets the font's own proportions decide.
    for (int i = 0; i < styles.GetSize(); ++i) {
        tagETextStyle& style = styles.GetAt(i);
        // |INT_MIN| has no value: such a height stays as it is, which is negative already.
        if (style.lfHeight > 0)
            style.lfHeight = -style.lfHeight;
        style.lfWidth = 0;
    }
    return !m_in.IsDamaged();
}

// Fills the table of size pairs that line entries index by sizeIndex. A count of 0 or a negative
// one is a valid empty table, but then a line with any staff entry is refused as damaged, since no
// index can fit.
bool CLegacyDizReader::ReadStaffSizes() {
    const auto count = static_cast<std::int16_t>(m_in.ReadBE(2));
    if (count < 1)
        return !m_in.IsDamaged();
    if (count * 4 > m_in.Size() - m_in.Position()) {
        m_in.MarkDamaged();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const auto a = static_cast<std::int16_t>(m_in.ReadBE(2));
        const auto b = static_cast<std::int16_t>(m_in.ReadBE(2));
        m_staffSizes.emplace_back(a, b);
    }
    return true;
}

// Passes over a block that stands both in the file's head and in each part up to version 275. An
// entry is 15 bytes before version 273 and 11 from then on, so three entries at version 272 take 4
// + 2 + 45 = 51 bytes.
bool CLegacyDizReader::SkipOldBlock() {
    if (m_version > kLastOldBlockVersion)
        return true;
    Skip(4);
    const int count = static_cast<int>(m_in.ReadBE(2));
    const int entry = 7 + (m_version < kWideStaffEntryVersion ? 4 : 0) + 4;
    return Skip(count * entry);
}

// Builds one part with its staves and then its pages. The part object is made only after the staff
// count has passed its check, and its id goes into partIds in file order.
bool CLegacyDizReader::ReadPart(std::vector<TObjectId>& partIds) {
    Skip(4);
    Skip(22);
    if (!SkipOldBlock() || !Skip(4))
        return false;
    const int staffCount = static_cast<int>(m_in.ReadBE(2));
    if (m_in.IsDamaged() || staffCount * kMinStaffEntryBytes > m_in.Size() - m_in.Position()) {
        m_in.MarkDamaged();
        return false;
    }
    m_part = Make(new CPart(NextId()));
    partIds.push_back(m_part->GetId());
    // BuildLineSystems carries the last barline from one line to the next. Clearing it here makes
    // the first line of a part start with a barline of its own instead of the previous part's.
    m_barline = nullptr;
    m_event = nullptr;
    m_stem = nullptr;
    m_note = nullptr;
    m_staves.clear();
    // Link numbers count within a part: a marking never reaches into another part.
    m_beams.clear();
    m_ties.clear();
    m_tupletEnds.clear();
    m_arpeggios.clear();
    m_pedalLines.clear();
    for (int index = 0; index < staffCount; ++index) {
        Skip(3);
        std::array<std::uint8_t, kVoiceCount> programs{};
        for (std::uint8_t& program : programs)
            program = static_cast<std::uint8_t>(m_in.ReadBE(1));
        if (m_version < kWideStaffEntryVersion)
            Skip(4);
        m_in.ReadBE(2);
        const std::uint32_t setting = m_in.ReadBE(2);
        auto* staff = Make(new CStaff(NextId()));
        staff->SetIndex(index);
        staff->SetPartReference(m_part->GetId());
        staff->SetGrouping(setting);
        m_part->AddStaffRef(staff->GetId());
        // Without an instrument list the staves are still made, just without voice objects. The
        // four programs were read above regardless, because their bytes have to be consumed.
        for (int voice = 0; voice < kVoiceCount && m_instruments; ++voice) {
            CMidiInstrument* instrument = m_instruments->CreateInstrument();
            if (!instrument)
                continue;
            instrument->SetProgram(programs[static_cast<std::size_t>(voice)]);
            staff->SetVoiceObject(instrument, voice);
        }
        m_staves.push_back(staff);
    }
    // Names need a second pass since the file stores them after the entries of all staves. Both
    // texts are read even when a template index makes them unused, to keep the position right.
    // Before version 276 there is no index, and -1 selects the stored names.
    for (CStaff* staff : m_staves) {
        const int templateIndex = m_version >= kTemplateIndexVersion ? static_cast<std::int16_t>(m_in.ReadBE(2)) : -1;
        std::string name = ReadText(128);
        std::string abbreviation = ReadText(16);
        if (templateIndex != -1) {
            staff->SetTemplate(templateIndex);
        } else {
            staff->SetName(std::move(name));
            staff->SetAbbreviation(std::move(abbreviation));
        }
    }
    // 1280 bytes in versions 276 to 287, 1440 from 288 on.
    if (m_version > kLastOldBlockVersion)
        Skip((m_version >= 288 ? 36 : 32) * 40);
    if (m_version > 281)
        Skip(3);
    if (m_version > 282)
        Skip(1);
    m_part->SetName(ReadText(128));
    ReadText(16);
    const int pageCount = static_cast<int>(m_in.ReadBE(2));
    if (m_in.IsDamaged() || pageCount * kMinPageBytes > m_in.Size() - m_in.Position()) {
        m_in.MarkDamaged();
        return false;
    }
    for (int page = 0; page < pageCount; ++page) {
        if (!ReadPage(page))
            return false;
    }
    // Left until the last page is read, when all systems and measures of the part exist.
    PlaceTupletEnds();
    m_part->GetPageTemplates().SetLayoutKind(0);
    return !m_in.IsDamaged();
}

// Reads a page's template, image name and lines. Every length on the page is in pixels of its own
// resolution, so pages of one part may differ in scale.
bool CLegacyDizReader::ReadPage(int pageIndex) {
    Skip(2);
    CPageTemplate pageTemplate;
    int resolution = 0;
    // A resolution of 0 can't size anything on the page: the file is damaged.
    if (!pageTemplate.ReadLegacy(m_in, resolution)) {
        m_in.MarkDamaged();
        return false;
    }
    // Must be set before the first line is read: Scaled() divides by it.
    m_resolution = resolution;
    m_part->GetPageTemplates().AddRecognizedPage(pageTemplate);
    const std::string imagePath = ReadText(256);
    const int imagePage = static_cast<int>(m_in.ReadBE(2));  // 1-based
    // A page recognised from a scan names the scan's file; a file moved with its document is looked for in
    // the document's folder.
    if (imagePath.find('\\') != std::string::npos && !m_in.IsDamaged())
        m_part->SetPageImage(pageIndex, imagePath, imagePage, FolderOfPath(m_in.GetPath()),
                             m_in.GetDocument() ? m_in.GetDocument()->GetPageImageReader() : nullptr);
    const int lineCount = static_cast<int>(m_in.ReadBE(2));
    if (m_in.IsDamaged() || lineCount * kMinLineBytes > m_in.Size() - m_in.Position()) {
        m_in.MarkDamaged();
        return false;
    }
    for (int line = 0; line < lineCount; ++line) {
        if (!ReadLine())
            return false;
    }
    return true;
}

// Reads the staff entries of one line, builds the line's systems from the first staff block, then
// fills the measures staff by staff. There is one block for each entry, in the same order.
bool CLegacyDizReader::ReadLine() {
    Skip(2);
    m_in.ReadBE(2);
    m_in.ReadBE(2);
    const int entryCount = static_cast<int>(m_in.ReadBE(2));
    if (m_in.IsDamaged() || entryCount * kMinStaffEntryBytes > m_in.Size() - m_in.Position()) {
        m_in.MarkDamaged();
        return false;
    }
    std::vector<TLineEntry> entries(static_cast<std::size_t>(entryCount));
    for (TLineEntry& entry : entries) {
        entry.staffIndex = static_cast<int>(m_in.ReadBE(1));
        Skip(1);
        entry.sizeIndex = static_cast<int>(m_in.ReadBE(1));
        Skip(4);
        if (m_version < kWideStaffEntryVersion)
            Skip(4);
        entry.gap = Scaled(static_cast<std::int32_t>(m_in.ReadBE(2)));
        m_in.ReadBE(2);
        // Indexes name a staff of the part and an entry of the staff-size table, or the file is damaged.
        if (entry.staffIndex >= static_cast<int>(m_staves.size()) ||
            entry.sizeIndex >= static_cast<int>(m_staffSizes.size())) {
            m_in.MarkDamaged();
            return false;
        }
    }
    Skip(8);
    m_in.ReadBE(2);
    if (m_in.IsDamaged())
        return false;

    // Cleared before the early return below, so that an empty line doesn't leave the previous
    // line's systems in place.
    m_lineSystems.clear();
    m_measureRows.clear();
    if (entries.empty())
        return true;
    // The systems must exist before any symbol can be placed, yet their barlines lie among the
    // first staff's records. So the first block is read for its barlines, and the position goes
    // back here to read it again for its symbols.
    const int firstBlock = m_in.Position();
    std::vector<TRecord> records;
    std::vector<std::uint8_t> textArea;
    if (!ReadStaffBlock(records, textArea))
        return false;
    BuildLineSystems(records);
    m_in.SetPosition(firstBlock);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TLineEntry& entry = entries[i];
        const int b = m_staffSizes[static_cast<std::size_t>(entry.sizeIndex)].second;
        // The gap between two staves is split between them. With gaps of 40 and 60, the first
        // staff gets 0 above and 20 below, the second 20 above and 30 below.
        const std::int32_t above = i == 0 ? 0 : entries[i - 1].gap / 2;
        // Here b is divided by 4 before scaling and loses its remainder, so 30 counts as 7.
        // symbolSpace further down divides last and keeps that precision, so the two values can
        // differ.
        const std::int32_t measureSpace = static_cast<std::int32_t>(b / 4 * kPageUnitsPerInch / m_resolution);
        for (CMeasure* measure : m_measureRows[static_cast<std::size_t>(entry.staffIndex)]) {
            measure->SetShown(true);
            measure->SetParam(2, measureSpace);
            measure->SetParam(0, above);
            measure->SetParam(1, entry.gap / 2);
        }
        if (!ReadStaffBlock(records, textArea))
            return false;
        // Has to be this staff's own area before its symbols are built, as text and lyric offsets
        // in the records count within one block.
        m_textArea = textArea;
        const auto symbolSpace =
            static_cast<std::int32_t>(static_cast<std::int64_t>(b) * kPageUnitsPerInch / m_resolution / 4);
        BuildSymbols(records, entry.staffIndex, symbolSpace);
    }
    return true;
}

// Reads one staff's records up to and including its "send" record, then its text area. The buffers
// are reused between staves, so the records are cleared first and the area is resized to this
// block's length, 0 before version 266.
bool CLegacyDizReader::ReadStaffBlock(std::vector<TRecord>& records, std::vector<std::uint8_t>& textArea) {
    records.clear();
    Skip(2);
    // BuildLineSystems uses the third value minus the first as the x of a line end that has no
    // barline.
    for (std::int32_t& value : m_lineValues)
        value = Scaled(static_cast<std::int32_t>(m_in.ReadBE(2)));
    if (m_version > 278)
        Skip(2);
    Skip(4 + 6);
    const int total = static_cast<int>(m_in.ReadBE(2));
    const int textLength = m_version >= kTextAreaVersion ? static_cast<int>(m_in.ReadBE(2)) : 0;
    int counted = 0;
    bool ended = false;
    // Every record takes at least its kind and count bytes, so a block can't hold more records than that.
    while (!ended && !m_in.IsDamaged()) {
        TRecord record;
        if (!ReadRecord(record))
            return false;
        counted += record.count;
        ended = record.kind == kSend;
        records.push_back(record);
    }
    // Records behind the end record are read only to move the position to the text area, and are
    // dropped. Reading goes on until counted exceeds total: with both at 12, one more record is
    // read.
    while (counted <= total && !m_in.IsDamaged()) {
        TRecord trailing;
        if (!ReadRecord(trailing))
            return false;
        counted += std::max(trailing.count, 1);  // a count of 0 would never end the loop on its own
    }
    if (textLength > m_in.Size() - m_in.Position()) {
        m_in.MarkDamaged();
        return false;
    }
    textArea.resize(static_cast<std::size_t>(textLength));
    m_in.ReadBytes(textArea.data(), textLength);
    return !m_in.IsDamaged();
}

bool CLegacyDizReader::ReadRecord(TRecord& record) {
    if (m_in.Size() - m_in.Position() < kMinRecordBytes) {
        m_in.MarkDamaged();
        return false;
    }
    record.kind = m_in.ReadBE(4);
    // Up to version 284 only the low seven bits are the count, so a byte of 0x85 means 5. From 285
    // on the whole byte counts, and the offset is signed: 0xFFF6 is -10 pixels before scaling.
    if (m_version < kFlagsVersion) {
        record.count = static_cast<int>(m_in.ReadBE(1) & 0x7F);
        record.xOffset = static_cast<std::int32_t>(m_in.ReadBE(1));
    } else {
        record.count = static_cast<int>(m_in.ReadBE(1));
        record.flags = static_cast<int>(m_in.ReadBE(1));
        record.xOffset = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
    }
    // The kind is read big-endian, so its fourth character is the low byte. Kinds ending in ~ or ^
    // are stored without the four rectangle fields, and reading them would swallow 8 bytes of the
    // body.
    const char last = static_cast<char>(record.kind & 0xFF);
    if (last != '~' && last != '^') {
        record.left = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
        record.top = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
        record.right = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
        record.bottom = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
    }
    ReadBody(record);
    return !m_in.IsDamaged();
}

// Reads what follows a record's header, keeping the fields needed for building and skipping the
// rest. Each branch must use up exactly the body's length for the version, or the next record's
// kind is read from the wrong place. A kind not listed, such as "sbeg" or "send", uses no body
// bytes. Reading past the end shows only in the stream's damage flag, which ReadRecord checks
// afterwards.
void CLegacyDizReader::ReadBody(TRecord& r) {
    const int v = m_version;
    const std::uint32_t k = r.kind;
    auto u8 = [this] { return static_cast<int>(m_in.ReadBE(1)); };
    auto u16 = [this] { return static_cast<int>(m_in.ReadBE(2)); };
    auto voice = [this, &r] { r.voice = static_cast<std::int16_t>(m_in.ReadBE(2)) % kVoiceCount; };
    if (KindIs(k, {"acct", "all8", "cres", "ritt"})) {
        r.link = u16();
        u16();
        r.type = v < kWideTypeVersion ? u8() : u16();
        if (KindIs(k, {"cres", "acct"}) && v > 289)
            Skip(2);
        if (KindIs(k, {"ritt"}) && v > 296)
            Skip(2);
        if (KindIs(k, {"cres", "all8"}) && v >= kVoiceVersion)
            voice();
    } else if (KindIs(k, {"acc^", "all^", "cre^", "rit^"})) {
        // Nothing but the voice is kept from these kinds. The gates combine: "acc^" skips 7 bytes
        // at version 277, 6 at 280 and 10 at 290.
        Skip(6);
        if (v < kWideTypeVersion)
            Skip(1);
        if (v > 283)
            Skip(2);
        if (KindIs(k, {"cre^", "acc^"}) && v > 289)
            Skip(2);
        if (KindIs(k, {"rit^"}) && v > 296)
            Skip(2);
        if (KindIs(k, {"cre^", "all^"}) && v >= kVoiceVersion)
            voice();
    } else if (KindIs(k, {"bowg", "brth", "fing", "pedl"})) {
        r.type = u8();
    } else if (KindIs(k, {"slur", "slu-", "tieb", "tie-"})) {
        r.link = u16();
        Skip(1);
        for (auto& point : r.points) {
            point[0] = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
            point[1] = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
        }
        Skip(4);
        const bool slur = KindIs(k, {"slur", "slu-"});
        // Called once the points are read and scaled. The second argument is true for a tie and
        // false for a slur.
        if (v < kTextAreaVersion)
            ComputeOldCurve(r, !slur);
        // Slurs have a voice from version 291 on, ties only from 294.
        if ((slur && v >= kVoiceVersion) || (!slur && v >= 294))
            voice();
        if (slur && v >= 295)
            Skip(1);
    } else if (KindIs(k, {"tmsg"})) {
        Skip(2);
        r.numerator = u8();
        r.denominator = u8();
    } else if (KindIs(k, {"tri-"})) {
        Skip(3);
        if (v >= kVoiceVersion)
            voice();
    } else if (KindIs(k, {"tril"})) {
        r.link = u16();
        r.type = u8();
        if (v >= 292)
            Skip(1);
        if (v >= kVoiceVersion)
            voice();
    } else if (KindIs(k, {"tupl"})) {
        r.link = u16();
        Skip(v >= kTupletFieldsVersion ? 6 : 2);
        r.numerator = u8();
        r.denominator = u8();
        Skip(4);
    } else if (KindIs(k, {"tup~"})) {
        r.link = u16();
        Skip(6);
    } else if (KindIs(k, {"vrte", "grcn"})) {
        Skip(6);
        // Same gate as the text area itself: older blocks have nothing for the offset to point
        // into.
        if (v >= kTextAreaVersion)
            r.lyricOffset = u16();
    } else if (KindIs(k, {"temk"})) {
        r.type = u16();
        r.numerator = u16();
    } else if (KindIs(k, {"temp"})) {
        r.type = u8();
        Skip(v > 289 ? 5 : 1);
    } else if (KindIs(k, {"text"})) {
        r.textOffset = u16();
        Skip(2);
    } else if (KindIs(k, {"stem"})) {
        r.code = u8();
        r.dots = u8();
        r.stemFlags = u8();
        r.voice = u8() % kVoiceCount;
        Skip(1);
        r.articulation[0] = static_cast<std::uint8_t>(u8());
        // Older files store one articulation byte, newer ones six. The whole body is 9 bytes
        // before version 273, 12 at 273 and 20 from 296 on.
        if (v < kWideStaffEntryVersion) {
            Skip(3);
        } else {
            for (int i = 1; i < 6; ++i)
                r.articulation[i] = static_cast<std::uint8_t>(u8());
            if (v >= 289)
                Skip(3);
            Skip(1);
        }
        if (v >= 293)
            Skip(1);
        if (v >= 296)
            Skip(4);
    } else if (KindIs(k, {"rept", "rep-"})) {
        Skip(3);
    } else if (KindIs(k, {"arpg"})) {
        r.link = u16();
        Skip(2);
        r.type = u8();
        if (v > 298)
            r.arpeggioKind = u8();
    } else if (KindIs(k, {"beam"})) {
        r.link = u16();
        Skip(v >= kTupletFieldsVersion ? 6 : 2);
    } else if (KindIs(k, {"bea~"})) {
        r.link = u16();
        Skip(2);
    } else if (KindIs(k, {"clef"})) {
        r.type = u8();
        Skip(1);
    } else if (KindIs(k, {"dyn-"})) {
        Skip(3);
        if (v >= 290)
            Skip(1);
        if (v >= kVoiceVersion)
            voice();
    } else if (KindIs(k, {"dyna"})) {
        r.link = u16();
        r.type = u8();
        if (v >= 290)
            Skip(1);
        if (v >= kVoiceVersion)
            voice();
    } else if (KindIs(k, {"dyns", "repe"})) {
        r.type = u8();
        Skip(1);
    } else if (KindIs(k, {"guch"})) {
        r.chord.root = static_cast<std::uint8_t>(u8());
        r.chord.bass = static_cast<std::uint8_t>(u8());
        r.chord.SetKind(ReadText(4));
        r.chord.SetSecond(ReadText(6));
        r.chord.SetThird(ReadText(10));
        r.chord.size = static_cast<std::uint8_t>(u8());
        r.chord.firstFret = static_cast<std::uint8_t>(u8());
        // The strings follow the fixed fields, two bytes each, so the chord is asked for its count
        // only after those fields are filled in.
        for (int string = 0; string < r.chord.StringCount(); ++string)
            r.chord.strings[static_cast<std::size_t>(string)] = static_cast<std::uint16_t>(u16());
    } else if (KindIs(k, {"kysg"})) {
        Skip(4);
        r.type = u8();
        r.numerator = u8();
        Skip(1);
    } else if (KindIs(k, {"not~"})) {
        Skip(1);
        r.step = u8();
        Skip(2);
        r.accidental = u8();
        Skip(v < 290 ? 1 : 2);
        if (v > 273)
            Skip(2);
    } else if (KindIs(k, {"ped^", "ped~"})) {
        // The two layouts hold the same four values in a different order, and pedalStep grows from
        // one byte to two: 6 bytes in the first form, 7 in the second.
        if (v < kLastOldBlockVersion) {
            r.link = u16();
            r.pedalStep = u8();
            r.type = u8();
            r.pedalX = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
        } else {
            r.pedalX = Scaled(static_cast<std::int16_t>(m_in.ReadBE(2)));
            r.link = u16();
            r.pedalStep = u16();
            r.type = u8();
        }
    } else if (KindIs(k, {"pedd"})) {
        r.link = u16();
        r.numerator = v < kLastOldBlockVersion ? u8() : u16();
        r.type = u8();
    } else if (k == kBarl) {
        u16();
        u16();
        r.barlineType = u8();
        u8();
        r.endingInfo = u8();
        r.endingCount = u8();
    }
}

// Makes the systems, barlines and measures of one line from its first staff's records. Take sbeg,
// note, barl, note, barl, send: the first note sets the count to 0 and gives sbeg number 0, the
// barlines become 1 and 2, and send is left out with -1. That makes two systems and three
// barlines. Without the last barl, send itself gets number 2 and closes the line.
void CLegacyDizReader::BuildLineSystems(std::vector<TRecord>& records) {
    // Number the records by the system they fall in: each pair of neighbouring barlines is one system.
    int count = -1;
    bool afterBarline = false;
    for (TRecord& record : records) {
        if (record.kind == kBarl) {
            afterBarline = true;
            ++count;
        } else if (record.kind == kSend) {
            if (afterBarline) {
                record.system = -1;
                break;
            }
            ++count;
        } else {
            afterBarline = false;
            if (record.kind == kSbeg) {
                // The start record waits at -1. If a barline comes directly after it, that barline
                // becomes number 0 and the start record is passed over; any other record gives
                // number 0 to the front record.
                count = -1;
            } else if (count == -1) {
                count = 0;
                records.front().system = 0;
            }
        }
        record.system = count;
    }
    const int systemCount = std::max(count, 0);

    m_startBarlines.assign(static_cast<std::size_t>(systemCount), nullptr);
    m_endBarlines.assign(static_cast<std::size_t>(systemCount), nullptr);
    for (int i = 0; i < systemCount; ++i) {
        auto* system = Make(new CSystem(NextId(), 0, nullptr, -1));
        system->SetPartReference(m_part->GetId());
        m_part->AddSystemRef(system->GetId());
        m_lineSystems.push_back(system);
    }

    std::int32_t cursor = 0;
    for (const TRecord& record : records) {
        // Barline k closes system k - 1 and opens system k, so number 0 only opens and number
        // systemCount only closes.
        const int k = record.system;
        if (k < 0 || (record.kind != kSbeg && record.kind != kBarl && record.kind != kSend))
            continue;
        // A barline with no system on either side would belong to nothing.
        if (k > systemCount || (k == 0 && systemCount == 0))
            continue;
        // The line's first barline is the one that ended the line before, when the part has one;
        // otherwise it is made here.
        CBarlineChunk* barline = k == 0 ? m_barline : nullptr;
        if (!barline) {
            barline = Make(new CBarlineChunk(
                NextId(), nullptr, record.kind == kBarl ? CBarlineChunk::KindFromTypeCode(record.barlineType) : 1));
            // A value above 15 has bits beyond the low four that EndingNumbers uses: 0x21 marks an
            // end and still starts at ending 1.
            barline->SetEndingEnd(record.endingInfo > 15);
            barline->SetEndingNumbers(EndingNumbers(record.endingInfo, record.endingCount));
            barline->SetParam(3, 2);
            m_barline = barline;
        }
        TObjectId left = 0;
        TObjectId right = 0;
        if (k == 0)
            cursor = 0;
        if (k >= 1) {
            CSystem* system = m_lineSystems[static_cast<std::size_t>(k - 1)];
            system->SetEndBarlineReference(barline->GetId());
            m_endBarlines[static_cast<std::size_t>(k - 1)] = barline;
            // x runs from the line's start, so a system's width is the distance from the previous
            // barline: barlines at 1000 and 2500 give widths of 1000 and 1500.
            const std::int32_t x =
                record.kind == kSend ? m_lineValues[2] - m_lineValues[0] : record.xOffset + record.left;
            system->SetWidth(x - cursor);
            cursor = x;
            left = system->GetId();
        }
        if (k < systemCount) {
            CSystem* system = m_lineSystems[static_cast<std::size_t>(k)];
            system->SetStartBarlineReference(barline->GetId());
            m_startBarlines[static_cast<std::size_t>(k)] = barline;
            right = system->GetId();
        }
        // An id of 0 stands for no system on that side, as at the two edges of the line.
        barline->SetReferenceIds(left, right, m_part->GetId());
    }

    // Rows are indexed by staff, then by system. Every staff of the part gets a measure in every
    // system, even one this line doesn't name, so the staves keep equal measure counts. The
    // measures start hidden, and ReadLine shows those of the staves it has entries for.
    m_measureRows.assign(m_staves.size(), {});
    for (std::size_t staffIndex = 0; staffIndex < m_staves.size(); ++staffIndex) {
        for (CSystem* system : m_lineSystems) {
            auto* measure = Make(new CMeasure(NextId()));
            measure->SetShown(false);
            m_staves[staffIndex]->AddMeasureReference(measure->GetId());
            system->AddMeasureReference(measure->GetId());
            m_measureRows[staffIndex].push_back(measure);
        }
    }
}

// Turns an x within the line into a measure, an offset in its system and a position from 0 to
// 32768 across the bar. The results are left untouched when it returns false, which happens only
// for a line without systems.
bool CLegacyDizReader::Place(std::int32_t x, int staffIndex, CMeasure*& measure, std::int32_t& position,
                             std::int32_t& xInSystem) const {
    if (m_lineSystems.empty())
        return false;
    std::int64_t before = 0;
    std::size_t index = 0;
    // An x exactly on a barline belongs to the system after it. The last system isn't tested, so
    // it takes everything beyond.
    for (; index + 1 < m_lineSystems.size(); ++index) {
        const std::int64_t width = m_lineSystems[index]->GetNominalWidth();
        if (before + width > x)
            break;
        before += width;
    }
    measure = m_measureRows[static_cast<std::size_t>(staffIndex)][index];
    xInSystem = static_cast<std::int32_t>(x - before);
    const auto inset = m_leftInsets.count(measure) ? m_leftInsets.at(measure) : 0;
    const double content = static_cast<double>(m_lineSystems[index]->GetNominalWidth()) - inset;
    // The bar's content starts after the inset. With a width of 1000, an inset of 200 and an x of
    // 600, the position is 400 * 32768 / 800 = 16384, the middle. A bar with no room left after
    // its inset gives 0 instead of a division by zero.
    double value = content > 0 ? (static_cast<double>(xInSystem) - inset) * 32768.0 / content : 0.0;
    // Positions stay inside the bar: an x left of the inset or past the line's end lands on its edge.
    value = std::clamp(value, 0.0, 32768.0);
    position = static_cast<std::int32_t>(value);
    return true;
}

// Builds the symbols of one staff in record order. The event and stem are cleared first so that a
// record can't pick up one left from the staff before. Start, barline and end records are passed
// over, having served BuildLineSystems.
void CLegacyDizReader::BuildSymbols(const std::vector<TRecord>& records, int staffIndex, std::int32_t space) {
    m_event = nullptr;
    m_stem = nullptr;
    for (const TRecord& record : records) {
        if (record.kind == kSbeg || record.kind == kBarl || record.kind == kSend)
            continue;
        BuildSymbol(record, staffIndex, space);
    }
}

}  // namespace corv
