#pragma once
// Reads the first record of a hand-built fixture file into an object of the record's class, as the loader
// would, for the version-gate tests of the grid's records.

#include <cstdint>
#include <vector>

#include "base/CDizReadStream.h"
#include "model/CScoreObject.h"

namespace corv::test {

// False when the record could not be framed or its body ran past the data.
inline bool ReadFirstRecord(const std::vector<std::uint8_t>& file, CScoreObject& object) {
    CDizReadStream in(file);
    in.ReadHeader();
    TDizRecord record;
    if (!in.BeginRecord(record))
        return false;
    object.Load(in);
    const bool whole = !in.IsDamaged() && in.Position() == record.start + record.length;
    in.EndRecord(record);
    return whole && !in.IsDamaged();
}

}  // namespace corv::test
