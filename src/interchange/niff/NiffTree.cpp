/*
 * Builds a tree of nested chunks and turns it into big-endian bytes. The root creates pages,
 * systems and staves inside its data list and remembers the newest as the current place, where new
 * chunks go by default. Each addition raises the sizes of all its ancestors, because a header is
 * written before its body and nothing goes back to correct it. A value that does not fit travels
 * up the same parent links to the root's failure flag. Writing then starts at the root and lets
 * each list write its children in the order they were added.
 */
#include "interchange/niff/NiffTree.h"

#include <limits>

namespace corv {

void CNiffFile::PutShort(std::uint16_t value) {
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    m_bytes.push_back(static_cast<std::uint8_t>(value));
}

void CNiffFile::PutLong(std::uint32_t value) {
    PutShort(static_cast<std::uint16_t>(value >> 16));
    PutShort(static_cast<std::uint16_t>(value));
}

void CNiffFile::PutText(const std::string& text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
}

bool FitsByte(std::int64_t value) {
    return value >= 0 && value <= 0xFF;
}

bool FitsSignedByte(std::int64_t value) {
    return value >= -128 && value <= 127;
}

bool FitsShort(std::int64_t value) {
    return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

// On failure the bytes of the field stay as they were. A field reaching past the end of the buffer
// is reported the same way as a value out of range; with a null owner only the return value tells
// of it.
bool CNiffFields::Put(chunk* owner, std::size_t offset, std::size_t width, std::int64_t value, bool fits) {
    if (offset + width > m_bytes.size() || !fits) {
        if (owner)
            owner->ReportOverflow();
        return false;
    }
    // Negative values keep their two's complement bits, so -1 in two bytes becomes FF FF, and 300
    // (0x012C) becomes 01 2C.
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < width; ++i)
        m_bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * (width - 1 - i)));
    return true;
}

bool CNiffFields::SetByte(chunk* owner, std::size_t offset, std::int64_t value) {
    return Put(owner, offset, 1, value, FitsByte(value));
}

bool CNiffFields::SetSignedByte(chunk* owner, std::size_t offset, std::int64_t value) {
    return Put(owner, offset, 1, value, FitsSignedByte(value));
}

bool CNiffFields::SetShort(chunk* owner, std::size_t offset, std::int64_t value) {
    return Put(owner, offset, 2, value, FitsShort(value));
}

bool CNiffFields::SetLong(chunk* owner, std::size_t offset, std::int64_t value) {
    return Put(owner, offset, 4, value,
               value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max());
}

// Both halves are tried even when the first fails, so one may be stored without the other.
bool CNiffFields::SetRational(chunk* owner, std::size_t offset, std::int64_t numerator, std::int64_t denominator) {
    const bool a = SetShort(owner, offset, numerator);
    const bool b = SetShort(owner, offset + 2, denominator);
    return a && b;
}

// The bytes written must add up to DiskSize(), which the owner has already counted: 3 data bytes
// give 2 + 3 + 1 = 6. A tag without data bytes of its own therefore writes zeros.
void tag::Write(CNiffFile& file) const {
    file.PutByte(m_id);
    file.PutByte(m_size);
    if (m_size) {
        const std::uint8_t* data = Data();
        if (data)
            file.PutBytes(data, m_size);
        else
            for (int i = 0; i < m_size; ++i)
                file.PutByte(0);
        if (m_size & 1)
            file.PutByte(0);
    }
}

void chunk::Write(CNiffFile& file) const {
    WriteHeader(file);
    for (std::uint32_t i = 0; i < m_size; ++i)
        file.PutByte(0);
    WritePad(file);
}

void chunk::AddTag(std::unique_ptr<tag>) {}

// Passes on `n` alone and adds no pad. Tags and child chunks come with their even disk size, so
// they leave the parity of every ancestor unchanged; a text of odd length needs its pad settled
// separately by the caller.
void chunk::GrowSize(std::uint32_t n) {
    for (chunk* c = this; c; c = c->m_parent)
        c->m_size += n;
}

void chunk::ShrinkSize(std::uint32_t n) {
    for (chunk* c = this; c; c = c->m_parent)
        c->m_size -= n;
}

// Without a parent the report ends here, so a chunk has to be in the tree before its fields are
// set if the root is to learn of a failure.
void chunk::ReportOverflowFrom(std::uint32_t where) {
    if (m_parent)
        m_parent->ReportOverflowFrom(where);
}

void chunk::WriteHeader(CNiffFile& file) const {
    const niff::NIFF_CHUNK_STD_HDR header{m_id, m_size};
    file.PutLong(header.id);
    file.PutLong(header.size);
}

void chunk::WritePad(CNiffFile& file) const {
    if (m_size & 1u)
        file.PutByte(0);
}

// The child may already hold content, as its whole disk size is counted here. Sizes grow only
// after the child is stored, so a failed allocation leaves them matching the children.
chunk* finlist::Add(std::unique_ptr<chunk> child) {
    chunk* raw = child.get();
    const std::uint32_t grow = raw->DiskSize();
    raw->SetParent(this);
    m_children.push_back(std::move(child));
    GrowSize(grow);
    return raw;
}

void finlist::Write(CNiffFile& file) const {
    WriteHeader(file);
    file.PutLong(m_listType);
    for (const auto& child : m_children)
        child->Write(file);
    WritePad(file);
}

// Offsets count each text with its NUL: after "ab" and "c" the next new text starts at 3 + 2 = 5.
// An empty text is stored too and takes one byte.
std::int32_t chk_StringTbl::AddString(const std::string& text, bool longOffset) {
    // Texts stop at their first NUL in the file, so a text holding one is stored up to it.
    const std::string stored = text.substr(0, text.find('\0'));
    std::uint32_t offset = 0;
    bool found = false;
    for (const std::string& t : m_texts) {
        if (t == stored) {
            found = true;
            break;
        }
        offset += static_cast<std::uint32_t>(t.size()) + 1;
    }
    if (!found) {
        offset = m_total;
        m_texts.push_back(stored);
        const auto grow = static_cast<std::uint32_t>(stored.size()) + 1;
        m_total += grow;
        GrowSize(grow);
        // The pad byte lies outside this chunk's size but inside the parent's, hence the separate
        // step. A total of 5 adds one to the parents, going to 7 changes nothing, and reaching 8
        // takes the one back.
        if ((m_total & 1u) && !m_padCounted) {
            if (Parent())
                Parent()->GrowSize(1);
            m_padCounted = true;
        } else if (!(m_total & 1u) && m_padCounted) {
            if (Parent())
                Parent()->ShrinkSize(1);
            m_padCounted = false;
        }
    }
    // 0xFFFF is excluded because in 16 bits it reads as -1, the code for no text.
    if (!longOffset && offset > 0xFFFEu)
        return niff::kNoText;
    return static_cast<std::int32_t>(offset);
}

void chk_StringTbl::Write(CNiffFile& file) const {
    WriteHeader(file);
    for (const std::string& t : m_texts)
        file.PutText(t);
    WritePad(file);
}

// Writes 8 bytes for each row, matching the size fixed in the constructor; a length of -1 goes out
// as FF FF FF FF.
void chk_lLengthTbl::Write(CNiffFile& file) const {
    WriteHeader(file);
    for (const niff::TLengthRow& row : niff::kLengthTable) {
        file.PutLong(row.id);
        file.PutLong(static_cast<std::uint32_t>(row.length6b));
    }
    WritePad(file);
}

// The order of these two calls is the order of the lists in the file. Each empty list takes 12
// bytes, so the root starts with a size of 4 + 12 + 12 = 28.
finscore::finscore(std::uint32_t formType) : finlist(niff::kIdRiff, formType) {
    m_setup = static_cast<finlist*>(Add(std::make_unique<finlist>(niff::kIdList, niff::kListSetup)));
    m_data = static_cast<finlist*>(Add(std::make_unique<finlist>(niff::kIdList, niff::kListData)));
}

finlist* finscore::AddList(finlist* parent, std::uint32_t listType) {
    if (!parent) {
        m_failed = true;
        return nullptr;
    }
    try {
        return static_cast<finlist*>(parent->Add(std::make_unique<finlist>(niff::kIdList, listType)));
    } catch (const std::bad_alloc&) {
        m_failed = true;
        return nullptr;
    }
}

finlist* finscore::NewPage() {
    finlist* page = AddList(m_data, niff::kListPage);
    if (!page)
        return nullptr;
    m_pages.push_back({page, {}});
    m_currentPage = static_cast<int>(m_pages.size()) - 1;
    // Indices from the previous page would be wrong here; a staff can be added by default only
    // after NewSystem.
    m_currentSystem = m_currentStaff = -1;
    return page;
}

// A negative page means the current one. Naming an earlier page adds the system there and makes
// that page current again.
finlist* finscore::NewSystem(int page) {
    if (page < 0)
        page = m_currentPage;
    if (page < 0 || page >= static_cast<int>(m_pages.size())) {
        m_failed = true;
        return nullptr;
    }
    finlist* system = AddList(m_pages[page].page, niff::kListSystem);
    if (!system)
        return nullptr;
    m_pages[page].systems.push_back({system, {}});
    m_currentPage = page;
    m_currentSystem = static_cast<int>(m_pages[page].systems.size()) - 1;
    m_currentStaff = -1;
    return system;
}

finlist* finscore::NewStaff(int system, int page) {
    if (page < 0)
        page = m_currentPage;
    if (page < 0 || page >= static_cast<int>(m_pages.size())) {
        m_failed = true;
        return nullptr;
    }
    // The current system index counts within the current page only, so a staff on another page
    // needs its system named, or the call fails.
    if (system < 0)
        system = page == m_currentPage ? m_currentSystem : -1;
    if (system < 0 || system >= static_cast<int>(m_pages[page].systems.size())) {
        m_failed = true;
        return nullptr;
    }
    TSystemRecord& record = m_pages[page].systems[system];
    finlist* staff = AddList(record.system, niff::kListStaff);
    if (!staff)
        return nullptr;
    record.staves.push_back(staff);
    m_currentPage = page;
    m_currentSystem = system;
    m_currentStaff = static_cast<int>(record.staves.size()) - 1;
    return staff;
}

finlist* finscore::NewSetupList(std::uint32_t listType) {
    return AddList(m_setup, listType);
}

// A null list fails here, whereas New() would fall back to the current staff.
finlist* finscore::NewGroupingList(finlist* list) {
    return AddList(list, niff::kListGrouping);
}

chk_lLengthTbl* finscore::NewLengthTable() {
    return New<chk_lLengthTbl>(m_setup);
}

chk_StringTbl* finscore::NewStringTable() {
    return New<chk_StringTbl>(m_setup);
}

chk_FFINInfo* finscore::NewInfoChunk() {
    return New<chk_FFINInfo>(m_setup);
}

// Indices that are not negative need no upper check: they are set right after the matching record
// is appended, and records are never removed.
finlist* finscore::CurrentStaffList() const {
    if (m_currentPage < 0 || m_currentSystem < 0 || m_currentStaff < 0)
        return nullptr;
    return m_pages[m_currentPage].systems[m_currentSystem].staves[m_currentStaff];
}

// A failed tree is serialised as well, so the caller has to ask Failed() before using the bytes.
CNiffFile finscore::WriteToMemory() const {
    CNiffFile file;
    Write(file);
    return file;
}

}  // namespace corv
