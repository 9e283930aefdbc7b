#pragma once
// The pass that distributes a part's systems over lines and its lines over pages (CSystemManager::Paginate),
// run as far as a caller needs it and taken back to an earlier line after a change of widths.

#include <cstdint>
#include <memory>
#include <vector>

namespace corv {

class CPageTemplateList;
class CScorePage;
class CSystemLayout;
class CSystemManager;

// Systems fill a line while their widths fit the page's content width, lines fill a page while their heights
// fit; barlines force a page break or keep two systems on one line. In long view the part forms one line on one
// page as wide as all its systems.
//
// The pass decides each line from the systems of the line and the chain of systems that must follow the last
// one onto the same line; nothing after them. A command that sets the widths line after line, each line's from
// the page the lines before it fell on, lays out only through the line it asks about (LayOutThrough) and, after
// changing widths, goes back only to the last line start that the change cannot move (RewindBefore): the same
// lines and pages as a fresh pass, for a cost per line that does not grow with the part. Rewinding is sound only
// while laying out changes nothing the pass reads (the measures' shown flags stay as they are).
class CPaginationPass {
public:
    // Replaces `pages` with the first, still empty, page.
    CPaginationPass(CSystemManager& manager, std::vector<std::unique_ptr<CScorePage>>& pages,
                    const CPageTemplateList& templates, bool longView);

    // Lays lines out until the line that holds system `index` stands on a page and answers that line; null
    // when no system has that index.
    const CSystemLayout* LayOutThrough(int index);
    // Takes back the lines from the last line start whose decisions read no system from `index` on.
    void RewindBefore(int index);
    // Lays the rest of the systems out.
    void Finish();

private:
    struct TLineStart {
        int system;
        std::size_t pages;
        int lines;  // on the last of those pages
    };

    // Adds the next system; answers the line it closed and placed, else null.
    const CSystemLayout* Step();
    void OpenPage();
    // The last system of the chain that must stay on one line with `index`.
    int ChainEnd(int index) const;

    CSystemManager& m_manager;
    std::vector<std::unique_ptr<CScorePage>>& m_pages;
    const CPageTemplateList& m_templates;
    const bool m_longView;
    std::int64_t m_usable = 0;
    std::unique_ptr<CSystemLayout> m_line;  // the open line, until a page takes it
    int m_next = 0;                         // the system the pass adds next
    std::vector<TLineStart> m_lineStarts;
};

}  // namespace corv
