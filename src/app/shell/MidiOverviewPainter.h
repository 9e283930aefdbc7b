#pragma once
// Draws the MIDI track overview into any device context, so that the view paints it into an off-screen image and
// copies that in one go: the header band with bar numbers, the track labels, the selected ranges, the grid of
// rows, beats and bars, the position marker and every note box of the visible bars. Only rows and bars inside
// the client area are visited. The play line and the dragged dividers are overlays the view draws afterwards.

#include <cstdint>

#include "app/shell/MidiViewGeometry.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {

class CDeviceContext;
class CMidiPart;

struct TMidiOverviewPaint {
    const CMidiViewScales* scales = nullptr;
    const CMidiOverviewModel* rows = nullptr;
    const CMidiPart* part = nullptr;  // for the labels; null draws none
    CSize client;
    std::int32_t marker = -1;  // the position marker's tick, -1 none
    ColorRef background = MakeRgb(255, 255, 255);
};

// Colours of the drawing.
constexpr ColorRef kMidiSelectionColor = MakeRgb(180, 180, 180);
constexpr ColorRef kMidiHighlightColor = MakeRgb(0, 255, 0);
constexpr ColorRef kMidiOutlineColor = MakeRgb(255, 0, 0);
constexpr ColorRef kMidiBeatLineColor = MakeRgb(128, 128, 224);
constexpr ColorRef kMidiBarLineColor = MakeRgb(160, 0, 0);
constexpr ColorRef kMidiMarkerColor = MakeRgb(255, 0, 0);
constexpr ColorRef kMidiPlayLineColor = MakeRgb(0, 160, 128);

// The short caption of a row label: "%u" with the track's index, "%u: %s" with its name.
std::string MidiRowCaption(int index, const std::string& name);

void DrawMidiOverview(CDeviceContext& dc, const TMidiOverviewPaint& paint);

}  // namespace corv
