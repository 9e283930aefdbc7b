#pragma once
// The arithmetic and texts of the generic "Effect parameters" dialog, without the window: one row of controls per
// parameter (name, minimum, slider 0..100, maximum, value, unit), rows of 24 pixels from the first shown parameter
// for as many as the height holds, and the scroll bar that pages through them.

#include <string>

namespace corv {

class CVstEffect;

constexpr int kParamRowHeight = 24;
constexpr int kParamSliderMax = 100;

// One control's horizontal extent, from `left` to `right`.
struct TParamSpan {
    int left = 0;
    int right = 0;
    bool operator==(const TParamSpan&) const = default;
};

struct TParamColumns {
    TParamSpan name, minimum, slider, maximum, value, unit;
    int top = 4;       // every control but the value edit
    int valueTop = 2;  // the value edit
    int bottom = 0;    // all to the row's height − 4
};

// The columns of a row `width` wide and `height` high: a hundredth of the width less 12 is the unit.
TParamColumns ParamColumns(int width, int height);

// What a row shows of parameter `index`.
struct TParamRowTexts {
    std::string name;
    std::string minimum;
    std::string maximum;
    std::string value;
    std::string unit;
    int slider = 0;
};

// Reads the row's texts from the plug-in: the value clamped to 0..1 sets the slider; an integer range the plug-in
// describes gives the minimum and maximum labels, else its own display texts for 0.0 and 1.0 (the parameter is set
// to each and back to the value it had).
TParamRowTexts LoadParamRow(CVstEffect& effect, int index);

enum class ESliderAction { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndTrack };

// Where a slider notification moves a slider at `current` (`notified`: the position the thumb messages carry),
// clamped to 0..100; -1 for the end of a drag, which moves nothing.
int SliderPositionAfter(ESliderAction action, int notified, int current);
// Sets the parameter to position / 100 and answers the plug-in's display text for it; an editor is idled so it
// shows the change.
std::string MoveParamSlider(CVstEffect& effect, int index, int position);

// How many rows a panel `clientHeight` high shows from parameter `first` of `count`.
int ParamRowsShown(int clientHeight, int first, int count);

enum class EParamScroll { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

// The first shown parameter after a scroll-bar action, with `page` rows shown: lines move by one, pages by the
// page, the thumb to `thumb`; clamped to 0 .. count − page.
int ScrolledFirstParameter(EParamScroll action, int first, int page, int count, int thumb);

}  // namespace corv
