#pragma once
// Runs the "Text Styles" dialog on a copy of the score's text styles and turns its result into one undo step
// "Change text styles": the texts of removed styles take the default style, the score takes the edited styles,
// and the selected texts take the chosen one. Edit > Text Styles... and the style choice in a text being typed
// use it. Given a device, the texts of every style whose definition changed are measured again on it
// (CScore::RefreshTextsOfStyle), so that their boxes take the new font at once.

namespace corv {

class CDeviceContext;
class COperationRecorder;
class CScore;
class ITextStylesWindows;

class CTextStylesEditor {
public:
    static constexpr int kUndoChangeTextStyles = 44128;

    CTextStylesEditor(CScore& score, COperationRecorder& recorder, ITextStylesWindows& windows,
                      CDeviceContext* device = nullptr)
        : m_score(score), m_recorder(recorder), m_windows(windows), m_device(device) {}

    // The dialog opens on style `current`; with `locked` only that style's font can change. Answers the chosen
    // style's index in the score's style list, or -1 when the dialog was cancelled (nothing changes then).
    int Run(int current, bool locked);

private:
    CScore& m_score;
    COperationRecorder& m_recorder;
    ITextStylesWindows& m_windows;
    CDeviceContext* m_device;
};

}  // namespace corv
