/*
 * Computes the layout, texts and scrolling of a parameter list and passes slider moves to the
 * effect. LoadParamRow fills a row by querying the effect, while SliderPositionAfter turns a
 * notification into a position that MoveParamSlider can apply unless it is -1. ParamRowsShown
 * gives a page size that ScrolledFirstParameter can take to limit scrolling. Nothing is kept here
 * between calls; the parameter values live in the effect.
 */
#include "playback/VstParameterRows.h"

#include <algorithm>
#include <cstdio>

#include "playback/CVstHost.h"
#include "playback/VstAbi.h"

namespace corv {

// Neighbouring edges use the same truncated product, which keeps a gap of 5 pixels between columns
// at any width. For a width of 412, g is 4.0, so the name spans 2 to 142 and the minimum 147 to
// 186.
TParamColumns ParamColumns(int width, int height) {
    const double g = (width - 12) / 100.0;
    const auto at = [g](int hundredths) { return static_cast<int>(hundredths * g); };
    TParamColumns columns;
    columns.name = {2, 2 + at(35)};
    columns.minimum = {at(35) + 7, at(45) + 6};
    columns.slider = {at(45) + 11, at(70) + 10};
    columns.maximum = {at(70) + 15, at(80) + 14};
    columns.value = {at(80) + 19, at(90) + 18};
    columns.unit = {at(90) + 23, at(100) + 22};
    columns.bottom = height - 4;
    return columns;
}

namespace {

std::string IntegerText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

TParamRowTexts LoadParamRow(CVstEffect& effect, int index) {
    TParamRowTexts row;
    row.name = effect.GetParamName(index);
    const float value = std::clamp(effect.GetParameter(index), 0.0f, 1.0f);
    // Truncates, so 0.999 gives 99.
    row.slider = static_cast<int>(value * kParamSliderMax);
    row.value = effect.GetParamDisplay(index);
    row.unit = effect.GetParamLabel(index);
    vst::TParameterProperties properties;
    if (effect.GetParameterProperties(index, properties) && (properties.flags & vst::kParameterUsesIntegerMinMax)) {
        row.minimum = IntegerText(properties.minInteger);
        row.maximum = IntegerText(properties.maxInteger);
        return row;
    }
    // The display call takes no value, so each end must be set before its text is read. The row's
    // own value text was read above, before this probing, and the unclamped value is put back.
    const float before = effect.GetParameter(index);
    effect.SetParameter(index, 0.0f);
    row.minimum = effect.GetParamDisplay(index);
    effect.SetParameter(index, 1.0f);
    row.maximum = effect.GetParamDisplay(index);
    effect.SetParameter(index, before);
    return row;
}

int SliderPositionAfter(ESliderAction action, int notified, int current) {
    int position = current;
    switch (action) {
        case ESliderAction::ThumbPosition:
        case ESliderAction::ThumbTrack:
            position = notified;
            break;
        case ESliderAction::LineUp:
            position = current - 1;
            break;
        case ESliderAction::LineDown:
            position = current + 1;
            break;
        case ESliderAction::PageUp:
            position = current - 10;
            break;
        case ESliderAction::PageDown:
            position = current + 10;
            break;
        case ESliderAction::Top:
            position = 0;
            break;
        case ESliderAction::Bottom:
            position = kParamSliderMax;
            break;
        case ESliderAction::EndTrack:
            // Skips the clamp, which would turn -1 into a real move to 0.
            return -1;
    }
    return std::clamp(position, 0, kParamSliderMax);
}

std::string MoveParamSlider(CVstEffect& effect, int index, int position) {
    effect.SetParameter(index, static_cast<float>(position) / kParamSliderMax);
    std::string display = effect.GetParamDisplay(index);
    if (effect.HasEditor())
        effect.EditIdle();
    return display;
}

int ParamRowsShown(int clientHeight, int first, int count) {
    // A partly visible row is not counted: 100 pixels hold 4 rows, but from first 7 of 10 only 3
    // remain.
    const int remaining = std::max(0, count - std::max(0, first));
    return std::min(remaining, std::max(0, clientHeight) / kParamRowHeight);
}

int ScrolledFirstParameter(EParamScroll action, int first, int page, int count, int thumb) {
    // With 10 parameters and a page of 4, last is 6, so paging down from 5 stops at 6; a list
    // shorter than the page stays at 0.
    const int last = std::max(0, count - page);
    int next = first;
    switch (action) {
        case EParamScroll::LineUp:
            next = first - 1;
            break;
        case EParamScroll::LineDown:
            next = first + 1;
            break;
        case EParamScroll::PageUp:
            next = first - page;
            break;
        case EParamScroll::PageDown:
            next = first + page;
            break;
        case EParamScroll::Top:
            next = 0;
            break;
        case EParamScroll::Bottom:
            next = last;
            break;
        case EParamScroll::Thumb:
            next = thumb;
            break;
    }
    return std::clamp(next, 0, last);
}

}  // namespace corv
