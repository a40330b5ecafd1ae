/*
 * Lets the user browse employees and edit one of them together with its photos. The editor's
 * constructor extends the standard form, InitForRecord loads the photos and fills the choices,
 * DoDataExchange moves values between controls and record, and CheckAndSave validates before the
 * base class writes. The photo array belongs to the editor; the picture control and, during a
 * save, the record work through pointers to it. A free function shows the same photos without the
 * editor.
 */
#include "GzEmplDlg.h"

#include "GzEmpl.h"
#include "ImageStore.h"
#include "KxComboHelpers.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxImageShow.h"
#include "KxImageShowDlg.h"
#include "KxLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CGzEmplModifyDlg::CGzEmplModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(804, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("员工"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    auto* sexLabel = new QLabel(QStringLiteral("&X.性别："), this);
    auto* sex = new QComboBox(this);
    KxSetControlId(sex, 1041);
    sexLabel->setBuddy(sex);
    grid->addWidget(sexLabel, row, 0);
    grid->addWidget(sex, row++, 1);
    AddEditRow(row, 1409, QStringLiteral("&T.电话："));
    AddEditRow(row, 1410, QStringLiteral("&Q.起薪月："));
    AddEditRow(row, 1411, QStringLiteral("&Z.止薪月："));
    AddEditRow(row, 1412, QStringLiteral("&I.身份证号："));
    auto* mzLabel = new QLabel(QStringLiteral("&N.民族："), this);
    auto* mz = new QComboBox(this);
    mz->setEditable(true);
    KxSetControlId(mz, 1042);
    mzLabel->setBuddy(mz);
    grid->addWidget(mzLabel, row, 0);
    grid->addWidget(mz, row++, 1);
    AddEditRow(row, 1413, QStringLiteral("&E.学历："));
    AddEditRow(row, 1414, QStringLiteral("&J.籍贯："));
    AddEditRow(row, 1415, QStringLiteral("&A.住址："));
    m_pShow = new CKxImageShow(this);
    KxSetControlId(m_pShow, 1090);
    m_pShow->setMinimumSize(160, 120);
    // The picture spans rows 0 to row - 1 in the third column, beside the fields added so far. The
    // button strip then takes the next row under it, so this must follow the last field.
    grid->addWidget(m_pShow, 0, 2, row, 1);
    auto* pictureButtons = new QHBoxLayout;
    const struct
    {
        int id;
        const char16_t* text;
    } buttons[] = {{2020, u"增"}, {2021, u"换"}, {2022, u"删"}, {2023, u"↑"}, {2024, u"↓"}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(b.text), this);
        KxSetControlId(button, b.id);
        // Qt makes push buttons in a dialog auto-default, and Enter in a field could then press
        // one of these picture buttons.
        button->setAutoDefault(false);
        pictureButtons->addWidget(button);
    }
    grid->addLayout(pictureButtons, row++, 2);
    PutButtonsLast(row);
}

bool CGzEmplModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    CKxTab& r = *m_pRecord;
    // The two combo boxes are read here on saving only. In the other direction InitForRecord fills
    // them, because their lists and the selection are set together.
    if (save) {
        r.TextValue(CGzEmpl::kSEX) = Item<QComboBox>(1041)->currentText();
        r.TextValue(CGzEmpl::kMZ) = Item<QComboBox>(1042)->currentText().trimmed();
    }
    DDX_Text(save, 1409, r.TextValue(CGzEmpl::kTEL));
    DDX_Text(save, 1410, r.TextValue(CGzEmpl::kTT0));
    DDX_Text(save, 1411, r.TextValue(CGzEmpl::kTT1));
    DDX_Text(save, 1412, r.TextValue(CGzEmpl::kPID));
    DDX_Text(save, 1413, r.TextValue(CGzEmpl::kXL));
    DDX_Text(save, 1414, r.TextValue(CGzEmpl::kNTV));
    DDX_Text(save, 1415, r.TextValue(CGzEmpl::kADR));
    return true;
}

bool CGzEmplModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    m_photos.clear();
    // The array is emptied first so that photos of the previous record never carry over. They are
    // loaded in mode 0 only; in any other mode the editor starts without pictures.
    if (m_nMode == 0 && m_pRecord)
        CGzEmpl::LoadPhotos(m_pDatabase, m_pRecord->CodeValue(), m_photos);
    // The control receives the address of m_photos, the same array that CheckAndSave later shrinks
    // and hands to the record.
    m_pShow->SetImages(&m_photos);
    m_pShow->SetEditable(true);
    const QString sex = m_pRecord ? m_pRecord->TextValue(CGzEmpl::kSEX) : QString();
    // Any value other than 女, an empty one or a missing record included, selects entry 0.
    FillSexCombo(Item<QComboBox>(1041), sex == QStringLiteral("女") ? 1 : 0);
    const struct
    {
        int id;
        const char* spec;
        int width;
    } edits[] = {{1409, "MDBSTRING", 40}, {1410, "STRING DIGIT", 6}, {1411, "STRING DIGIT", 6},
                 {1412, "STRING DIGIT", 18}, {1413, "MDBSTRING", 20}, {1414, "MDBSTRING", 20},
                 {1415, "MDBSTRING", 255}};
    for (const auto& e : edits) {
        if (auto* edit = Item<CKxEdit>(e.id))
            edit->SetValueSpec(QString::fromLatin1(e.spec), e.width, -1);
    }
    FillEthnicGroupCombo(Item<QComboBox>(1042), m_pRecord ? m_pRecord->TextValue(CGzEmpl::kMZ) : QString());
    return true;
}

bool CGzEmplModifyDlg::CheckAndSave()
{
    // A missing record or one of another class ends the save here, before anything is checked or
    // written.
    auto* employee = dynamic_cast<CGzEmpl*>(m_pRecord);
    if (!employee)
        return false;
    QString message;
    int control = 0;
    if (!employee->CheckEmployeeFields(&message, &control))
        return FailAt(control, message);
    // Pictures are brought under the store's size limit first; the box says what was done.
    CImageStore::ShrinkImages(CImageStore::GetSizeLimit(3), m_photos);
    // The image table must be there before the base save, which stores the photos along with the
    // record. If it can't be created, the employee isn't saved either.
    if (!CImageStore::CreateTable(m_pDatabase, 6))
        return false;
    // The record borrows the array just for the base save. The pointer is cleared whether or not
    // the save succeeded, so the record keeps no pointer into this dialog.
    employee->m_pPhotos = &m_photos;
    const bool saved = CKxTabModifyDlg::CheckAndSave();
    employee->m_pPhotos = nullptr;
    return saved;
}

CGzEmplDlg::CGzEmplDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    // One static record serves each instance of the dialog and outlives them. The table class and
    // the editor are set before CreateViews, and the starting code is written last.
    static CGzEmpl table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CGzEmplModifyDlg(m_pDatabase, nullptr);
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}

bool ShowGzEmployeePhotos(CKxDatabase* db, const QString& code, QWidget* parent)
{
    CImageDataArray photos;
    // No viewer is created when nothing was loaded. Otherwise the local array lives until the
    // modal viewer has closed.
    if (CGzEmpl::LoadPhotos(db, code, photos) == 0)
        return false;
    CKxImageShowDlg dlg(parent);
    dlg.SetImages(photos);
    dlg.DoModal();
    return true;
}
