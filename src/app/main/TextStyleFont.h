#pragma once
// A text style's look as a Qt font, for the windows that show or edit styles.

#include <algorithm>
#include <string>

#include <QFont>
#include <QString>

#include "doctables/tagETextStyle.h"

namespace corv {

// The style's face, weight, slant and lines; the size the caller sets in the unit it works in.
inline QFont TextStyleFace(const tagETextStyle& style) {
    QFont font(QString::fromStdString(style.GetFaceName()));
    if (style.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(style.lfWeight, 100, 900)));
    font.setItalic(style.lfItalic != 0);
    font.setUnderline(style.lfUnderline != 0);
    font.setStrikeOut(style.lfStrikeOut != 0);
    return font;
}

}  // namespace corv
