#pragma once
// The saved record of one chunk that a deleting operation keeps, and bringing it back into a fresh object of
// the same kind and id when the deletion is undone: the object returns with every value it had, and its
// references are cleared, since what it referred to is put back by operations of their own.

#include <cstdint>
#include <vector>

namespace corv {

class CChunk;

// The chunk's own record (kind, id, body), not the records of what it owns.
std::vector<std::uint8_t> KeepChunkRecord(CChunk& chunk);
// Reads a kept record into `chunk`, which has the record's kind and id. False when the record is damaged or
// names another kind or id.
bool LoadKeptChunkRecord(CChunk& chunk, const std::vector<std::uint8_t>& record);

}  // namespace corv
