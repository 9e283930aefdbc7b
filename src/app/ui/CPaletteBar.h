#pragma once
// A symbol palette: a floating tool box of palette tool buttons built from its row of the palette table, with the
// sub-palettes of its buttons. The palette windows own the seven bars; the palette manager decides what they show.

#include "app/shell/PaletteTable.h"
#include "app/ui/CCVToolBox.h"

namespace corv {

class CPaletteBar : public CCVToolBox {
public:
    CPaletteBar(TToolBoxServices services, const TPaletteBarSpec& spec);
    int BarIndex() const { return Id() - kFirstPaletteBar; }
    // The sub-palettes of this bar by their ids (16366..16383).
    const std::vector<CCVToolBox*>& SubPalettes() const { return m_subPalettes; }
    // The four bitmap ids of a tool's button: B normal, B + 3 hot, B + 2 disabled, B + 1 pressed.
    static std::array<int, 4> ToolBitmaps(int command);

private:
    std::vector<CCVToolBox*> m_subPalettes;
};

}  // namespace corv
