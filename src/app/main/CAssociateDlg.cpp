/*
 * Shows the score's pages beside the loaded image pages and lets the user pair them. The pairing
 * itself lives in the caller's CAssociateList: each button handler changes that list first and
 * then refills the widgets from it, so a row number on screen doubles as an index into the list.
 * Selecting another image row or clicking the preview box leads to UpdatePreview. Both ways of
 * closing release the loaded images, but OK alone writes the preview box back to the caller's
 * setting.
 */
#include "app/main/CAssociateDlg.h"

#include "app/ui/CPreviewWnd.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corv {

// `list` and `preview` are kept by reference, so both must outlive the dialog. The widgets are
// made without a parent; they get one when the nested layouts join the layout installed on `this`.
CAssociateDlg::CAssociateDlg(CAssociateList& list, std::function<std::vector<std::string>()> chooseFiles, int& preview,
                             QWidget* parent)
    : CScoreDialog(parent),
      m_list(list),
      m_chooseFiles(std::move(chooseFiles)),
      m_previewSetting(preview),
      m_pages(new QTreeWidget),
      m_images(new QListWidget),
      m_preview(new CPreviewWnd),
      m_previewBox(new QCheckBox(QStringLiteral("&Preview"))) {
    setWindowTitle(QStringLiteral("Associate Image Files"));
    m_pages->setRootIsDecorated(false);
    m_pages->setColumnCount(2);
    m_pages->setHeaderLabels({QStringLiteral("DIZ"), QStringLiteral("Associated Image")});
    m_images->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* load = new QPushButton(QStringLiteral("&Load Image ->"));
    auto* associate = new QPushButton(QStringLiteral("&Associate"));
    auto* disassociate = new QPushButton(QStringLiteral("Disassociate image to DIZ"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    ok->setDefault(true);

    auto* pages = new QVBoxLayout;
    pages->addWidget(new QLabel(QStringLiteral("Select DIZ page to associate:")));
    pages->addWidget(m_pages, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(associate);
    middle->addWidget(load);
    middle->addStretch();
    auto* images = new QVBoxLayout;
    images->addWidget(new QLabel(QStringLiteral("Select image page to associate:")));
    images->addWidget(m_images, 1);
    images->addWidget(m_previewBox);
    images->addWidget(m_preview, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(pages, 1);
    lists->addLayout(middle);
    lists->addLayout(images, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(disassociate);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    connect(load, &QPushButton::clicked, this, [this] { OnLoadImage(); });
    connect(associate, &QPushButton::clicked, this, [this] { OnAssociate(); });
    connect(disassociate, &QPushButton::clicked, this, [this] { OnDisassociate(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // This signal also fires when code changes the row, which is why ShowImages blocks the list's
    // signals while it refills.
    connect(m_images, &QListWidget::currentRowChanged, this, [this] { UpdatePreview(); });
    connect(m_previewBox, &QCheckBox::clicked, this, [this] { UpdatePreview(); });
}

void CAssociateDlg::OnInitDialog() {
    // The box takes its state first, because ShowImages refreshes the preview and that depends on
    // the box. Passing -1 leaves no image selected, so the preview starts empty.
    UpdateData(false);
    ShowPages();
    ShowImages(-1);
    SelectPageRow(0);
}

void CAssociateDlg::DoDataExchange(CDataExchange& exchange) {
    exchange.Check(m_previewBox, m_previewSetting);
}

void CAssociateDlg::ShowPages() {
    // Clearing the tree loses the current item, so its row is read beforehand and selected again
    // at the end.
    const int selected = SelectedPageRow();
    m_pages->clear();
    for (int row = 0; row < m_list.Records().GetCount(); ++row)
        m_pages->addTopLevelItem(
            new QTreeWidgetItem({QString::fromStdString(m_list.RowText(row)),
                                 QString::fromStdString(CAssociateList::ImageText(m_list.Records().GetAt(row)))}));
    m_pages->setColumnWidth(0, 80);
    SelectPageRow(selected);
}

void CAssociateDlg::ShowImages(int select) {
    const QSignalBlocker quiet(m_images);
    m_images->clear();
    int widest = 0;
    const QFontMetrics metrics(m_images->font());
    for (const CImgItem& item : m_list.Images()) {
        const QString text = QString::fromStdString(CAssociateList::ImageText(item));
        m_images->addItem(text);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // The widest text plus 24 pixels, at most 400: a text of 300 pixels asks for 324, one of 390
    // for 400, and the scroll bar serves longer ones.
    m_images->setMinimumWidth(std::min(widest + 24, 400));
    // Clamped to the last row: with three images a request for row 5 selects row 2, and an empty
    // list gives -1, which selects nothing. With the signals blocked, the preview has to be
    // refreshed by hand afterwards.
    SelectImageRow(std::min(select, m_images->count() - 1));
    UpdatePreview();
}

void CAssociateDlg::OnLoadImage() {
    const int previous = m_images->currentRow();
    for (const std::string& path : m_chooseFiles())
        m_list.LoadImageFile(path);
    // The earlier selection is kept; when nothing was selected, the first image is.
    ShowImages(previous >= 0 ? previous : 0);
}

void CAssociateDlg::OnAssociate() {
    const int image = m_images->currentRow();
    const int next = m_list.Associate(image, SelectedPageRow());
    // A negative answer means there is no next row, and both lists stay as they are shown.
    if (next < 0)
        return;
    ShowPages();
    // Comes after ShowPages, which puts the old selection back and would otherwise undo the move
    // to the next page.
    SelectPageRow(next);
    ShowImages(image);
}

void CAssociateDlg::OnDisassociate() {
    m_list.Disassociate();
    ShowPages();
}

void CAssociateDlg::UpdatePreview() {
    const int row = m_images->currentRow();
    if (m_previewBox->isChecked() && row >= 0 && row < static_cast<int>(m_list.Images().size())) {
        const CImgItem& item = m_list.Images()[static_cast<std::size_t>(row)];
        m_preview->SetImage(item.path, item.page);
    } else {
        m_preview->SetImage({}, 0);
    }
}

void CAssociateDlg::accept() {
    m_list.FreeImages();
    // Stores the preview box in the caller's setting. reject() leaves this step out, so Cancel
    // keeps the old value.
    UpdateData(true);
    QDialog::accept();
}

void CAssociateDlg::reject() {
    m_list.FreeImages();
    QDialog::reject();
}

std::vector<std::string> CAssociateDlg::PageRows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < m_pages->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_pages->topLevelItem(row);
        rows.push_back(item->text(0).toStdString() + "\t" + item->text(1).toStdString());
    }
    return rows;
}

std::vector<std::string> CAssociateDlg::ImageRows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < m_images->count(); ++row)
        rows.push_back(m_images->item(row)->text().toStdString());
    return rows;
}

int CAssociateDlg::SelectedPageRow() const {
    QTreeWidgetItem* item = m_pages->currentItem();
    return item != nullptr ? m_pages->indexOfTopLevelItem(item) : -1;
}

void CAssociateDlg::SelectPageRow(int row) {
    // A row outside the list, such as the -1 of SelectedPageRow, yields no item and leaves the
    // selection alone.
    if (QTreeWidgetItem* item = m_pages->topLevelItem(row))
        m_pages->setCurrentItem(item);
}

void CAssociateDlg::SelectImageRow(int row) {
    m_images->setCurrentRow(row);
}

}  // namespace corv
