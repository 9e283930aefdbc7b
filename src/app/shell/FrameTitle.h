#pragma once
// The caption of a child window: the document's title, ":n" for the n-th window on the same document, and the
// suffix its frame chooses.

#include <string>
#include <string_view>

namespace corv {

// Longest caption in characters, as the window kept it; a window number that would pass it is left out.
constexpr std::size_t kMaxFrameTitle = 516;

std::string ComposeFrameTitle(std::string_view documentTitle, int windowNumber, std::string_view suffix);

// " : text", or empty for an empty text.
std::string FrameTitleSuffix(std::string_view text);

}  // namespace corv
