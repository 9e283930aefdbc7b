#pragma once
// What the markings that link two members directly (ties and glissandi link notes, two-note tremolos link
// stems) share: where a member stands in its staff, and their two member ids in the record. The member ids go
// to the load's member row in record order, 0 for a missing member.

#include <cstdint>

#include "model/CScoreObject.h"

namespace corv {

class CChunk;
class CDizReadStream;
class CDizWriteStream;
class CDurationChunk;
class CLongChunkData;
class CMeasureChunk;
class CNoteChunk;

// The vertical event of a chord, or of a note's chord; null when it stands in none.
const CMeasureChunk* EventOfMember(const CDurationChunk* stem);
const CMeasureChunk* EventOfMember(const CNoteChunk* note);
// The x of that event in its bar (page units), 0 without one.
std::int32_t StemXInBar(const CDurationChunk* stem);

// Reads two u32 ids into the data's member row.
void LoadMemberPair(CDizReadStream& in, CLongChunkData& data);
// Writes the two members' ids (0 for a missing one).
void WriteMemberPair(CDizWriteStream& out, const CChunk* first, const CChunk* second);
// During a load: which of the data's two recorded member ids the object has, 0 or 1; -1 for neither (an id of
// 0 never matches).
int RecordedMemberIndex(const CLongChunkData& data, const CScoreObject& object);

}  // namespace corv
