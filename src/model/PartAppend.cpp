// Appending one part's grid to another's: the staves are paired by kind (ossia, percussion, tablature), each
// side gets the staves only the other has, the other's systems follow this part's last one across a shared
// barline, and each staff takes over its partner's measures and spanning markings. The part brings its scans and
// page templates along, and a score takes in the part of a recognised page with its text styles.

#include "model/CSystemManager.h"

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CBarlineChunk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace corv {

namespace {

using TStaffPair = std::pair<CStaff*, CStaff*>;  // (own, other); either may be missing

bool StavesMatch(const CStaff& own, const CStaff& other) {
    return own.GetOssiaKind() == other.GetOssiaKind() && own.IsPercussion() == other.IsPercussion() &&
           own.IsTablature() == other.IsTablature();
}

// The pairs in top-to-bottom order. A staff without a match goes in alone, its partner-to-be after it.
std::vector<TStaffPair> PairStaves(const std::vector<CStaff*>& own, const std::vector<CStaff*>& other,
                                   bool fromTheEnd) {
    std::vector<TStaffPair> pairs;
    std::vector<CStaff*> a = own;
    std::vector<CStaff*> b = other;
    if (fromTheEnd) {
        std::reverse(a.begin(), a.end());
        std::reverse(b.begin(), b.end());
    }
    std::size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        if (StavesMatch(*a[i], *b[i])) {
            pairs.emplace_back(a[i], b[i]);
        } else {
            // Walking from the end, the reversal below makes these (none, other) then (own, none).
            pairs.emplace_back(a[i], nullptr);
            pairs.emplace_back(nullptr, b[i]);
        }
    }
    for (std::size_t k = i; k < a.size(); ++k)
        pairs.emplace_back(a[k], nullptr);
    for (std::size_t k = i; k < b.size(); ++k)
        pairs.emplace_back(nullptr, b[k]);
    if (fromTheEnd)
        std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

bool CSystemManager::AppendPartSystems(CSystemManager& other, bool alignFromTheEnd) {
    if (&other == this || m_systems.empty() || other.m_systems.empty())
        return false;
    std::vector<TStaffPair> pairs = PairStaves(m_staves, other.m_staves, alignFromTheEnd);
    // Each side gets, at the pair's place, a staff for the partner it lacks, with a measure in every system.
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        auto& [own, theirs] = pairs[k];
        const int index = static_cast<int>(k);
        if (!own) {
            own = CreateStaff(0, theirs->GetOssiaKind(), index);
            CreateMeasuresForStaff(index);
        } else if (!theirs) {
            theirs = other.CreateStaff(0, own->GetOssiaKind(), index);
            other.CreateMeasuresForStaff(index);
        }
    }

    // One barline between the two runs of systems: this part's last end barline takes over the other's first
    // start barline, which goes.
    CSystem& firstOther = *other.m_systems.front();
    CBarlineChunk* joint = m_systems.back()->GetEndBarline();
    CBarlineChunk* dropped = firstOther.GetStartBarline();
    if (joint && dropped) {
        joint->MergeFrom(*dropped);
        dropped->UnlinkSystem(&firstOther, nullptr);
        joint->SetSystem(&firstOther, true);
    }
    for (CSystem* system : other.m_systems) {
        system->SetSystemManager(this);
        m_systems.push_back(system);
    }
    other.m_systems.clear();
    for (CSystem* system : m_systems)
        if (CBarlineChunk* end = system->GetEndBarline())
            end->SetPart(m_part);
    RenumberMeasures();

    for (const auto& [own, theirs] : pairs) {
        const int start = own->GetMeasureCount();
        const std::vector<CMeasure*> measures = theirs->GetMeasures();
        own->ResizeMeasureSlots(start + static_cast<int>(measures.size()));
        for (std::size_t slot = 0; slot < measures.size(); ++slot)
            own->SetMeasure(start + static_cast<int>(slot), measures[slot]);
        theirs->ResizeMeasureSlots(0);
        theirs->MoveSpanningMarkingsTo(*own);
    }
    ChainTimeSignatures();
    RelinkSignatures();
    return true;
}

bool CPart::AppendPart(CPart& other, bool alignFromTheEnd) {
    if (&other == this || !m_manager || !other.m_manager || m_manager->GetSystemCount() == 0 ||
        other.m_manager->GetSystemCount() == 0)
        return false;
    // The other part's scans come after this part's: its measures point past them.
    other.m_manager->ShiftPageImageIndexes(m_pageImages.GetSlotCount());
    m_pageImages.TakeFrom(other.m_pageImages);
    m_pageTemplates.AppendList(other.m_pageTemplates);
    return m_manager->AppendPartSystems(*other.m_manager, alignFromTheEnd);
}

void CScore::AppendPageScore(CScore& pageScore, bool newPart) {
    auto* pagePart =
        pageScore.GetPartCount() > 0 ? dynamic_cast<CPart*>(&pageScore.GetPart(0)->GetPartObject()) : nullptr;
    if (pagePart) {
        // The page's own styles are those recognition made for the text heights it met: each maps to this
        // score's style of that height and slant, made when there is none yet.
        std::map<int, int> styles;
        const CETextStyleMgr& pageStyles = pageScore.GetTextStyles();
        for (int index = CETextStyleMgr::kFixedStyleCount; index < pageStyles.GetSize(); ++index) {
            const tagETextStyle& style = pageStyles.GetAt(index);
            const int height = -style.lfHeight;
            const bool italic = style.lfItalic != 0;
            int own = m_textStyles.FindRecognitionStyle(height, italic);
            if (own < 0)
                own = m_textStyles.AddRecognitionStyle(height, italic);
            styles[index] = own;
        }
        if (CSystemManager* manager = pagePart->GetSystemManager())
            manager->RemapTextStyles(nullptr, styles);
        CPart* last =
            GetPartCount() > 0 ? dynamic_cast<CPart*>(&GetPart(GetPartCount() - 1)->GetPartObject()) : nullptr;
        if (newPart || !last) {
            std::unique_ptr<IScorePart> moved = std::move(pageScore.m_parts.front());
            pageScore.m_parts.erase(pageScore.m_parts.begin());
            AddPart(std::move(moved));
        } else {
            last->AppendPart(*pagePart, false);
        }
    }
    // The page score keeps no part, and no page of one.
    pageScore.m_pageList.clear();
    pageScore.m_parts.clear();
    pageScore.m_drumTrackPart = nullptr;
}

}  // namespace corv
