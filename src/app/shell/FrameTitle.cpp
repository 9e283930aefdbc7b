/*
 * Builds a window caption from a shortened title, an optional window number and a ready-made
 * suffix.
 */
#include "app/shell/FrameTitle.h"

namespace corv {

std::string ComposeFrameTitle(std::string_view documentTitle, int windowNumber, std::string_view suffix) {
    std::string title(documentTitle.substr(0, kMaxFrameTitle - 1));
    if (windowNumber > 0) {
        const std::string number = ":" + std::to_string(windowNumber);
        // A title of 514 characters gets no ":2", because 516 is not below the limit.
        if (title.size() + number.size() < kMaxFrameTitle)
            title += number;
    }
    title += suffix;
    return title;
}

std::string FrameTitleSuffix(std::string_view text) {
    return text.empty() ? std::string() : " : " + std::string(text);
}

}  // namespace corv
