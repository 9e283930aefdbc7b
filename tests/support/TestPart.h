#pragma once
// A part built in memory for layout tests: a number of staves and systems of a given width, and one page
// template of a given size without margins (so the content area is the whole page), or any template.

#include <memory>
#include <string>

#include "layout/CPageTemplate.h"
#include "layout/CPageTemplateList.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"

namespace corv::test {

class TestPart {
public:
    TestPart(int staves, int systems, std::int32_t width) : m_part(std::make_unique<CPart>(900001)) {
        m_part->Init(nullptr, 900002, 900003, 900004, 900005, 900006);
        CSystemManager& manager = *m_part->GetSystemManager();
        manager.GetSystem(0)->SetWidth(width);
        for (int i = 1; i < staves; ++i) {
            manager.CreateStaff(manager.NewId(), 0, i);
            manager.CreateMeasuresForStaff(i);
        }
        for (int i = 1; i < systems; ++i)
            manager.CreateSystemAt(i, width);
        manager.RenumberMeasures();
        // Measures made for a new staff start hidden; the tests lay out every staff.
        for (CSystem* system : manager.GetSystems()) {
            for (CMeasure* measure : system->GetMeasures())
                measure->SetShown(true);
        }
    }

    CPart& Part() { return *m_part; }
    CSystemManager& Manager() { return *m_part->GetSystemManager(); }
    CSystem& System(int index) { return *Manager().GetSystem(index); }

    static CPageTemplate Page(std::int32_t width, std::int32_t height, std::int32_t margin = 0) {
        CPageTemplate page;
        page.SetSize(width, height);
        page.SetMargins({margin, margin, margin, margin});
        return page;
    }
    void UsePage(const CPageTemplate& page) {
        m_part->GetPageTemplates().SetLayoutKind(kLayoutLooseLeaf);
        m_part->GetPageTemplates().SetTemplate(kRolePlain, page);
    }
    // Page-layout hint of the barline that starts the system.
    void SetHint(int system, std::int32_t hint) { System(system).GetStartBarline()->SetParam(2, hint); }

private:
    std::unique_ptr<CPart> m_part;
};

// The systems of each line, page by page, as "0-4|5-10" with pages separated by " / ".
inline std::string LineBreaks(const CPart& part) {
    std::string text;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CScorePage* page = part.GetPage(p);
        if (p > 0)
            text += " / ";
        for (int l = 0; l < page->GetLineCount(); ++l) {
            const CSystemLayout* line = page->GetLine(l);
            if (l > 0)
                text += "|";
            text += std::to_string(line->GetFirstSystem()->GetIndex());
            if (line->GetSystemCount() > 1)
                text += "-" + std::to_string(line->GetLastSystem()->GetIndex());
        }
    }
    return text;
}

}  // namespace corv::test
