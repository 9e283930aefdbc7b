#pragma once
// The system clipboard's plain text as the in-place text editor exchanges it: lines separated by carriage return
// and line feed. The score view implements it over the toolkit's clipboard; tests use a fake.

#include <optional>
#include <string>

namespace corv {

class ITextClipboard {
public:
    virtual ~ITextClipboard() = default;
    // The clipboard's plain text (UTF-8); nothing when it holds none or cannot be read.
    virtual std::optional<std::string> GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

}  // namespace corv
