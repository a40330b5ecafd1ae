/*
 * Edits the ledger account that belongs to a chosen combination of element codes. Opening loads
 * which elements are in use, checks the accounting unit and looks up the stored link to show its
 * account. Typing or picking an account resolves it at once to show its name. Saving splits the
 * account text into account and auxiliary codes and stores them on a copy of the set under a write
 * lock.
 */
#include "ToZwLinkDlg.h"

#include "AccountInputDlg.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CToZwLinkDlg::CToZwLinkDlg(CKxDatabase* db, const CToZwLinkSet& linkSet, QWidget* parent)
    : CKxAppDlg(833, db, parent, 128), m_linkSet(linkSet)
{
    setWindowTitle(QStringLiteral("设置会计连接"));
    auto* grid = new QGridLayout;
    int row = 0;
    // Element i owns the ids 1285+i, 1289+i and 1004+i, so element 2 has 1287, 1291 and 1006. The
    // data exchange and the hiding of unused rows find the controls by the same sums.
    for (int i = 0; i < 4; ++i, ++row) {
        auto* box = new QCheckBox(QStringLiteral("要素0"), this);
        KxSetControlId(box, 1285 + i);
        auto* colon = new QLabel(QStringLiteral("："), this);
        KxSetControlId(colon, 1289 + i);
        auto* codes = new QLineEdit(this);
        KxSetControlId(codes, 1004 + i);
        // The codes come from the caller's selection; here an element can only be left out through
        // its box.
        codes->setReadOnly(true);
        grid->addWidget(box, row, 0);
        grid->addWidget(colon, row, 1);
        grid->addWidget(codes, row, 2, 1, 2);
    }
    m_pAccountEdit = new CKxEdit(this);
    KxSetControlId(m_pAccountEdit, 1002);
    auto* accountLabel = new QLabel(QStringLiteral("&K.会计科目："), this);
    KxSetControlId(accountLabel, 1092);
    accountLabel->setBuddy(m_pAccountEdit);
    auto* pick = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(pick, 1008);
    // Otherwise the button would become the default one while focused, and Enter would open the
    // picker instead of confirming.
    pick->setAutoDefault(false);
    grid->addWidget(accountLabel, row, 0, 1, 2);
    grid->addWidget(m_pAccountEdit, row, 2);
    grid->addWidget(pick, row++, 3);
    auto* name = new QLineEdit(this);
    KxSetControlId(name, 1003);
    name->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("  科目名称："), this), row, 0, 1, 2);
    grid->addWidget(name, row++, 2, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("&S.确定"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Hidden element rows close up and the dialog gets shorter by as much.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // textEdited reports typing but not text set by the program, which is why OnInitDialog calls
    // OnAccountChange itself.
    connect(m_pAccountEdit, &QLineEdit::textEdited, this, [this] { OnAccountChange(); });
}

CToZwLinkDlg::~CToZwLinkDlg() = default;

bool CToZwLinkDlg::DoDataExchange(bool save)
{
    if (!CKxAppDlg::DoDataExchange(save))
        return false;
    for (int i = 0; i < 4; ++i) {
        int inUse = m_linkSet.elements[i].inUse ? 1 : 0;
        DDX_Check(save, 1285 + i, inUse);
        if (save)
            m_linkSet.elements[i].inUse = inUse != 0;
    }
    DDX_Text(save, 1002, m_strAccountText);
    DDX_Text(save, 1003, m_strAccountName);
    return true;
}

void CToZwLinkDlg::CloseAtOpening(const QString& message)
{
    KxMessageBox(message, MB_OK | MB_ICONHAND);
    // With this dialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { QDialog::done(IDCANCEL); });
}

bool CToZwLinkDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    m_pAccountEdit->SetValueSpec(QStringLiteral("STRING 0123456789\\"), 255);

    // Kept so that the caller's codes can be put back after LoadElementUsage, whatever that call
    // does to the link.
    const CToZwLink selection = m_linkSet.link;
    m_linkSet.LoadElementUsage(m_pDatabase);
    CToZwLink& link = m_linkSet.link;
    // A link that names a unit can be edited only while a leaf unit is current; one with an empty
    // HDO passes under any unit.
    if (!CheckCurrentUnitIsLeaf(nullptr) && !link.HDO.isEmpty()) {
        CloseAtOpening(QStringLiteral("当前连接已被定义成私有连接，请选择一个末级核算单位！"));
        return false;
    }
    for (int i = 0; i < 4; ++i)
        link.KNO[i] = selection.KNO[i];

    // An element that has items but is not in use keeps its row with an empty code field, so its
    // box can bring it back. One without items loses all three controls.
    for (int i = 0; i < 4; ++i) {
        const CToZwElement& e = m_linkSet.elements[i];
        if (!e.hasItems || !e.inUse)
            link.KNO[i].clear();
        if (e.hasItems) {
            if (auto* box = Item<QCheckBox>(1285 + i))
                box->setText(e.name);
            if (auto* codes = Item<QLineEdit>(1004 + i))
                codes->setText(link.KNO[i]);
        } else {
            for (const int id : {1285 + i, 1289 + i, 1004 + i})
                ShowItem(id, SW_HIDE, 0);
        }
    }

    // The link stored for the first combination of the codes shown.
    QString key[4];
    // Codes "101;102;105" give the key "101", so the account shown is that of the first
    // combination, even when the others have different ones.
    for (int i = 0; i < 4; ++i) {
        if (m_linkSet.elements[i].hasItems && m_linkSet.elements[i].inUse)
            key[i] = link.KNO[i].section(u';', 0, 0);
    }
    CToZwLink found;
    bool ok = true;
    // No link found is normal and leaves the account empty; a cleared ok means that the read
    // itself failed.
    const int n = found.Find(m_pDatabase, m_linkSet.LB, 0, GetCurrentUnitCode(), key, nullptr, &ok);
    if (!ok) {
        CloseAtOpening(m_pDatabase->LastError());
        return false;
    }
    if (n > 0 && found.HDO != link.HDO) {
        CloseAtOpening(QStringLiteral("当前连接的核算单位异常！"));
        return false;
    }
    QStringList aux;
    for (const QString& z : found.Z)
        aux.append(z);
    m_strAccountText = n > 0 ? CCwPrj::MakeAccountText(found.ZNO, aux) : QString();
    // The text must be in the edit before OnAccountChange resolves it.
    UpdateData(false);
    OnAccountChange();
    return true;
}

bool CToZwLinkDlg::OnCommand(int id)
{
    if (id == 1008) {
        OnPickAccount();
        return true;
    }
    return CKxAppDlg::OnCommand(id);
}

// Works on the edit control and not on m_strAccountText, so it can run at each keystroke without a
// data exchange.
void CToZwLinkDlg::OnAccountChange()
{
    ResolveAccountInput(m_pDatabase, 1, m_pAccountEdit, GetDlgItem(1003), 0, nullptr);
}

void CToZwLinkDlg::OnPickAccount()
{
    SelectAccountInput(m_pDatabase, 1, 1, true, m_pAccountEdit, GetDlgItem(1003), 0, nullptr);
}

bool CToZwLinkDlg::CheckAndSave()
{
    m_pAccountEdit->setFocus();
    CToZwLink& link = m_linkSet.link;
    QStringList aux;
    CCwPrj::SplitAccountText(m_strAccountText.trimmed(), &link.ZNO, &aux);
    link.ZNO = link.ZNO.trimmed();
    // value() gives an empty string past the end, so an account with two auxiliary codes clears
    // the other three.
    for (int i = 0; i < 5; ++i)
        link.Z[i] = aux.value(i).trimmed();

    if (!m_pDatabase->LockExclusiveWrite(QStringLiteral("TOZW"), FormatString("设置%s的会计连接", m_linkSet.name)))
        return false;
    // Saving works on a copy, so after a refusal the dialog still holds the set as the user left
    // it.
    CToZwLinkSet copy(m_linkSet);
    QString message;
    const int saved = copy.SaveLink(m_pDatabase, &message);
    // Released before any message, so that others are not kept waiting while the box is open.
    m_pDatabase->UnlockExclusiveWrite();
    if (!saved && !message.isEmpty())
        KxMessageBox(message, MB_OK | MB_ICONHAND);
    return saved != 0;
}
