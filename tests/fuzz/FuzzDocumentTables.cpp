// The document tables of the score header read on their own from one block: the first byte picks the table
// (text styles, instrument templates, drum track, palette state). A refused body leaves the table unchanged; a
// read one writes a body that reads back to the same table.

#include <cstddef>
#include <cstdint>

#include "base/CPaletteState.h"
#include "doctables/CDrumTrackList.h"
#include "doctables/CETextStyleMgr.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace corv;

template <typename Table>
void ReadTable(Table& table, CDizReadStream& in) {
    const auto before = fuzz::Written(table);
    if (!table.Read(in)) {
        fuzz::Check(in.IsDamaged(), "a refused table marks the stream damaged");
        fuzz::Check(fuzz::Written(table) == before, "a refused table stays unchanged");
        return;
    }
    CDizWriteStream out;
    table.Write(out);
    CDizReadStream again(out);
    Table copy;
    fuzz::Check(copy.Read(again) && !again.IsDamaged(), "a read table writes a body that reads back");
    fuzz::Check(fuzz::Written(copy) == fuzz::Written(table), "a read table reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    CDizReadStream in;
    if (!fuzz::OpenBlock(data + 1, size - 1, in))
        return 0;
    switch (data[0] % 4) {
        case 0: {
            CETextStyleMgr styles;
            ReadTable(styles, in);
            break;
        }
        case 1: {
            CInstrumentTemplateTable templates;
            ReadTable(templates, in);
            break;
        }
        case 2: {
            CDrumTrackList drumTrack;
            ReadTable(drumTrack, in);
            break;
        }
        default: {
            CPaletteState palette;
            palette.Read(in);
            if (in.IsDamaged())
                fuzz::Check(!palette.IsValid(), "a palette block cut short leaves the state invalid");
            break;
        }
    }
    return 0;
}
