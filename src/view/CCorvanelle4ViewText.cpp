// The score view's side of typing texts on the page: keys and characters go to the editor's text entry first,
// the in-place text editor exchanges plain text with the system clipboard, and measures its text on an image
// of the screen's resolution.

#include "view/CCorvanelle4View.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "editor/CScoreEditor.h"
#include "editor/CTextEditor.h"
#include "editor/ITextClipboard.h"
#include "model/CScore.h"
#include "platform/gdi/qt/CQtDeviceContext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

namespace corv {
namespace {

// The key codes the editor's text entry works with.
int VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    switch (key) {
        case Qt::Key_Backspace:
            return CTextEditor::kKeyBackspace;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return CTextEditor::kKeyEnter;
        case Qt::Key_PageUp:
            return CTextEditor::kKeyPageUp;
        case Qt::Key_PageDown:
            return CTextEditor::kKeyPageDown;
        case Qt::Key_End:
            return CTextEditor::kKeyEnd;
        case Qt::Key_Home:
            return CTextEditor::kKeyHome;
        case Qt::Key_Left:
            return CTextEditor::kKeyLeft;
        case Qt::Key_Up:
            return CTextEditor::kKeyUp;
        case Qt::Key_Right:
            return CTextEditor::kKeyRight;
        case Qt::Key_Down:
            return CTextEditor::kKeyDown;
        case Qt::Key_Delete:
            return CTextEditor::kKeyDelete;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Tab:
            return 0x09;
        case Qt::Key_Space:
            return 0x20;
        default:
            if (key >= Qt::Key_0 && key <= Qt::Key_9)
                return 0x30 + (key - Qt::Key_0);
            if (key >= Qt::Key_A && key <= Qt::Key_Z)
                return 0x41 + (key - Qt::Key_A);
            return 0;
    }
}

// A device context on an image of its own, for measuring.
struct TMeasuringSurface {
    QImage image{1, 1, QImage::Format_RGB32};
    QPainter painter{&image};
};

class CMeasuringContext : private TMeasuringSurface, public CQtDeviceContext {
public:
    CMeasuringContext() : CQtDeviceContext(&painter) {}
};

}  // namespace

class CCorvanelle4View::CSystemTextClipboard : public ITextClipboard {
public:
    std::optional<std::string> GetText() override {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr)
            return std::nullopt;
        const QString text = clipboard->text();
        if (text.isEmpty())
            return std::nullopt;
        return text.toStdString();
    }
    void SetText(const std::string& text) override {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(QString::fromStdString(text));
    }
};

ITextClipboard* CCorvanelle4View::GetTextClipboard() {
    if (!m_textClipboard)
        m_textClipboard = std::make_shared<CSystemTextClipboard>();
    return m_textClipboard.get();
}

std::unique_ptr<CDeviceContext> CCorvanelle4View::GetClippedClientDC() {
    return std::make_unique<CMeasuringContext>();
}

void CCorvanelle4View::RemeasureTexts() {
    CScore* score = m_document != nullptr ? m_document->GetScore() : nullptr;
    if (score == nullptr)
        return;
    const std::unique_ptr<CDeviceContext> device = GetClippedClientDC();
    score->MeasureTextExtents(*device);
}

bool CCorvanelle4View::SendKeyToTextEntry(QKeyEvent& event) {
    if (!m_editor || m_document == nullptr)
        return false;
    if (IsImagePane())
        return GetSiblingPane() != this && GetSiblingPane()->SendKeyToTextEntry(event);
    const bool shift = (event.modifiers() & Qt::ShiftModifier) != 0;
    // While a text is open, the clipboard keys are the Edit commands on it.
    if (IsTextEntryOpen() && (event.modifiers() & Qt::ControlModifier) != 0 &&
        (event.modifiers() & Qt::AltModifier) == 0) {
        const int command = event.key() == Qt::Key_C   ? kCmdEditCopy
                            : event.key() == Qt::Key_X ? kCmdEditCut
                            : event.key() == Qt::Key_V ? kCmdEditPaste
                                                       : 0;
        if (command != 0)
            return OnCommand(command);
    }
    const int key = VirtualKey(event);
    bool used = key != 0 && m_editor->OnKeyDown(key, shift);
    // As with a key-down and the character it makes: the character follows the key.
    if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0)
        for (char32_t character : event.text().toStdU32String())
            used = m_editor->OnChar(character) || used;
    if (used)
        viewport()->update();
    return used;
}

void CCorvanelle4View::keyPressEvent(QKeyEvent* event) {
    if (SendKeyToTextEntry(*event) || OnViewKey(*event)) {
        event->accept();
        return;
    }
    CScrollZoomView::keyPressEvent(event);
}

bool CCorvanelle4View::IsTextEntryOpen() const {
    return m_editor && m_editor->GetTextEditor() != nullptr;
}

}  // namespace corv
