#pragma once
// Replaces a part's page-template block (its page templates, per-page list and layout values) with a copy; the
// inverse gives the old block back. Scaling the part's layout and applying new page templates record it.

#include <memory>

#include "layout/CPageTemplateList.h"
#include "model/CScoreAtomOperation.h"

namespace corv {

class CPart;

class COpPartPageTemplates : public CScoreAtomOperation {
public:
    COpPartPageTemplates(CPart* part, const CPageTemplateList& templates);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpPartPageTemplates(const COpPartPageTemplates& of, const CPageTemplateList& templates,
                         const CPageTemplateList& old);

    CPageTemplateList m_new;
    CPageTemplateList m_old;
};

}  // namespace corv
