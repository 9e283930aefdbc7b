#pragma once
// A laid-out score and a score editor on it, for the editor tests and the hover benchmark: parts of staves and
// bars with a chord on every beat, paginated as a view shows it, with the editor at zoom 100 (a device point is
// a layout point) behind a recording host.

#include <functional>
#include <memory>

#include "editor/CRecordingEditorHost.h"
#include "editor/CScoreEditor.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {
class CStaffLayout;
}

namespace corv::test {

class CEditorScore {
public:
    // `chordsPerBar` chords of a quarter on the beats of every bar (0 leaves the bars empty).
    // `extra` adds symbols before the score is finished and laid out.
    CEditorScore(int parts, int staves, int bars, int chordsPerBar = 1,
                 const std::function<void(CScoreBuilder&)>& extra = {});

    CScore& Score() { return builder.Score(); }
    CTestEditDocument& Document() { return builder.Document(); }
    CScoreEditor& Editor() { return *editor; }

    // The device point of page point (x, y) on the page of that index in the score's page list.
    CPoint Device(int pageListIndex, int x, int y) const;
    // The device point on the staff entry (of the page of that list index) `xInRow` right of its left edge, on
    // its middle line unless a step is given.
    CPoint OnStaff(int pageListIndex, const CStaffLayout& entry, int xInRow, int step = -1) const;
    // Where the entry's measure of that index starts, relative to the entry's left edge.
    static int BarX(const CStaffLayout& entry, int index);

    CScoreBuilder builder;
    CRecordingEditorHost host;
    std::unique_ptr<CScoreEditor> editor;
};

}  // namespace corv::test
