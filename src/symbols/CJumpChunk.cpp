/*
 * Keeps a jump mark and its barline linked in both directions, and saves that link as the
 * barline's id. SetBarline and Detach update the pointer here together with the barline's list.
 * Loading restores only the id; the pointer is set later, when the barline takes up the jump.
 */
#include "symbols/CJumpChunk.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "symbols/CBarlineChunk.h"

namespace corv {
namespace {

constexpr int kBarlineRow = 0;

}  // namespace

CJumpChunk::CJumpChunk(TObjectId id) : CChunk(kJumpKind, id) {}

CJumpChunk::~CJumpChunk() {
    if (m_barline)
        m_barline->RemoveJump(this);
}

void CJumpChunk::SetBarline(CBarlineChunk* barline) {
    // The old barline must drop the jump before the pointer changes, or its list would keep a jump
    // that now points elsewhere.
    if (m_barline && m_barline != barline)
        m_barline->RemoveJump(this);
    m_barline = barline;
    if (barline)
        barline->AddJump(this);
}

void CJumpChunk::Detach(bool deleteJump) {
    if (m_barline)
        m_barline->RemoveJump(this);
    // Cleared before the delete so that the destructor doesn't remove the jump from the barline a
    // second time.
    m_barline = nullptr;
    // The object is gone after this, so callers passing true must not use it again.
    if (deleteJump)
        delete this;
}

void CJumpChunk::SetPosition(std::uint32_t staffPosition, std::int32_t xOffset) {
    m_staffPosition = staffPosition;
    m_xOffset = xOffset;
}

int CJumpChunk::GetToolCommand() const {
    static constexpr int kCommands[] = {16462, 16464, 16463, 16465, 16466, 16467,
                                        16470, 16471, 16472, 16473, 16559, 16560};
    // Guards the table, where type n uses entry n - 1. Other types share the sixth entry's
    // command, 16467.
    if (m_type < kDaCapoAlCoda || m_type > kDalSegno)
        return 16467;
    return kCommands[m_type - 1];
}

void CJumpChunk::InitReferences() {
    PrepareReferences(1);
    // Adds the single reference slot only once, so repeated calls reuse it.
    if (GetReferenceCount(kBarlineRow) == 0)
        AddReference(kBarlineRow, 0);
}

void CJumpChunk::SetBarlineReference(TObjectId id) {
    InitReferences();
    SetReference(kBarlineRow, 0, id);
}

void CJumpChunk::Load(CDizReadStream& in) {
    InitReferences();
    m_type = static_cast<std::int32_t>(in.ReadBE(1));
    SetReference(kBarlineRow, 0, in.ReadBE(4));
    in.ReadBE(m_xOffset, 4);
    m_staffPosition = in.ReadBE(4);
    SetHidden(in.ReadBE(1) != 0);
}

void CJumpChunk::WriteBody(CDizWriteStream& out, bool) {
    out.WriteBE(static_cast<std::uint32_t>(m_type), 1);
    // The id comes from the live link, not from the stored reference; an unattached jump writes 0.
    out.WriteBE(m_barline ? m_barline->CScoreObject::GetId() : 0, 4);
    out.WriteBE(static_cast<std::uint32_t>(m_xOffset), 4);
    out.WriteBE(m_staffPosition, 4);
    out.WriteBE(IsHidden() ? 1 : 0, 1);
}

void CJumpChunk::LinkByKind(CScoreObject*) {
    // The barline that lists this jump links it (CBarlineChunk::LinkByKind checks this record's barline id),
    // so that a jump can never stand in two lists.
}

CScoreObject* CJumpChunk::GetOwner() const {
    if (!m_barline)
        return nullptr;
    // The pointer alone doesn't prove ownership: the barline counts as owner only while its list
    // holds this jump.
    for (CJumpChunk* jump : m_barline->GetJumps()) {
        if (jump == this)
            return m_barline;
    }
    return nullptr;
}

}  // namespace corv
