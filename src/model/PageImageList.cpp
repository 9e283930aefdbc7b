/*
 * Holds a part's scans in a vector indexed by slot, where a null pointer marks a slot without a
 * scan. Direct assignment and Read both go through SetEntry, which grows the vector and has the
 * new entry load itself, so an entry keeps its path even when loading fails. Write stores only
 * path and page number; Read gets the pixels back from the image files through the document's
 * reader.
 */
#include "model/PageImageList.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/IDizDocument.h"
#include "platform/CodePage.h"

namespace corv {
namespace {

// The folder of a path with its separator (backslash or slash); empty when the path has none.
std::string FolderOfPath(const std::string& path) {
    // The separator stays on the end because PageImageEntry::Load joins folder and file name with
    // nothing between them: "scans/a.tif" gives "scans/".
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace

bool PageImageList::SetEntry(int slot, const std::string& path, int page, const std::string& folder,
                             IPageImageReader* reader) {
    if (slot < 0)
        return false;
    // Setting slot 5 of a two-slot list makes six slots, with 2 to 4 null. This happens for an
    // empty path too.
    if (slot >= GetSlotCount())
        m_slots.resize(static_cast<std::size_t>(slot) + 1);
    // Taken after the resize, which may move the elements and would leave an earlier reference
    // dangling.
    auto& entry = m_slots[static_cast<std::size_t>(slot)];
    entry.reset();
    if (path.empty())
        return true;
    entry = std::make_unique<PageImageEntry>(path, page);
    return entry->Load(folder, reader);
}

const PageImageEntry* PageImageList::GetEntry(int slot) const {
    if (slot < 0 || slot >= GetSlotCount())
        return nullptr;
    return m_slots[static_cast<std::size_t>(slot)].get();
}

bool PageImageList::GetEntry(int slot, std::string& path, int& page) const {
    const PageImageEntry* entry = GetEntry(slot);
    if (!entry)
        return false;
    path = entry->GetPath();
    page = entry->GetPage();
    return true;
}

bool PageImageList::HasEntries() const {
    return std::any_of(m_slots.begin(), m_slots.end(), [](const auto& entry) { return entry != nullptr; });
}

bool PageImageList::AllLoaded() const {
    return std::all_of(m_slots.begin(), m_slots.end(), [](const auto& entry) { return !entry || entry->IsLoaded(); });
}

void PageImageList::FillItems(std::vector<TItem>& items, int partIndex) const {
    for (int slot = 0; slot < GetSlotCount(); ++slot) {
        TItem item;
        item.partIndex = partIndex;
        item.slot = slot;
        if (const PageImageEntry* entry = GetEntry(slot)) {
            item.path = entry->GetPath();
            // Page 0 of a file shows as 1, so the item's default 0 stays free to mean an empty
            // slot.
            item.page = entry->GetPage() + 1;
            item.pageCount = entry->GetPageCount();
        }
        items.push_back(std::move(item));
    }
}

std::unique_ptr<TPageImageBitmap> PageImageList::GetScaledBitmap(int slot, double zoom, int pageWidth,
                                                                 int pageHeight) const {
    const PageImageEntry* entry = GetEntry(slot);
    return entry ? entry->GetScaledBitmap(zoom, pageWidth, pageHeight) : nullptr;
}

void PageImageList::ClearCachedBitmaps(TPageImageCache& cache) const {
    // Shrinking here also drops bitmaps of slots that no longer exist.
    cache.bitmaps.resize(m_slots.size());
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot)
        if (m_slots[slot])
            cache.bitmaps[slot].reset();
}

void PageImageList::TakeFrom(PageImageList& other) {
    // Moving out leaves null pointers, so the other list keeps its slot count. It must be a
    // different list, since push_back on the vector being walked would invalidate the loop.
    for (auto& entry : other.m_slots)
        m_slots.push_back(std::move(entry));
}

void PageImageList::Write(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(m_slots.size()), 2);
    for (const auto& entry : m_slots) {
        out.WriteString(entry ? entry->GetPath() : std::string(), kTextCodeUtf8);
        out.WriteBE(entry ? static_cast<std::uint32_t>(entry->GetPage()) : 0, 2);
    }
}

void PageImageList::Read(CDizReadStream& in) {
    const std::string folder = FolderOfPath(in.GetPath());
    // With no reader the entries are still made and keep their paths, but stay unloaded.
    IPageImageReader* reader = in.GetDocument() ? in.GetDocument()->GetPageImageReader() : nullptr;
    const int slotCount = static_cast<int>(in.ReadBE(2));
    for (int slot = 0; slot < slotCount && !in.IsDamaged(); ++slot) {
        const std::string path = in.ReadString(kTextCodeUtf8);
        const int page = static_cast<int>(in.ReadBE(2));
        // Checked again after the two reads, so a record cut off halfway makes no entry. A failed
        // load is ignored here, because the entry stays in its slot.
        if (!path.empty() && !in.IsDamaged())
            SetEntry(slot, path, page, folder, reader);
    }
    // Trailing empty slots are kept too, so the list saves as it was read.
    if (!in.IsDamaged() && slotCount > GetSlotCount())
        m_slots.resize(static_cast<std::size_t>(slotCount));
}

}  // namespace corv
