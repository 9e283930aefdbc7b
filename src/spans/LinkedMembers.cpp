/*
 * Free helpers for markings that join two members: they find a member's vertical event and move
 * the pair of ids between stream, load data and object. Loading fills the row that
 * RecordedMemberIndex later searches.
 */
#include "spans/LinkedMembers.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CLongChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr int kMemberRow = 2;

}  // namespace

const CMeasureChunk* EventOfMember(const CDurationChunk* stem) {
    return stem ? stem->GetVerticalEvent() : nullptr;
}

const CMeasureChunk* EventOfMember(const CNoteChunk* note) {
    return note ? EventOfMember(note->GetChord()) : nullptr;
}

std::int32_t StemXInBar(const CDurationChunk* stem) {
    const CMeasureChunk* event = EventOfMember(stem);
    return event ? event->GetX() : 0;
}

void LoadMemberPair(CDizReadStream& in, CLongChunkData& data) {
    for (int i = 0; i < 2; ++i)
        data.AddMemberReference(static_cast<TObjectId>(in.ReadBE(4)));
}

void WriteMemberPair(CDizWriteStream& out, const CChunk* first, const CChunk* second) {
    out.WriteBE(first ? first->CScoreObject::GetId() : 0, 4);
    out.WriteBE(second ? second->CScoreObject::GetId() : 0, 4);
}

// With recorded ids 12 and 15, an object with id 15 gives 1. If both slots hold the same id, the
// first match wins and the result is 0.
int RecordedMemberIndex(const CLongChunkData& data, const CScoreObject& object) {
    const TObjectId id = object.GetId();
    // WriteMemberPair writes 0 for a missing member, so without this test an object with id 0
    // would match an empty slot.
    if (id == 0)
        return -1;
    for (int i = 0; i < 2 && i < data.GetMemberReferenceCount(); ++i) {
        if (data.GetReference(kMemberRow, i) == id)
            return i;
    }
    return -1;
}

}  // namespace corv
