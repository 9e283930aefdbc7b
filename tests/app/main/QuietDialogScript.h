#pragma once
// A dialog script for tests that drive the program: no to every question, no file names, no new document.

#include <optional>
#include <string>

#include "app/ui/IDialogScript.h"

namespace corv::test {

class CQuietScript : public IDialogScript {
public:
    int MessageBox(const std::string&, const std::string&, int) override { return 1; }
    int CheckedMessageBox(const std::string&, int&) override { return 0; }
    std::optional<std::string> SaveFileName(const std::string&, int&) override { return std::nullopt; }
    std::optional<std::string> OpenFileName() override { return std::nullopt; }
    bool NewDocumentDialog() override { return false; }
};

}  // namespace corv::test
