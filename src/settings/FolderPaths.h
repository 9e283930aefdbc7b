#pragma once
// Small path helpers: the folder and the file name of a path, and the program's folders. File paths use '/';
// the program and user data folders come from the application's CDataFolders, so files the user may change
// are looked up in the user's folder first and written there.

#include <string>
#include <string_view>

namespace corv {

class CDataFolders;

// The text up to the last '/', with that '/' when asked; empty when there is none, and empty without the
// separator when the only '/' is the first character.
std::string GetFolderOfPath(std::string_view path, bool withSeparator);
// The text after the last '/' or '\' (names from old documents may carry either); the whole path when neither.
std::string GetFileNameOfPath(std::string_view path);

// The program's data folder with a trailing '/', then `relativePath`.
std::string GetProgramFolderPath(const CDataFolders& folders, std::string_view relativePath);
std::string GetProgramFolder(const CDataFolders& folders);
// The user's data folder with a trailing '/', then `relativePath`. Start-up creates the folder.
std::string GetUserDataFolderPath(const CDataFolders& folders, std::string_view relativePath);

// The folder of the running program file with a trailing '/'; empty when it cannot be found.
std::string GetProgramFileFolder();

// The user's documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents) with a trailing '/', created when
// missing; empty when there is no home folder or it cannot be created.
std::string GetMyDocumentsFolder();

}  // namespace corv
