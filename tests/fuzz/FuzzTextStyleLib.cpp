// Fuzz target: the text style library file "Corvanel.tsl" through CETextStyleLib::ReadBytes. Every style read
// has names that end inside their fields, and writing the library and reading it back gives the same styles.
// The library has no folders, so it never writes a file.

#include "doctables/CETextStyleLib.h"
#include "fuzz/FuzzSupport.h"
#include "platform/CDataFolders.h"

#include <cstring>
#include <span>

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CDataFolders noFolders{{}, {}};
    CETextStyleLib library(noFolders);
    const bool whole = library.ReadBytes(std::span<const std::uint8_t>(data, size));
    for (int i = 0; i < library.GetSize(); ++i) {
        const tagETextStyle& style = library.GetAt(i);
        fuzz::Check(std::memchr(style.name, 0, tagETextStyle::kNameSize) != nullptr,
                    "std::memchr(style.name, 0, tagETextStyle::kNameSize) != nullptr");
        fuzz::Check(std::memchr(style.lfFaceName, 0, tagETextStyle::kFaceNameSize) != nullptr,
                    "std::memchr(style.lfFaceName, 0, tagETextStyle::kFaceNameSize) != nullptr");
        style.GetName();
        style.GetFaceName();
        fuzz::Check(library.FindEqual(style) >= 0, "library.FindEqual(style) >= 0");
    }
    if (library.GetSize() > 0)
        library.FindByName(library.GetAt(0).GetName());

    CETextStyleLib again(noFolders);
    fuzz::Check(again.ReadBytes(library.ToBytes()), "again.ReadBytes(library.ToBytes())");
    fuzz::Check(again.Styles() == library.Styles(), "again.Styles() == library.Styles()");
    fuzz::Check(!whole || size == library.ToBytes().size(), "!whole || size == library.ToBytes().size()");
    return 0;
}
