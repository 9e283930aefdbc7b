/*
 * Keeps a barline's links to the systems on its two sides, its repeat and ending data, and the
 * jumps it owns. Loading goes in stages: Load puts ids into three reference rows, LinkByKind turns
 * them into pointers as objects are offered, and AfterLoad drops a side whose system does not name
 * this barline in return. Saving goes the other way, taking ids from the live pointers and then
 * saving the jumps. The ending searches walk from barline to barline through the systems between
 * them. UnlinkSystem can end the object's life, so a caller must not use the barline after it
 * without knowing that a side remains.
 */
#include "symbols/CBarlineChunk.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "symbols/CJumpChunk.h"

namespace corv {
namespace {

// Row 0 holds the left and right system ids in that order, row 1 the part id, row 2 one id per
// jump.
constexpr int kSystemsRow = 0;
constexpr int kPartRow = 1;
constexpr int kJumpsRow = 2;
constexpr int kRepeatCountVersion = 518;

}  // namespace

CBarlineChunk::CBarlineChunk(TObjectId id) : CChunk(kBarlineKind, id) {}

CBarlineChunk::CBarlineChunk(TObjectId id, CPart* part, std::int32_t kind)
    : CChunk(kBarlineKind, id), m_part(part), m_barlineKind(kind) {}

CBarlineChunk::~CBarlineChunk() {
    // The list is emptied before the first delete, so a RemoveJump call made while a jump goes
    // away cannot disturb this loop.
    const std::vector<CJumpChunk*> jumps = std::move(m_jumps);
    m_jumps.clear();
    for (CJumpChunk* jump : jumps) {
        // The back pointer is cleared only when it still names this barline; a jump that points
        // elsewhere keeps its link until it is deleted.
        if (jump->GetBarline() == this)
            jump->SetBarlineRef(nullptr);
        delete jump;
    }
}

void CBarlineChunk::SetSystem(CSystem* system, bool right) {
    if (!system)
        return;
    // The side is stored after the system has switched barlines, so nothing cleared during that
    // call can undo it.
    system->SetBarline(right, this, nullptr);
    (right ? m_rightSystem : m_leftSystem) = system;
}

void CBarlineChunk::SetSideRef(CSystem* system, bool right) {
    (right ? m_rightSystem : m_leftSystem) = system;
}

void CBarlineChunk::UnlinkSystem(CSystem* system, std::vector<CScoreObject*>* deleted) {
    if (!system)
        return;
    const bool wasLeft = system == m_leftSystem;
    const bool wasRight = system == m_rightSystem;
    // A system on neither side has no say over this barline: deleting it then could free a barline that
    // other systems still hold.
    if (!wasLeft && !wasRight)
        return;
    // The barline's left system ends here, so its end barline is the one to clear (false); the
    // right system starts here (true). The system is told only while it still names this barline,
    // which keeps a replacement it already has.
    if (wasLeft) {
        m_leftSystem = nullptr;
        if (system->GetEndBarline() == this)
            system->ClearBarlineRef(false);
    }
    if (wasRight) {
        m_rightSystem = nullptr;
        if (system->GetStartBarline() == this)
            system->ClearBarlineRef(true);
    }
    if (m_leftSystem || m_rightSystem)
        return;
    // The list must be filled before the delete, while m_jumps still exists. The destructor
    // deletes the jumps too, so afterwards the entries serve only to compare addresses and must
    // not be dereferenced.
    if (deleted) {
        deleted->push_back(this);
        for (CJumpChunk* jump : m_jumps)
            deleted->push_back(jump);
    }
    delete this;
}

std::int32_t CBarlineChunk::GetParam(int index) const {
    switch (index) {
        case 0:
            return m_barlineKind;
        case 1:
            return IsHidden() ? 1 : 0;
        case 2:
            return m_pageLayout;
        case 3:
            return m_repeatCount;
        default:
            return 0;
    }
}

// Values are stored without a range check, so m_barlineKind can lie outside 1..8; GetToolCommand
// has a fallback for that.
void CBarlineChunk::SetParam(int index, std::int32_t value) {
    switch (index) {
        case 0:
            m_barlineKind = value;
            break;
        case 1:
            SetHidden(value != 0);
            break;
        case 2:
            m_pageLayout = value;
            break;
        case 3:
            m_repeatCount = value;
            break;
        default:
            break;
    }
}

// Ending numbers take precedence: with them the old kind is overwritten, by 5 if an ending also
// closes here and by 1 if not. Without them only a closing end on kind 1 or 2 changes anything, so
// an existing repeat kind survives.
void CBarlineChunk::AdjustKindToEnding() {
    if (m_endingNumbers != 0)
        m_barlineKind = m_endingEnd ? kRightRepeat : kPlain;
    else if (m_endingEnd && (m_barlineKind == kPlain || m_barlineKind == kDouble))
        m_barlineKind = kFinal;
}

// Ending masks 1 and 2 give 3, and repeat counts 2 and 4 give 4. The kind, page layout and hidden
// flag stay as they are here.
void CBarlineChunk::MergeFrom(CBarlineChunk& other) {
    m_endingNumbers |= other.m_endingNumbers;
    m_repeatCount = std::max(m_repeatCount, other.m_repeatCount);
    m_endingEnd = m_endingEnd || other.m_endingEnd;
    // A copy is walked because RemoveJump shortens the other barline's own list on each pass.
    const std::vector<CJumpChunk*> jumps = other.m_jumps;
    for (CJumpChunk* jump : jumps) {
        other.RemoveJump(jump);
        jump->SetBarline(this);
    }
}

// The search starts one barline to the left, so numbers that open a new ending at this barline are
// not taken for the one closing here. With mask 1 two barlines back and nothing between, it steps
// over the near barline and returns 1 with `start` set to the far one.
std::uint32_t CBarlineChunk::FindEndingStart(CBarlineChunk** start) const {
    if (start)
        *start = nullptr;
    if (!m_endingEnd || !m_leftSystem)
        return 0;
    // Every step moves one system to the left, so the walk ends at the part's first system.
    for (CBarlineChunk* barline = m_leftSystem->GetStartBarline(); barline;) {
        // Numbers are tested before the end flag, since a barline may close one ending and open
        // the next; it then counts as the start sought. An end flag without numbers means an
        // earlier ending closed there, so none is open.
        if (barline->m_endingNumbers != 0) {
            if (start)
                *start = barline;
            return barline->m_endingNumbers;
        }
        if (barline->m_endingEnd || !barline->m_leftSystem)
            return 0;
        barline = barline->m_leftSystem->GetStartBarline();
    }
    return 0;
}

CBarlineChunk* CBarlineChunk::FindEndingEnd() const {
    if (m_endingNumbers == 0 || !m_rightSystem)
        return nullptr;
    for (CBarlineChunk* barline = m_rightSystem->GetEndBarline(); barline;) {
        // The tests run in the opposite order to FindEndingStart: a barline that closes this
        // ending and opens another is still its end. New numbers without an end flag stop the
        // search with null.
        if (barline->m_endingEnd)
            return barline;
        if (barline->m_endingNumbers != 0 || !barline->m_rightSystem)
            return nullptr;
        barline = barline->m_rightSystem->GetEndBarline();
    }
    return nullptr;
}

void CBarlineChunk::AddJump(CJumpChunk* jump) {
    if (jump && std::find(m_jumps.begin(), m_jumps.end(), jump) == m_jumps.end())
        m_jumps.push_back(jump);
}

void CBarlineChunk::RemoveJump(CJumpChunk* jump) {
    // Only the list entry goes; the jump is not deleted and its back pointer stays, so the caller
    // takes over both.
    m_jumps.erase(std::remove(m_jumps.begin(), m_jumps.end(), jump), m_jumps.end());
}

CJumpChunk* CBarlineChunk::GetJump(int index) const {
    if (index < 0 || index >= static_cast<int>(m_jumps.size()))
        return nullptr;
    return m_jumps[static_cast<std::size_t>(index)];
}

CJumpChunk* CBarlineChunk::FindJumpById(TObjectId id) const {
    for (CJumpChunk* jump : m_jumps) {
        if (jump->CScoreObject::GetId() == id)
            return jump;
    }
    return nullptr;
}

void CBarlineChunk::MarkJumpTypes(TJumpTypeFlags& flags) const {
    for (const CJumpChunk* jump : m_jumps) {
        // A damaged file may give a jump a type no flag stands for.
        if (jump && jump->GetJumpType() >= 0 && static_cast<std::size_t>(jump->GetJumpType()) < flags.size())
            flags[static_cast<std::size_t>(jump->GetJumpType())] = true;
    }
}

void CBarlineChunk::UnhighlightAll() {
    Unhighlight();
    for (CJumpChunk* jump : m_jumps) {
        if (jump)
            jump->Unhighlight();
    }
}

CJumpChunk* CBarlineChunk::FindJumpByType(std::int32_t type) const {
    for (CJumpChunk* jump : m_jumps) {
        if (jump->GetJumpType() == type)
            return jump;
    }
    return nullptr;
}

int CBarlineChunk::GetToolCommand() const {
    // Indexed by kind minus 1. Kinds 7 and 8 share 16459 with kind 4, as all three are left
    // repeats; a kind outside 1..8 gets the plain barline's command.
    static constexpr int kCommands[] = {16456, 16457, 16458, 16459, 16460, 16461, 16459, 16459};
    if (m_barlineKind < kPlain || m_barlineKind > kLeftRepeatAfterFinal)
        return 16456;
    return kCommands[m_barlineKind - 1];
}

// Entries are added only where they are missing, so repeated calls keep ids already stored.
// SetReferenceIds and AddJumpReference rely on this.
void CBarlineChunk::InitReferences() {
    PrepareReferences(3);
    while (GetReferenceCount(kSystemsRow) < 2)
        AddReference(kSystemsRow, 0);
    if (GetReferenceCount(kPartRow) == 0)
        AddReference(kPartRow, 0);
}

void CBarlineChunk::SetReferenceIds(TObjectId left, TObjectId right, TObjectId part) {
    InitReferences();
    // A zero id leaves the entry alone, so the two sides can be filled by separate calls; the part
    // id is overwritten each time.
    if (left != 0)
        SetReference(kSystemsRow, 0, left);
    if (right != 0)
        SetReference(kSystemsRow, 1, right);
    SetReference(kPartRow, 0, part);
}

// The results are the values of Kind: 2 double, 3 final, 4 left repeat, 5 right repeat, 6 double
// repeat. Code 143, for example, gives 4.
std::int32_t CBarlineChunk::KindFromTypeCode(int code) {
    switch (code) {
        case 131:
        case 146:
            return 2;
        case 132:
        case 133:
        case 142:
            return 3;
        case 134:
        case 136:
        case 143:
            return 4;
        case 135:
        case 137:
        case 144:
            return 5;
        case 138:
        case 139:
        case 140:
        case 145:
            return 6;
        default:
            return 1;
    }
}

void CBarlineChunk::AddJumpReference(TObjectId id) {
    InitReferences();
    AddReference(kJumpsRow, id);
}

// The reads must keep the order and widths of WriteBody, since the fields carry no tags.
void CBarlineChunk::Load(CDizReadStream& in) {
    CChunk::Load(in);
    in.ReadBE(m_barlineKind, 4);
    // Both system ids stand in row 0 even when 0, so that the first and second entries keep their sides.
    const TObjectId left = in.ReadBE(4);
    const TObjectId right = in.ReadBE(4);
    SetReference(kSystemsRow, 0, left);
    SetReference(kSystemsRow, 1, right);
    SetReference(kPartRow, 0, in.ReadBE(4));
    const int jumpCount = static_cast<int>(in.ReadBE(2));
    // The damage test stops a broken count from adding up to 65535 useless references.
    for (int i = 0; i < jumpCount && !in.IsDamaged(); ++i)
        AddReference(kJumpsRow, in.ReadBE(4));
    m_endingNumbers = in.ReadBE(4);
    m_endingEnd = in.ReadBE(1) != 0;
    // Older files have no such byte, and reading one would shift the fields after it; the count
    // then keeps its value, 2 on a new barline.
    if (in.GetVersion() >= kRepeatCountVersion)
        m_repeatCount = static_cast<std::int32_t>(in.ReadBE(1));
    m_pageLayout = static_cast<std::int32_t>(in.ReadBE(1));
    SetHidden(in.ReadBE(1) != 0);
}

// Ids come from the linked objects and not from the reference rows, so links changed since loading
// are saved as they now stand. A missing system or part is written as 0. The bar number is not
// part of the record.
void CBarlineChunk::WriteBody(CDizWriteStream& out, bool) {
    out.WriteBE(static_cast<std::uint32_t>(m_barlineKind), 4);
    out.WriteBE(m_leftSystem ? m_leftSystem->GetId() : 0, 4);
    out.WriteBE(m_rightSystem ? m_rightSystem->GetId() : 0, 4);
    out.WriteBE(m_part ? m_part->GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_jumps.size()), 2);
    for (CJumpChunk* jump : m_jumps)
        out.WriteBE(jump->CScoreObject::GetId(), 4);
    out.WriteBE(m_endingNumbers, 4);
    out.WriteBE(m_endingEnd ? 1 : 0, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_repeatCount), 1);
    out.WriteBE(static_cast<std::uint32_t>(m_pageLayout), 1);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
}

void CBarlineChunk::SaveDependants(CDizWriteStream& out, bool selectionOnly) {
    for (CJumpChunk* jump : m_jumps)
        jump->Save(out, selectionOnly);
}

void CBarlineChunk::LinkByKind(CScoreObject* object) {
    const TKindCode kind = object->GetKind();
    const TObjectId id = object->GetId();
    if (kind == kSystemKind) {
        auto* system = dynamic_cast<CSystem*>(object);
        if (!system)
            return;
        // The sides are the first and second entries of row 0; HasReference cannot tell them apart.
        if (GetReference(kSystemsRow, 0) == id && !m_leftSystem)
            m_leftSystem = system;
        else if (GetReference(kSystemsRow, 1) == id && !m_rightSystem)
            m_rightSystem = system;
    } else if (kind == kPartKind) {
        if (HasReference(kPartRow, id))
            m_part = dynamic_cast<CPart*>(object);
    } else if (kind == kJumpKind) {
        auto* jump = dynamic_cast<CJumpChunk*>(object);
        // A jump goes into one list only: the barline its own record names.
        if (jump && HasReference(kJumpsRow, id) && jump->HasReference(0, GetId()) &&
            (!jump->GetBarline() || jump->GetBarline() == this)) {
            jump->SetBarlineRef(this);
            AddJump(jump);
        }
    }
}

bool CBarlineChunk::MustFindRow(int row) const {
    return row == kJumpsRow;
}

void CBarlineChunk::AfterLoad() {
    // The left system must end at this barline and the right one must start at it. Both sides may
    // end up null, and GetOwner then returns null.
    if (m_leftSystem && m_leftSystem->GetEndBarline() != this)
        m_leftSystem = nullptr;
    if (m_rightSystem && m_rightSystem->GetStartBarline() != this)
        m_rightSystem = nullptr;
}

void CBarlineChunk::CollectLeafObjects(std::vector<CScoreObject*>& list) {
    for (CJumpChunk* jump : m_jumps)
        jump->CollectLeafObjects(list);
    list.push_back(this);
}

void CBarlineChunk::SetMarked(bool marked) {
    CChunk::SetMarked(marked);
    for (CJumpChunk* jump : m_jumps)
        jump->SetMarked(marked);
}

CScoreObject* CBarlineChunk::GetOwner() const {
    if (m_leftSystem && m_leftSystem->GetEndBarline() == this)
        return m_leftSystem;
    if (m_rightSystem && m_rightSystem->GetStartBarline() == this)
        return m_rightSystem;
    return nullptr;
}

int CBarlineChunk::IndexOfJump(const CJumpChunk* jump) const {
    const auto found = std::find(m_jumps.begin(), m_jumps.end(), jump);
    return found == m_jumps.end() ? -1 : static_cast<int>(found - m_jumps.begin());
}

void CBarlineChunk::MoveJumpTo(CJumpChunk* jump, int index) {
    const int from = IndexOfJump(jump);
    if (from < 0)
        return;
    // The index counts positions after the removal: moving A to 2 in A, B, C leaves B, C and then
    // gives B, C, A. An index of 9 is clamped to 2 with the same result.
    m_jumps.erase(m_jumps.begin() + from);
    index = std::clamp(index, 0, static_cast<int>(m_jumps.size()));
    m_jumps.insert(m_jumps.begin() + index, jump);
}

}  // namespace corv
