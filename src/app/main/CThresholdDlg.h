#pragma once
// The Thresholding dialog: the level at which a gray page turns black and white, on a slider from darkest to
// lightest with its percent beside it, and whether to apply it to all pages. Preview ends the dialog with its
// own result so that the caller can show the page and open the dialog again where the user left it. As a plain
// question it is also how page loading asks the user for a threshold (CThresholdQuestion).

#include "app/ui/CDialog.h"
#include "imaging/IThresholdAsker.h"

class QCheckBox;
class QLabel;
class QSlider;

namespace corv {

class CUiRequestQueue;

class CThresholdDlg : public CDialog {
public:
    static constexpr int kPreview = 2012;

    explicit CThresholdDlg(QWidget* parent = nullptr);

    void HideExplanation() { m_showExplanation = false; }
    void HideAllPagesBox() { m_showAllPagesBox = false; }
    void SetThreshold(int value) { m_threshold = value; }
    int Threshold() const { return m_threshold; }
    bool ApplyToAllPages() const { return m_applyToAllPages != 0; }
    // Where the dialog stood when Preview ended it; a dialog given it opens there.
    QRect WindowRect() const { return m_windowRect; }
    void SetWindowRect(const QRect& rect) { m_windowRect = rect; }
    // "%d%%" of the slider's share of 255.
    void ShowPercent(int value);

    // 1 OK, 2 Cancel, kPreview.
    int DoModal() override;
    // The dialog as a plain question: the explanation shown, no all-pages box; OK gives the chosen threshold,
    // any other ending `threshold`.
    static int AskThreshold(int threshold, QWidget* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void OnPreview();

    int m_threshold = 0;
    bool m_showExplanation = true;
    bool m_showAllPagesBox = true;
    QRect m_windowRect;
    int m_applyToAllPages = 1;
    QSlider* m_slider;
    QLabel* m_percent;
    QLabel* m_explanation;
    QCheckBox* m_allPages;
};

// The program's threshold question for page loading, which may run on a worker: the dialog runs on the UI
// thread through the blocking call and the worker waits for the answer. Once the UI thread is gone the
// proposed threshold stands.
class CThresholdQuestion : public IThresholdAsker {
public:
    CThresholdQuestion(CUiRequestQueue& queue, QWidget* parent) : m_queue(queue), m_parent(parent) {}
    int AskThreshold(int proposed) override;

private:
    CUiRequestQueue& m_queue;
    QWidget* m_parent;
};

}  // namespace corv
