#pragma once
// The Rotate dialog of a page image: an angle in degrees and whether the turned page is clipped to its size or
// expanded to hold all of it.

#include "app/ui/CDialog.h"

class QLineEdit;
class QRadioButton;

namespace corv {

class CRotateDlg : public CDialog {
public:
    static constexpr int kModeClip = 0;
    static constexpr int kModeExpand = 1;

    explicit CRotateDlg(QWidget* parent = nullptr);

    double m_angle = 45;
    int m_mode = kModeExpand;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    QLineEdit* m_angleEdit;
    QRadioButton* m_clip;
    QRadioButton* m_expand;
};

}  // namespace corv
