// A part's page-template block read on its own by CPageTemplateList::Read; a refused block leaves the list as
// it was.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "layout/CPageTemplateList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corv;
    CDizReadStream in;
    if (!fuzz::OpenBlock(data, size, in))
        return 0;
    CPageTemplateList block(kPaperLetter, kPortrait);
    const auto before = fuzz::Written(block);
    if (!block.Read(in)) {
        fuzz::Check(fuzz::Written(block) == before, "a refused page-template block leaves the list unchanged");
        return 0;
    }
    // Pagination asks a read block for the template of any page.
    for (int page = 0; page < 4; ++page)
        block.GetTemplateForPage(page);
    return 0;
}
