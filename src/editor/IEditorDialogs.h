#pragma once
// The dialogs a click of the score editor opens: the program's windows answer them; tests script them. Every
// question without an answer counts as Cancel, so an editor without dialogs changes nothing it would ask about.

#include <cstdint>
#include <string>

namespace corv {

class IEditorDialogs {
public:
    virtual ~IEditorDialogs() = default;
    // The "Repeats" dialog with the endings a barline opens (bit i - 1 for ending i); true on OK, with the
    // endings chosen.
    virtual bool RunRepeatsDialog(std::uint32_t& endings) = 0;
    // The warning before a barline that ends a system line is removed; true on OK.
    virtual bool ConfirmLineEndBarlineRemoval() = 0;
    // A message with an OK button, the text of the string-table id.
    virtual void ShowMessage(int /*stringId*/) {}
    // "Auto tuplets": whether a tuplet just inserted twice goes on every similar group (Yes); `stopAsking` is set
    // when the user ticked "Stop attempting ...".
    virtual bool AskApplyTupletToSimilarGroups(const std::string& /*text*/, bool& /*stopAsking*/) { return false; }
};

}  // namespace corv
