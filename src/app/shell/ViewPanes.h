#pragma once
// Which View > View Panes item of a score window carries the radio mark, from how much of the splitter the top
// or left pane covers. Window-free; the score frame (CDIZFrame) answers its menu with it.

namespace corv {

// View > View Panes: image and score, score only, image only.
constexpr int kCmdViewImageAndScore = 33218;
constexpr int kCmdViewScoreOnly = 33219;
constexpr int kCmdViewImageOnly = 33220;

// `stacked`: image above score (else image on the right); `firstShare`: 0..1 of the splitter covered by the top
// or left pane. With one pane only "score only" is marked.
bool IsViewPanesItemMarked(int command, bool stacked, int paneCount, double firstShare);

}  // namespace corv
