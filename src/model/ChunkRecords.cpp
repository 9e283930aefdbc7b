// Keeping a deleted chunk's record and reading it back.

#include "model/ChunkRecords.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "model/CChunk.h"

namespace corv {

std::vector<std::uint8_t> KeepChunkRecord(CChunk& chunk) {
    CDizWriteStream out;
    out.BeginChunk(chunk.GetKind(), chunk.CScoreObject::GetId());
    chunk.WriteBody(out, false);
    out.EndChunk();
    return {out.Bytes().begin(), out.Bytes().end()};
}

bool LoadKeptChunkRecord(CChunk& chunk, const std::vector<std::uint8_t>& record) {
    CDizReadStream in(record);
    // The record carries no version here, so the reader is given the current one, the format
    // KeepChunkRecord has just written.
    in.SetVersion(kDizVersion);
    TDizRecord header;
    // A record of another kind or id is refused before Load, with the chunk still untouched;
    // damage inside the body shows only after it was read.
    if (!in.BeginRecord(header) || header.kind != chunk.GetKind() || header.id != chunk.CScoreObject::GetId())
        return false;
    chunk.Load(in);
    in.EndRecord(header);
    if (in.IsDamaged())
        return false;
    chunk.ClearReferences();
    return true;
}

}  // namespace corv
