/*
 * Turns one row of the palette table into a floating tool window with its buttons and their
 * sub-palettes. Bitmaps follow from the command number alone. Each box is laid out after its
 * buttons are added.
 */
#include "app/ui/CPaletteBar.h"

#include "app/ui/CCVToolBoxBtn.h"

namespace corv {

namespace {
// Bitmap sets of the tools: four ids per tool from here on, the rehearsal marks' two sets at their own base.
constexpr int kFirstToolBitmap = 30000;
constexpr int kFirstRehearsalBitmap = 41577;
}  // namespace

std::array<int, 4> CPaletteBar::ToolBitmaps(int command) {
    // The third tool has base 30000 + 4 * 2 = 30008 and gets 30008, 30011, 30010, 30009. Rehearsal
    // marks step by eight, so the second starts at 41585.
    int base = kFirstToolBitmap + 4 * (command - kFirstPaletteTool);
    if (command >= kToolFirstRehearsal && command <= kToolLastRehearsal)
        base = kFirstRehearsalBitmap + 8 * (command - kToolFirstRehearsal);
    if (command <= 0)
        base = 0;
    return {base, base + 3, base + 2, base + 1};
}

CPaletteBar::CPaletteBar(TToolBoxServices services, const TPaletteBarSpec& spec) : CCVToolBox(std::move(services)) {
    Create(spec.id, QString::fromUtf8(spec.title));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    SetButtonSize(spec.buttonWidth, spec.buttonHeight);
    SetColumns(spec.columns);
    for (const TPaletteButtonSpec& entry : spec.buttons) {
        CCVToolBoxBtn* button = AddButton(entry.command, ToolBitmaps(entry.command), 0, entry.height);
        button->setToolTip(QString::fromUtf8(entry.name));
        // A sub-palette id of 0 means a plain button.
        if (entry.subPalette == 0)
            continue;
        CCVToolBox* sub = button->CreateSubPalette(entry.subPalette, QString::fromUtf8(entry.subTitle));
        if (entry.subColumns > 0)
            sub->SetColumns(entry.subColumns);
        for (int tool : entry.subTools)
            sub->AddButton(tool, ToolBitmaps(tool))->setToolTip(QString::fromUtf8(PaletteToolName(tool)));
        sub->LayOut(false);
        // These are plain pointers for lookup; the list deletes nothing.
        m_subPalettes.push_back(sub);
    }
    LayOut(false);
}

}  // namespace corv
