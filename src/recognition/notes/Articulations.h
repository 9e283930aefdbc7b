#pragma once
// The articulation marks that stand beyond the ends of a stem: fermata, up and down bow, accent, marcato, tenuto
// and staccato. Each test builds a window above and a window below the stem, runs its shape finder in each and
// answers with the mark bits it found (0 for none), writing the rectangle of a mark found above into `above` and
// of one found below into `below`. The tests keep no state; the scratch buffers are overwritten.

#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TRleRect.h"

namespace corv {

class CRleImage;

// The mark bits of a stem (CLocStem::MarkFlags); the bit's index is the mark's slot in CLocStem::MarkRects.
enum : unsigned {
    kMarkUpBow = 0x1,
    kMarkDownBow = 0x2,
    kMarkFermataAbove = 0x4,
    kMarkFermataBelow = 0x8,
    kMarkAccentAbove = 0x10,
    kMarkAccentBelow = 0x20,
    kMarkMarcatoAbove = 0x40,
    kMarkMarcatoBelow = 0x80,
    kMarkTenutoAbove = 0x100,
    kMarkTenutoBelow = 0x200,
    kMarkStaccatoAbove = 0x400,
    kMarkStaccatoBelow = 0x800,
    kMarkMordentAbove = 0x1000,  // a wavy line
    kMarkMordentBelow = 0x2000,
    kMarkStrokeMordentAbove = 0x4000,  // a wavy line crossed by a vertical stroke
    kMarkStrokeMordentBelow = 0x8000,
};

// Where a stem's marks are looked for.
struct TMarkSearch {
    TRect32 region;      // the stem's rectangle united with its note heads
    int unit = 0;        // the size unit: the stave's line weight (the line spacing when a rest asks)
    int headWidth = 0;   // the running mean width of the stave's filled heads
    int topLine = 0;     // the stave's top line at the stem's centre x
    int bottomLine = 0;  // its bottom line there
};

unsigned TestFermata(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                     TRect32& below);
// Only asked when the recognition option for bowings is on.
unsigned TestBowings(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                     TRect32& below);
unsigned TestAccent(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                    TRect32& below);
// `up`: the stem points up.
unsigned TestMarcato(const CRleImage& image, const TMarkSearch& search, bool up, TTransferBuffers& buffers,
                     TRect32& above, TRect32& below);
unsigned TestTenuto(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                    TRect32& below);
// Not asked when a fermata was found: its dot is no staccato.
unsigned TestStaccato(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                      TRect32& below);

}  // namespace corv
