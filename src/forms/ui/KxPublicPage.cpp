/*
 * Gives the sheet's pages their shared base and runs the general page. The page writes straight
 * into the working definition, so m_pDef must be set before OnInitDialog, which loads the controls
 * from it. Showing the page runs OnSetActive, which raises the lowest heading-row count to what
 * the blocks need and loads the controls again; a click on a print flag stores the title, number
 * and flags at once.
 */
#include "KxPublicPage.h"

#include "FormDefinition.h"
#include "KxDoc.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "SpinButtonCtrl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

void InsertDefaultsMenuItem(QMenu* menu)
{
    auto* action = new QAction(QStringLiteral("取默认值(De&f)"), menu);
    action->setData(ID_KX_FORMAT_DEFAULTS);
    // With fewer than two actions value(1) is null, and insertAction then appends.
    menu->insertAction(menu->actions().value(1), action);
}

CKxPublicPage::CKxPublicPage(int templateId, QWidget* parent) : CKxPropertyPage(templateId, parent)
{
}

QString CKxPublicPage::GetControlTip(int) const
{
    return QString(QChar(1));
}

// ===== 综合设置 ==================================================================================

CKxPublicPage1::CKxPublicPage1(QWidget* parent) : CKxPublicPage(752, parent)
{
    setWindowTitle(QStringLiteral("综合设置"));
    m_pTitleEdit = new CKxEdit(this);
    KxSetControlId(m_pTitleEdit, 1004);
    m_pTitleEdit->SetValueSpec(QStringLiteral("STRING NOT |[]'/\"\\"), -1, -1);
    m_pTitleEdit->setMaxLength(200);
    auto* flag = new QLabel(this);
    KxSetControlId(flag, 1012);
    auto* form = new QLineEdit(this);
    KxSetControlId(form, 1011);
    form->setValidator(new QIntValidator(0, 999999, form));
    form->setFixedWidth(80);
    QWidget* topRow = MakeSpinRow(this, 1005, 1006, &m_pTopSpin);
    auto* single = new QCheckBox(QStringLiteral("打印输出时单页求和"), this);
    KxSetControlId(single, 1031);
    auto* title = new QCheckBox(QStringLiteral("套打文档标题"), this);
    KxSetControlId(title, 1038);
    // `clicked` is not emitted by setChecked, so the ticks set in OnInitDialog do not write the
    // flags back half-loaded.
    connect(single, &QCheckBox::clicked, this, [this] { OnPrintFlagClicked(); });
    connect(title, &QCheckBox::clicked, this, [this] { OnPrintFlagClicked(); });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("标题名称："), this), 0, 0);
    grid->addWidget(m_pTitleEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("模 板 号："), this), 1, 0);
    grid->addWidget(flag, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("序    号："), this), 2, 0);
    grid->addWidget(form, 2, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("栏头行数："), this), 3, 0);
    grid->addWidget(topRow, 3, 1);
    grid->addWidget(single, 4, 1, Qt::AlignLeft);
    grid->addWidget(title, 5, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
}

void CKxPublicPage1::DoDataExchange(bool save)
{
    auto* form = qobject_cast<QLineEdit*>(GetDlgItem(1011));
    if (save) {
        m_pDef->sName = m_pTitleEdit->text();
        m_pDef->nForm = TextToInt(form->text());
    } else {
        m_pTitleEdit->setText(m_pDef->sName);
        GetDlgItem(1012)->setProperty("text", QString::number(m_pDef->nFlag));
        form->setText(QString::number(m_pDef->nForm));
    }
    // This part runs in both directions: even on loading, the definition takes its heading rows
    // from the box. A caller must therefore put the wanted number there first, or an old one would
    // be stored; a number out of range leaves the definition as it is.
    const int top = TextToInt(m_pTopSpin->GetBuddy()->text());
    if (m_pTopSpin->InRange(top))
        m_pDef->nTopNum = top;
}

bool CKxPublicPage1::OnInitDialog()
{
    CKxPublicPage::OnInitDialog();
    m_pTopSpin->SetRange(1, 10);
    m_pTopSpin->SetPos(m_pDef->nTopNum);
    // Only a stored copy of a form may take another number.
    GetDlgItem(1011)->setEnabled(m_pDoc && m_pDoc->m_entry.bDeletable);
    // The value 1 stands for the sum on a single page, 2 for the printed title: flags of 2 clear
    // the first box and tick the second (2 % 2 = 0, 2 / 2 = 1).
    qobject_cast<QCheckBox*>(GetDlgItem(1031))->setChecked(m_pDef->nPrintFlags % 2);
    qobject_cast<QCheckBox*>(GetDlgItem(1038))->setChecked(m_pDef->nPrintFlags / 2);
    DoDataExchange(false);
    return true;
}

void CKxPublicPage1::showEvent(QShowEvent* e)
{
    CKxPublicPage::showEvent(e);
    OnSetActive();
}

void CKxPublicPage1::OnSetActive()
{
    int lowest = 1;
    // If the blocks reach down to row 3, the box accepts 3 to 10; with no blocks it starts at 1.
    for (const CFormItem& block : m_pDef->aBlocks)
        lowest = qMax(lowest, qMax(block.Row1(), block.Row2()));
    m_pTopSpin->SetRange(lowest, 10);
    m_pTopSpin->GetBuddy()->setText(QString::number(m_pDef->nTopNum));
    DoDataExchange(false);
}

void CKxPublicPage1::OnPrintFlagClicked()
{
    DoDataExchange(true);
    m_pDef->nPrintFlags = (qobject_cast<QCheckBox*>(GetDlgItem(1031))->isChecked() ? 1 : 0)
                          + 2 * (qobject_cast<QCheckBox*>(GetDlgItem(1038))->isChecked() ? 1 : 0);
}
