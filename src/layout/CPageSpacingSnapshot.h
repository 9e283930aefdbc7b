#pragma once
// Keeps a part's line breaks across a change of the width its lines may use (page templates, indents, staff
// properties): Capture records, line by line, the width shared out among the line's bars and each bar's width;
// after the change Apply re-paginates and gives every bar of a recorded line the same share of the line's new
// width that it had of the old one, through the recorder, so the widths undo with the change.
//
// Only widths and counts are kept, never pages or lines, which every pagination rebuilds. Lives on the stack of
// one edit: constructed, captured, applied at most once.

#include <cstdint>
#include <vector>

namespace corv {

class COperationRecorder;
class CPart;
class CSystemManager;
class IStagedProgress;

class CPageSpacingSnapshot {
public:
    struct CapturedLine {
        std::int64_t lineWidth = 0;              // the width the line shared out among its bars
        std::vector<std::int32_t> systemWidths;  // each bar's scaled width, in line order
    };

    CPageSpacingSnapshot(IStagedProgress* progress, CPart& part);

    // Re-paginates first when asked, then records every line of every page.
    void Capture(bool repaginate);
    // Gives the bars of each recorded line their share of the line's new width. A line whose first bar is no
    // longer laid out, or whose recorded width is not positive, is passed over: its bars keep their widths.
    void Apply(COperationRecorder* recorder);

    const std::vector<CapturedLine>& GetLines() const { return m_lines; }

private:
    IStagedProgress* m_progress;
    CPart& m_part;
    CSystemManager* m_manager;
    std::vector<CapturedLine> m_lines;
};

}  // namespace corv
