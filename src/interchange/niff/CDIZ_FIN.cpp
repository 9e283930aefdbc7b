/*
 * Writes each part of a score to a NIFF file of its own. ExportPart clears the state of the
 * previous part, creates the chunk tree in m_root and lets WriteFile fill it, turn it into bytes
 * and save it. The setup section comes first because it creates the string table that staff names
 * are later added to; the data section then follows m_collector through pages, systems and staves.
 * Each step answers false when a chunk or field cannot be made, and WriteFile turns that into a
 * message and a result code.
 */
#include "interchange/niff/CDIZ_FIN.h"

#include <algorithm>
#include <filesystem>

#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

// Staff layout flags of brackets and braces.
constexpr std::uint32_t kBracketFirst = 0x20;
constexpr std::uint32_t kBracketLast = 0x40;
constexpr std::uint32_t kBraceFirst = 0x200;
constexpr std::uint32_t kBraceLast = 0x400;
// Decides whether a system gets a grouping list at all. 0x10 and 0x100 count here too, but lead to
// no group chunk in WriteSystem.
constexpr std::uint32_t kGroupFlags = 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400;

// Adds a tag of kind TTag holding one short value to the chunk.
template <class TTag>
bool AddShortTagOf(finscore& root, chunk* target, std::int64_t value) {
    auto* tag = root.NewTag<TTag>(target);
    return tag != nullptr && tag->SetShort(0, value);
}

}  // namespace

CDIZ_FIN::CDIZ_FIN(CScore& score) : m_score(score) {}

CDIZ_FIN::~CDIZ_FIN() = default;

// Takes the last four characters as the extension, dot included, and puts the number before them:
// "song.nif" with i = 1 becomes "song_part2.nif". A path shorter than four characters gets the
// number at its end.
std::string CDIZ_FIN::MakePartFileName(const std::string& path, int i) {
    const std::string number = "_part" + std::to_string(i + 1);
    if (path.size() < 4)
        return path + number;
    return path.substr(0, path.size() - 4) + number + path.substr(path.size() - 4);
}

// A single part goes to `path` itself, without a number. With several, the first failure ends the
// export and the files written before it stay on disk; a score without parts writes nothing and
// still answers kWritten.
int CDIZ_FIN::ExportParts(const std::string& path) {
    const int parts = m_score.GetPartCount();
    if (parts == 1)
        return ExportPart(0, path, 0);
    for (int i = 0; i < parts; ++i) {
        const int result = ExportPart(i, MakePartFileName(path, i), i);
        if (result != kWritten)
            return result;
    }
    return kWritten;
}

// Brings all per-file state back to its start, since ids and pending marks of one part mean
// nothing in the file of the next. One staff state is kept, so State() is valid for staff 0 from
// the beginning.
void CDIZ_FIN::ResetConverter() {
    m_staffStates.assign(1, CNiffStaffState());
    m_currentStaffNumber = 0;
    // NewId adds one before answering, so the first id is 0.
    m_idCounter = -1;
    m_beamIds.clear();
    m_tieIds.clear();
    m_tupletIds.clear();
    m_hairpinIds.clear();
    m_slurIds.clear();
    m_trillIds.clear();
    m_slurQueue.clear();
    m_octaveIds.clear();
    m_glissIds.clear();
    m_arpeggioIds.clear();
    m_tempoQueue.clear();
    for (bool& flag : m_verseContinues)
        flag = false;
}

int CDIZ_FIN::ExportPart(int part, const std::string& path, int index) {
    (void)part;
    ResetConverter();
    m_error.clear();
    try {
        // The catch covers only the creation of the root; later failures to make a chunk show up
        // as null pointers or through Failed().
        m_root = std::make_unique<finscore>(niff::kFormNiff);
    } catch (const std::bad_alloc&) {
        m_error = "Part " + std::to_string(index + 1) + ": out of memory";
        return kNotBuilt;
    }
    const int result = WriteFile(path, niff::kVersion6b, index);
    m_root.reset();
    // The table was obtained from the root just destroyed, so the pointer must not outlive it.
    m_strings = nullptr;
    return result;
}

// Builds the whole tree before touching the disk, so a part that cannot be built leaves no file.
// The message is chosen by how much is known: one already set by a step wins, then the chunk whose
// value overflowed, then a general one.
int CDIZ_FIN::WriteFile(const std::string& path, const char* version, int index) {
    const std::string partName = "Part " + std::to_string(index + 1);
    if (!WriteSetupSection(version) || !WriteDataSection(index) || m_root->Failed()) {
        if (m_error.empty() && m_root->OverflowId() != 0) {
            const std::uint32_t id = m_root->OverflowId();
            std::string name(4, ' ');
            for (int i = 0; i < 4; ++i)
                name[i] = static_cast<char>(id >> (24 - 8 * i));
            m_error = partName + ": a value of a \"" + name + "\" chunk does not fit its field in a NIFF file";
        } else if (m_error.empty()) {
            m_error = partName + ": the part holds a symbol that a NIFF file cannot carry";
        } else if (m_error.rfind(partName, 0) != 0)
            m_error = partName + ": " + m_error;
        return kNotBuilt;
    }
    // Stored before the write, so the bytes are kept even when the file cannot be written.
    m_lastBytes = m_root->WriteToMemory().Bytes();
    std::string reason;
    if (!WriteFileAtomically(std::filesystem::path(path), m_lastBytes, &reason)) {
        m_error = partName + ": " + path + ": " + reason;
        return kFileError;
    }
    return kWritten;
}

// Fills the lists that describe the file as a whole: info, part descriptions, fonts and texts.
// Most setter results are not tested one by one; the closing Failed() stands for them.
bool CDIZ_FIN::WriteSetupSection(const char* version) {
    finscore& root = *m_root;
    if (!root.NewLengthTable())
        return false;
    chk_FFINInfo* info = root.NewInfoChunk();
    if (!info)
        return false;
    // The version takes bytes 0 to 7 and stops at its NUL when shorter; the next field begins at
    // byte 8.
    for (std::size_t i = 0; i < 8 && version[i]; ++i)
        info->SetByte(i, static_cast<unsigned char>(version[i]));
    info->SetByte(8, niff::kProgramType);
    info->SetByte(9, niff::kUnitsInch);
    info->SetShort(10, niff::kAbsoluteUnitsPerInch);
    info->SetShort(12, niff::kMidMeasureClef);

    finlist* parts = root.NewSetupList(niff::kListParts);
    // Has to exist before the part and font loops, which store what AddString answers in their
    // chunks instead of the text.
    m_strings = root.NewStringTable();
    if (!parts || !m_strings)
        return false;
    const CInstrumentTemplateTable& templates = m_score.GetInstrumentTemplates();
    // A file holds at least one part description, or no reader takes it (ours neither): a score without
    // instrument templates is written as one part without a name.
    for (int t = 0; t < std::max(templates.GetCount(), 1); ++t) {
        const bool named = t < templates.GetCount();
        auto* part = root.New<chk_lPartDescr>(parts);
        if (!part)
            return false;
        part->SetShort(0, t);
        part->SetLong(2, m_strings->AddString(named ? templates.GetName(t) : std::string()));
        part->SetLong(6, m_strings->AddString(named ? templates.GetAbbreviation(t) : std::string()));
        part->SetByte(10, 1);
        part->SetSignedByte(11, -1);
        part->SetSignedByte(12, -1);
        // Keeps the low byte and reads it as signed: -3 becomes 253 and then -3 again.
        part->SetSignedByte(13, named ? static_cast<std::int8_t>(templates.GetAt(t).transposition & 0xFF) : 0);
        for (int verse = 1; verse <= 4; ++verse) {
            auto* offset = root.NewTag<tag_LyricVOff>(part);
            if (!offset)
                return false;
            offset->SetByte(0, verse);
            // Sets the four verses 10 apart: 0, 10, 20 and 30.
            offset->SetShort(1, (verse - 1) * 10);
        }
    }

    finlist* fonts = root.NewSetupList(niff::kListFonts);
    if (!fonts)
        return false;
    for (const tagETextStyle& style : m_score.GetTextStyles().Styles()) {
        auto* font = root.New<chk_lFontDescr>(fonts);
        if (!font)
            return false;
        font->SetLong(0, m_strings->AddString(style.GetFaceName()));
        // A negative lfHeight gives a positive size: -12 becomes 240. The product is taken in 64
        // bits, so it cannot overflow an int.
        font->SetShort(4, static_cast<std::int16_t>(static_cast<std::int64_t>(style.lfHeight) * -20));
        font->SetShort(6, 0);
        font->SetShort(8, -1);
        // Adds up one bit per style, so bold italic is 1 + 2 = 3. Only a weight of exactly 700
        // counts as bold.
        const int bits = (style.lfWeight == 700 ? 1 : 0) | (style.lfItalic ? 2 : 0) | (style.lfUnderline ? 4 : 0);
        font->SetByte(10, bits);
    }

    finlist* infoList = root.NewSetupList(niff::kListInfo);
    if (!infoList)
        return false;
    auto* copyright = root.New<chk_ICOP>(infoList);
    auto* engineer = root.New<chk_IENG>(infoList);
    auto* software = root.New<chk_ISFT>(infoList);
    if (!copyright || !engineer || !software)
        return false;
    copyright->SetText(kCopyrightText);
    engineer->SetText(kEngineerText);
    software->SetText(kSoftwareText);
    // Composer and title get a chunk only when they hold text, unlike the three fixed entries
    // above.
    if (!m_score.GetComposer().empty()) {
        auto* artist = root.New<chk_IART>(infoList);
        if (!artist)
            return false;
        artist->SetText(m_score.GetComposer());
    }
    if (!m_score.GetTitle().empty()) {
        auto* name = root.New<chk_INAM>(infoList);
        if (!name)
            return false;
        name->SetText(m_score.GetTitle());
    }
    return !root.Failed();
}

bool CDIZ_FIN::WriteDataSection(int index) {
    m_collector.Init(m_score);
    return WritePartData(index);
}

// The reference points into m_staffStates, which WritePartData may resize on reaching a new staff,
// so it must not be kept from one staff to the next.
CNiffStaffState& CDIZ_FIN::State() {
    return m_staffStates[static_cast<std::size_t>(m_currentStaffNumber)];
}

// Selects and writes from the outside in: a page is selected before its lines, a line before its
// staves, and each header is written before the contents below it. A Select call that answers
// false ends the page and line loops, but for the part or a staff it is a failure.
bool CDIZ_FIN::WritePartData(int index) {
    if (!m_collector.SelectPart(index))
        return false;
    // Reset once per part and not per system, so what a staff's state holds carries over to its
    // next line and page.
    for (CNiffStaffState& state : m_staffStates)
        state.Reset();
    for (int page = 0; m_collector.SelectPage(page); ++page) {
        if (!WritePage())
            return false;
        for (int line = 0; m_collector.SelectLine(line); ++line) {
            if (!WriteSystem())
                return false;
            for (int d = 0; d < m_collector.StaffEntryCount(); ++d) {
                // The staff-state table grows with the part, so no staff number falls outside it.
                const int number = std::max(m_collector.StaffNumber(d), 0);
                if (static_cast<std::size_t>(number) >= m_staffStates.size())
                    m_staffStates.resize(static_cast<std::size_t>(number) + 1);
                m_currentStaffNumber = number;
                // The order matters: the staff and its header are written first, then the
                // collector moves to the staff whose contents follow.
                if (!WriteStaff(d) || !m_collector.SelectStaff(d) || !WriteStaffContents())
                    return false;
            }
        }
    }
    return !m_root->Failed();
}

// Turns a tag id known at run time into the tag type that NewTag needs at compile time. An id
// without a case answers false, which callers treat as a failed export, so a new short tag needs a
// case here.
bool CDIZ_FIN::AddShortTag(chunk* target, std::uint8_t id, std::int64_t value) {
    switch (id) {
        case niff::kTagWidth.id:
            return AddShortTagOf<tag_Width>(*m_root, target, value);
        case niff::kTagHeight.id:
            return AddShortTagOf<tag_Height>(*m_root, target, value);
        case niff::kTagId.id:
            return AddShortTagOf<tag_ID>(*m_root, target, value);
        case niff::kTagNumNodes.id:
            return AddShortTagOf<tag_NumNodes>(*m_root, target, value);
        case niff::kTagPartId.id:
            return AddShortTagOf<tag_PartID>(*m_root, target, value);
        case niff::kTagVoiceId.id:
            return AddShortTagOf<tag_VoiceID>(*m_root, target, value);
        case niff::kTagFontId.id:
            return AddShortTagOf<tag_FontID>(*m_root, target, value);
        default:
            return false;
    }
}

// Two shorts in one tag: x at byte 0, y at byte 2.
bool CDIZ_FIN::AddPlacement(chunk* target, std::int64_t x, std::int64_t y) {
    auto* place = m_root->NewTag<tag_AbsPlace>(target);
    return place && place->SetShort(0, x) && place->SetShort(2, y);
}

bool CDIZ_FIN::WritePage() {
    finlist* page = m_root->NewPage();
    if (!page)
        return false;
    auto* header = m_root->New<chk_PageHdr>(page);
    if (!header)
        return false;
    // Pages, systems and staves are all measured with the same argument, 300; a change has to be
    // made in WritePage, WriteSystem and WriteStaff together.
    return AddShortTag(header, niff::kTagWidth.id, m_collector.PageWidth(300)) &&
           AddShortTag(header, niff::kTagHeight.id, m_collector.PageHeight(300));
}

// Writes the system's header and, when one of its staves has a group flag, a list of the brackets
// and braces that join them. Reads the line last selected in the collector.
bool CDIZ_FIN::WriteSystem() {
    finlist* system = m_root->NewSystem();
    if (!system)
        return false;
    auto* header = m_root->New<chk_SystemHdr>(system);
    if (!header)
        return false;
    const TNiffRect rect = m_collector.GetLineRect(300);
    if (!AddPlacement(header, rect.left, rect.top) ||
        !AddShortTag(header, niff::kTagWidth.id, std::int64_t{rect.right} - rect.left) ||
        !AddShortTag(header, niff::kTagHeight.id, std::int64_t{rect.bottom} - rect.top))
        return false;
    const CSystemLayout* line = m_collector.Line();
    bool grouped = false;
    for (int j = 0; j < line->GetStaffCount(); ++j)
        grouped = grouped || (line->GetStaff(j)->GetGroupFlags() & kGroupFlags);
    if (!grouped)
        return true;
    finlist* groups = m_root->NewGroupingList(system);
    if (!groups)
        return false;
    // Brackets and braces each remember their own start, so a brace can lie inside a bracket.
    // Within one kind only the latest start is known.
    int bracketFirst = 0;
    int braceFirst = 0;
    for (int j = 0; j < line->GetStaffCount(); ++j) {
        const std::uint32_t flags = line->GetStaff(j)->GetGroupFlags();
        // Starts are noted before ends are tested, so a staff with both flags forms a group of
        // one. With 0x20 on staff 0 and 0x40 on staff 2, the chunk names staves 0 and 2.
        if (flags & kBracketFirst)
            bracketFirst = j;
        if (flags & kBraceFirst)
            braceFirst = j;
        const auto group = [&](std::uint8_t type, int first) {
            auto* g = m_root->New<chk_StaffGrp>(groups);
            return g && g->SetByte(0, type) && g->SetShort(1, first) && g->SetShort(3, j);
        };
        if ((flags & kBracketLast) && !group(niff::kGroupBracket, bracketFirst))
            return false;
        if ((flags & kBraceLast) && !group(niff::kGroupBrace, braceFirst))
            return false;
    }
    return true;
}

// Opens a staff and writes its header and its name. A layout entry without a staff behind it is
// still written, with template 0 and an empty name.
bool CDIZ_FIN::WriteStaff(int entry) {
    if (!m_root->NewStaff())
        return false;
    auto* header = m_root->New<chk_StaffHdr>();
    if (!header)
        return false;
    auto* anchor = m_root->NewTag<tag_AnchorOvr>(header);
    if (!anchor || !anchor->SetLong(0, niff::kIdPageHeader))
        return false;
    const TNiffRect rect = m_collector.GetStaffRect(300, entry);
    const CStaffLayout* staffEntry = m_collector.Line()->GetStaff(entry);
    const CStaff* staff = staffEntry->GetStaff();
    if (!AddPlacement(header, rect.left, rect.top) ||
        !AddShortTag(header, niff::kTagWidth.id, std::int64_t{rect.right} - rect.left) ||
        !AddShortTag(header, niff::kTagHeight.id, std::int64_t{rect.bottom} - rect.top) ||
        !AddShortTag(header, niff::kTagPartId.id, staff ? staff->GetTemplate() : 0) ||
        !AddShortTag(header, niff::kTagId.id, m_collector.StaffNumber(entry)))
        return false;
    // Overwritten for each staff, so it holds the height of the staff whose contents are written
    // next.
    m_staffHeight = rect.bottom - rect.top;
    auto* name = m_root->New<chk_lText>();
    if (!name || !name->SetLong(0, m_strings->AddString(staff ? staff->GetName() : std::string())))
        return false;
    // The text chunk alone does not say what it is; this tag marks it as the staff's name.
    return m_root->NewTag<tag_StaffName>(name) != nullptr;
}

// Counts 0, 1, 2 and so on within one file; ResetConverter starts it again for the next part.
std::int16_t CDIZ_FIN::NewId() {
    m_idCounter = static_cast<std::int16_t>(m_idCounter + 1);
    return m_idCounter;
}

}  // namespace corv
