// A staff's drum-key maps read on its own by ReadDrumKeyMaps; a refused block leaves the maps as they were.

#include <cstddef>
#include <cstdint>

#include "base/DrumKeyMaps.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corv;
    CDizReadStream in;
    if (!fuzz::OpenBlock(data, size, in))
        return 0;
    TDrumKeyMaps maps{};
    maps[3] = 38;
    const TDrumKeyMaps before = maps;
    if (!ReadDrumKeyMaps(maps, in))
        fuzz::Check(maps == before, "refused drum-key maps stay unchanged");
    return 0;
}
