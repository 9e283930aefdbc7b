#pragma once
// The scanned page images of a part, one slot per page of the part; a slot may be empty. The part owns its
// list by value, and the list owns its entries. Saved inside the part's record.

#include <memory>
#include <string>
#include <vector>

#include "model/PageImageEntry.h"

namespace corv {

class CDizReadStream;
class CDizWriteStream;
class IPageImageReader;

// One line of the page-image assignment list the score view shows.
struct TPageImageItem {
    std::string path;
    int page = 0;  // 1-based in the file, 0 for an empty slot
    int pageCount = 0;
    int partIndex = 0;
    int slot = 0;
};

// A view's reduced scans of one part's pages, one per slot, and the zoom they were reduced at. The view owns
// it; the part fills it as it draws (CPart::DrawPagesWithImages) and empties it (CPart::ClearPageImageBitmaps).
struct TPageImageCache {
    double zoom = 0;
    std::vector<std::unique_ptr<TPageImageBitmap>> bitmaps;
};

class PageImageList {
public:
    using TItem = TPageImageItem;

    // Puts the file's page (0-based) into the slot, growing the list with empty slots as needed, and loads it
    // (see PageImageEntry::Load). An empty path empties the slot and answers true. A failed load keeps the
    // entry in its slot, unloaded, and answers false.
    bool SetEntry(int slot, const std::string& path, int page, const std::string& folder, IPageImageReader* reader);
    // False for an empty slot or one out of range; otherwise the path and the 0-based page.
    bool GetEntry(int slot, std::string& path, int& page) const;
    const PageImageEntry* GetEntry(int slot) const;
    int GetSlotCount() const { return static_cast<int>(m_slots.size()); }
    bool HasEntries() const;
    // True when every entry's page could be read (also for an empty list).
    bool AllLoaded() const;

    // Appends one item per slot.
    void FillItems(std::vector<TItem>& items, int partIndex) const;
    // The slot's scan reduced for the zoom onto a page of the given size (PageImageEntry::GetScaledBitmap);
    // null for an empty slot or one out of range.
    std::unique_ptr<TPageImageBitmap> GetScaledBitmap(int slot, double zoom, int pageWidth, int pageHeight) const;
    // Sizes the cache to the slot count and drops the reduced scan of every slot that holds an entry, so that
    // the next drawing makes them again.
    void ClearCachedBitmaps(TPageImageCache& cache) const;
    // Appends the other list's slots in order and leaves the other list's slots empty.
    void TakeFrom(PageImageList& other);

    // Slot count, then per slot the path (empty for an empty slot) and the 0-based page.
    void Write(CDizWriteStream& out) const;
    // Fills the slots the record names; files are looked for next to the document (the stream's path) when
    // their own path doesn't lead to them, and reopened through the document's page-image reader.
    void Read(CDizReadStream& in);

private:
    std::vector<std::unique_ptr<PageImageEntry>> m_slots;
};

}  // namespace corv
