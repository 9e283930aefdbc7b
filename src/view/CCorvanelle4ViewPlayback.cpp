// The score view's side of playback: the note that sounds is followed on the page and lit, together with every
// note tied to it, so that a note held over a barline or a line break lights as the one sound it is.

#include "view/CCorvanelle4View.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "editor/CScoreEditor.h"
#include "layout/CLayoutBox.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "playback/PlayHints.h"
#include "symbols/CNoteChunk.h"

#include <unordered_set>

namespace corv {

namespace {

// The note's first layout box in the score's pool; null for a note not laid out.
CLayoutBox* FirstBox(CScore& score, const CNoteBaseChunk& note) {
    const std::vector<int>& boxes = note.GetLayoutBoxes();
    if (boxes.empty())
        return nullptr;
    CLayoutBox& box = score.GetLayoutBoxPool()[boxes.front()];
    return box.IsFree() ? nullptr : &box;
}

// The notes of the tie chain through `note`, first to last. A chain that comes back on itself (a damaged file)
// ends where it would repeat.
std::vector<CNoteBaseChunk*> TieChain(CNoteBaseChunk& note) {
    std::unordered_set<const CNoteBaseChunk*> seen{&note};
    CNoteBaseChunk* first = &note;
    while (CNoteBaseChunk* previous = first->GetPrevTiedNote()) {
        if (!seen.insert(previous).second)
            break;
        first = previous;
    }
    std::vector<CNoteBaseChunk*> chain{first};
    seen = {first};
    for (CNoteBaseChunk* next = first->GetNextTiedNote(); next != nullptr; next = next->GetNextTiedNote()) {
        if (!seen.insert(next).second)
            break;
        chain.push_back(next);
    }
    return chain;
}

}  // namespace

void CCorvanelle4View::ShowPlayedNote(const CPlayHighlight& hint) {
    if (hint.chunk == nullptr || IsImagePane() || !m_editor || m_document == nullptr ||
        m_document->GetScore() == nullptr)
        return;
    CScore& score = *m_document->GetScore();
    // Only a note of this score: the pages below are this score's.
    const CStaff* staff = hint.chunk->GetStaff();
    const CPart* part = staff != nullptr ? staff->GetPart() : nullptr;
    if (part == nullptr || part->GetScore() != &score)
        return;
    if (FirstBox(score, *hint.chunk) == nullptr) {
        score.RelayoutPages();
        m_editor->EnsureInSync();
    }
    if (hint.on) {
        // The page is followed within the part shown; the layout boxes are built again on the way.
        if (CLayoutBox* box = FirstBox(score, *hint.chunk)) {
            const CRect visible = GetVisibleRect();
            m_editor->ScrollToBox(box, true, &visible, true);
        }
    }
    for (CNoteBaseChunk* note : TieChain(*hint.chunk))
        if (CLayoutBox* box = FirstBox(score, *note))
            m_editor->HighlightBox(box, hint.on);
}

}  // namespace corv
