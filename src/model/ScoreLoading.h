#pragma once
// The loading protocol shared by the document load, part cloning and paste. Objects saved as separate records
// refer to each other by id; a load reads all records into one flat list, then links, renumbers and checks
// them in fixed steps:
//   1. LoadChunkList: one object per record of a known kind, each reading its body (ids into its
//      reference table).
//   2. The caller attaches the top-level objects to their owner (parts to the score, for a document).
//   3.-7. FinishLoad: id map, linking by id, fresh ids from the document's counter, after-load steps, and the
//      orphan test that lets objects which can't live without their links remove themselves.
//   8. FinishLoad then deletes what no container took (with what it owns), so a damaged file can leave
//      neither leaks nor half-linked objects behind.
//
// Until FinishLoad returns, the list owns every object that no container has taken. A caller that abandons a
// load before FinishLoad calls DeleteUnowned on the list.

#include <cstdint>
#include <vector>

#include "model/CKindFactory.h"
#include "model/CScoreObject.h"

namespace corv {

class CDizReadStream;

// Reads records from the stream's position to its end, creating one object per record of a kind the factory
// knows, in file order; records of other kinds are skipped by their length. False when the stream turned out
// damaged (truncated, a record past the end, a bad length); the objects read so far are in the list either way.
// With `ids`, each object's id is also appended there as it is read, in list order: the passes that only ask ids
// (the parts' slots, the id map) then read that compact table instead of every object again, which on a long
// document has long left the processor's caches.
bool LoadChunkList(std::vector<CScoreObject*>& list, CDizReadStream& in,
                   const CKindFactory& factory = ScoreKindFactory(), std::vector<TObjectId>* ids = nullptr);

// Steps 3 to 8 over a list read by LoadChunkList (after the caller's step 2). Objects that removed themselves
// as orphans and objects no container took leave the list; answers how many objects no container took
// (each deleted with what it owned) plus how many objects a container's record names that the list lacks
// (CScoreObject::ResolveReferences), which a caller may count as damage. `ids`, when given, holds each listed
// object's id in list order (LoadChunkList's table, the list not reordered since). Once the objects are linked,
// what only the links needed is freed before the after-load steps begin: the id map, `ids` (left empty) and
// `references`, the arena that the reference tables of the list were taken from, when given.
int FinishLoad(std::vector<CScoreObject*>& list, std::int32_t& idCounter, std::vector<TObjectId>* ids = nullptr,
               CReferenceArena* references = nullptr);

// Deletes the objects of the list that no container holds (and, through them, what they own) and removes
// all of these from the list. Answers the number of unowned objects deleted.
int DeleteUnowned(std::vector<CScoreObject*>& list);

// Sorts a loaded list stably by the kind order table (owners first); objects of equal order keep their order.
void SortByKindOrder(std::vector<CScoreObject*>& list);

}  // namespace corv
