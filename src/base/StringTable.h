#pragma once
// The string table: every text the program shows, looked up by its numeric id. The texts live in
// Strings.def beside this file and are compiled into a sorted table.

#include <string_view>

namespace corv {

// Ids of texts that code refers to by name.
constexpr int kStrIncorrectFileVersion = 35;
constexpr int kStrFileDamaged = 90000;
constexpr int kStrFieldTooLong = 90001;
constexpr int kStrDocumentTooLarge = 90002;

// The text of a string-table id; empty when the table has no such id.
std::string_view GetString(int id);

// Whether the compiled table is sorted by id without repeats (lookups rely on it).
bool StringTableIsSorted();

}  // namespace corv
