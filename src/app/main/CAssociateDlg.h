#pragma once
// The Associate Image Files dialog: the score's pages in one list, the image pages the user loads in another;
// "&Associate" gives the selected image page to the selected score page, "Disassociate image to DIZ" takes every
// page's image away, and a preview shows the selected image page. The lists and their rules are CAssociateList's.

#include "app/main/SmallEditingDialogs.h"
#include "app/shell/CImgList.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace corv {

class CPreviewWnd;

class CAssociateDlg : public CScoreDialog {
public:
    // `chooseFiles` answers the image files picked in a multi-selection file dialog (none for Cancel);
    // `preview` is the "&Preview" box's state, in and out (OK stores it).
    CAssociateDlg(CAssociateList& list, std::function<std::vector<std::string>()> chooseFiles, int& preview,
                  QWidget* parent = nullptr);

    void OnInitDialog() override;
    void accept() override;
    void reject() override;
    void OnLoadImage();
    void OnAssociate();
    void OnDisassociate();

    // The page list's rows as shown (both columns, tab between), and the image list's texts.
    std::vector<std::string> PageRows() const;
    std::vector<std::string> ImageRows() const;
    int SelectedPageRow() const;
    void SelectPageRow(int row);
    void SelectImageRow(int row);
    const CPreviewWnd* Preview() const { return m_preview; }
    QCheckBox* PreviewBox() const { return m_previewBox; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void ShowPages();
    void ShowImages(int select);
    void UpdatePreview();

    CAssociateList& m_list;
    std::function<std::vector<std::string>()> m_chooseFiles;
    int& m_previewSetting;
    QTreeWidget* m_pages;
    QListWidget* m_images;
    CPreviewWnd* m_preview;
    QCheckBox* m_previewBox;
};

}  // namespace corv
