/*
 * Edits an internal category of fixed assets with its depreciation method and remark, and opens
 * the table dialog that lists the categories. The remark travels through DoDataExchange, while the
 * method combo is filled in InitForRecord and read back in CheckAndSave.
 */
#include "GdLbDlg.h"

#include "GdDepreciation.h"
#include "GdLb.h"
#include "GdParams.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

CGdLbModifyDlg::CGdLbModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(864, db, parent)
{
    BuildStandardTemplate();
    setWindowTitle(QStringLiteral("固定资产内部类别"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    auto* methodLabel = new QLabel(QStringLiteral("&F.折旧方法："), this);
    KxSetControlId(methodLabel, 1094);
    auto* method = new QComboBox(this);
    KxSetControlId(method, 1009);
    methodLabel->setBuddy(method);
    grid->addWidget(methodLabel, row, 0);
    grid->addWidget(method, row++, 1);
    auto* noteLabel = new QLabel(QStringLiteral("&Q.备    注："), this);
    auto* note = new QPlainTextEdit(this);
    KxSetControlId(note, 1006);
    note->setMaximumHeight(60);
    noteLabel->setBuddy(note);
    grid->addWidget(noteLabel, row, 0, Qt::AlignTop);
    grid->addWidget(note, row++, 1);
    PutButtonsLast(row);
}

bool CGdLbModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    // A record of another type has no such remark column, so the cast guards the fixed column
    // index.
    if (auto* record = dynamic_cast<CGdLb*>(m_pRecord))
        DDX_Text(save, 1006, record->TextValue(CGdLb::kNote));
    return true;
}

bool CGdLbModifyDlg::InitForRecord()
{
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    auto* record = dynamic_cast<CGdLb*>(m_pRecord);
    auto* method = Item<QComboBox>(1009);
    if (!record || !method)
        return true;
    // A new sub-category shows the method it will inherit.
    if (m_nMode == 1)
        record->BeforeSave(m_pDatabase, m_nVariant, 1, nullptr, nullptr);
    // The list is rebuilt for each record, otherwise the methods would pile up. The first empty
    // name ends the numbering.
    method->clear();
    method->addItem(QString());
    for (int n = 0; !GetDepreciationMethodName(n).isEmpty(); ++n)
        method->addItem(QString::number(n) + u' ' + GetDepreciationMethodName(n));
    // The blank entry at index 0 shifts the methods by one: method 3 stands at index 4, and a
    // negative method shows the blank.
    method->setCurrentIndex(record->Method() < 0 ? 0 : record->Method() + 1);
    // A parent with a code and a method of 0 or more fixes the method for its sub-categories, so
    // the choice is locked.
    const bool inherited = m_pParent && !m_pParent->CodeValue().isEmpty() && m_pParent->Group3Value(CGdLb::kMethod) >= 0;
    method->setEnabled(!inherited);
    // Without depreciation in the parameters, the combo and its label 1094 disappear together.
    const bool on = GetFixedAssetParamInt(0, m_pDatabase) != 0;
    method->setVisible(on);
    GetDlgItem(1094)->setVisible(on);
    return true;
}

bool CGdLbModifyDlg::CheckAndSave()
{
    if (auto* record = dynamic_cast<CGdLb*>(m_pRecord)) {
        const QString text = Item<QComboBox>(1009)->currentText();
        // The number before the first blank is the method, so an entry starting with "3 " gives 3.
        record->Method() = text.section(u' ', 0, 0).toInt();
    }
    return CKxTabModifyDlg::CheckAndSave();
}

CGdLbDlg::CGdLbDlg(CKxDatabase* db, int selectMode, const QString& code) : CKxTabDlg(selectMode, 760, db, 0)
{
    static CGdLb table;
    m_tabs.m_pTableClass = &table;
    m_tabs.m_pRecordDlg = new CGdLbModifyDlg(m_pDatabase, nullptr);
    m_tabs.m_nSettings = 1210;
    m_tabs.CreateViews();
    GetTable()->CodeValue() = code;
}
