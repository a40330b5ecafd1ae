/*
 * Lists the field definitions of one key and writes additions, changes and deletions to the card
 * table. OnCommand lets the user edit a local copy and passes it to AddField or ModifyField, or
 * passes the selected definition to DeleteField. These check the right, write inside a
 * transaction, call the hooks and commit. A refusal returns before the commit and leaves the list
 * as it was; a commit or a database failure ends with Reload, so the list again shows what the
 * table holds.
 */
#include "KxCardFieldDlg.h"

#include "KxDatabase.h"
#include "KxDlg.h"
#include "KxLayout.h"
#include "KxRights.h"
#include "KxTransaction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The index is the stored type number lb: the combo box of the edit dialog and the list both rely
// on this order, so a new type can only go at the end.
const char* const kTypeNames[] = {"数值", "金额", "字符", "日期", "年月", "年"};

// The editor of one definition: position, caption, type and digits.
class CCardFieldEditDlg : public CKxDlg
{
public:
    // The dialog keeps a reference and writes straight into the caller's field, even when a check
    // then fails. Callers therefore pass a local copy, which must outlive the dialog.
    CCardFieldEditDlg(CBookCardField& field, int maxFields, int maxText, const QString& title)
        : CKxDlg(695), m_field(field), m_nMaxText(maxText)
    {
        setWindowTitle(title);
        auto* form = new QFormLayout;
        auto* position = new QSpinBox(this);
        KxSetControlId(position, 1001);
        // Positions count from 0, so 10 fields allow 0 to 9. The qMax keeps the upper bound from
        // falling below 0 when no fields are allowed.
        position->setRange(0, qMax(0, maxFields - 1));
        auto* caption = new QLineEdit(this);
        KxSetControlId(caption, 1002);
        auto* type = new QComboBox(this);
        KxSetControlId(type, 1003);
        for (const char* name : kTypeNames)
            type->addItem(QString::fromUtf8(name));
        auto* digits = new QSpinBox(this);
        KxSetControlId(digits, 1004);
        digits->setRange(0, maxText);
        form->addRow(QString::fromUtf8("&X.序号："), position);
        form->addRow(QString::fromUtf8("&M.名称："), caption);
        form->addRow(QString::fromUtf8("&L.类型："), type);
        form->addRow(QString::fromUtf8("&W.位数："), digits);
        auto* ok = new QPushButton(QString::fromUtf8("&S.确定"), this);
        KxSetControlId(ok, IDOK);
        auto* cancel = new QPushButton(QString::fromUtf8("&X.取消"), this);
        KxSetControlId(cancel, IDCANCEL);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(buttons);
    }

protected:
    bool DoDataExchange(bool save) override
    {
        auto* position = Item<QSpinBox>(1001);
        auto* digits = Item<QSpinBox>(1004);
        if (save) {
            m_field.rn = position->value();
            m_field.dot = digits->value();
        } else {
            position->setValue(m_field.rn);
            digits->setValue(m_field.dot);
        }
        DDX_Text(save, 1002, m_field.NA);
        DDX_CBIndex(save, 1003, m_field.lb);
        return true;
    }
    bool CheckAndSave() override
    {
        // Trimmed before the test, so a caption of blanks counts as empty and the stored one has
        // no blanks at its ends.
        m_field.NA = m_field.NA.trimmed();
        if (m_field.NA.isEmpty())
            return FailAt(1002, QString::fromUtf8("名称不能为空！"));
        // Only text needs a length of at least 1; for the other types the 0 that the spin box
        // permits is accepted.
        if (m_field.lb == CBookCardField::Text && (m_field.dot <= 0 || m_field.dot > m_nMaxText))
            return FailAt(1004, QString::fromUtf8("字符长度应在1～%1之间！").arg(m_nMaxText));
        return true;
    }

private:
    CBookCardField& m_field;
    int m_nMaxText;
};

} // namespace

CCardFieldDlg::CCardFieldDlg(int module, int set, int maxFields, const QString& key, CKxDatabase* db,
                             const QString& title)
    : CKxVrkDlg(694, db, nullptr, 128), m_nModule(module), m_nSet(set), m_nMaxFields(maxFields), m_strKey(key)
{
    setWindowTitle(title);
    m_pList = new QTreeWidget(this);
    KxSetControlId(m_pList, 1000);
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({QString::fromUtf8("序号"), QString::fromUtf8("名称"), QString::fromUtf8("类型"),
                              QString::fromUtf8("位数")});
    auto* buttons = new QVBoxLayout;
    for (const auto& [id, text] : {std::pair{1005, "&N.新增"}, std::pair{1006, "&M.修改"}, std::pair{1007, "&D.删除"}}) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        KxSetControlId(b, id);
        // Without this Qt would let the Enter key press one of these buttons, which could start an
        // edit or a deletion.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* close = new QPushButton(QString::fromUtf8("&X.关闭"), this);
    KxSetControlId(close, IDCANCEL);
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    resize(480, 300);
}

bool CCardFieldDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    if (!CBookCardField::CreateTable(m_pDatabase, m_nSet)) {
        // Without the table nothing can be kept: the editing buttons stay off.
        for (int id : {1005, 1006, 1007})
            ShowControl(GetDlgItem(id), SW_SHOW, 0);
    }
    Reload();
    return true;
}

void CCardFieldDlg::Reload()
{
    CBookCardField::LoadCard(m_pDatabase, m_nSet, m_strKey, &m_fields);
    m_pList->clear();
    for (const CBookCardField& f : m_fields) {
        // The type number comes from the database; qBound keeps a value outside 0 to 5 from
        // reading past the name table. The list owns the new item, so the pointer is not kept.
        new QTreeWidgetItem(m_pList, {QString::number(f.rn), f.NA, QString::fromUtf8(kTypeNames[qBound(0, f.lb, 5)]),
                                      QString::number(f.dot)});
    }
    // The first row is selected after each reload, so the commands have a target whenever the list
    // is not empty; the earlier selection is not kept.
    if (m_pList->topLevelItemCount() > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
}

int CCardFieldDlg::SelectedIndex() const
{
    QTreeWidgetItem* item = m_pList->currentItem();
    return item ? m_pList->indexOfTopLevelItem(item) : -1;
}

bool CCardFieldDlg::MayChange() const
{
    QString reason;
    if (RequireRight(m_nModule, m_strRight, &reason))
        return true;
    KxMessageBox(reason, MB_OK | MB_ICONERROR);
    return false;
}

// Called after the row has been written, inside the same transaction, so the row itself is
// counted: 1 means the position is free, 2 that another definition holds it. Before the write the
// limit would have to be 0. `ok` reports whether the query itself worked.
bool CCardFieldDlg::PositionIsFree(int position, bool* ok) const
{
    const int n = m_pDatabase->QueryInt(QStringLiteral("Select Count(*) From %1 Where KNO=? And rn=?").arg(GetCardTableName(m_nSet)),
                                        QString(), {m_strKey, position}, ok);
    return n <= 1;
}

// The default hooks accept everything and write nothing, so a derived class overrides just the
// ones it needs.
bool CCardFieldDlg::CheckAdd(const CBookCardField&, QString*)
{
    return true;
}
bool CCardFieldDlg::AfterAdd(const CBookCardField&)
{
    return true;
}
bool CCardFieldDlg::CheckModify(const CBookCardField&, const CBookCardField&, QString*)
{
    return true;
}
bool CCardFieldDlg::AfterModify(const CBookCardField&, const CBookCardField&)
{
    return true;
}
bool CCardFieldDlg::CheckDelete(const CBookCardField&, QString*)
{
    return true;
}
bool CCardFieldDlg::AfterDelete(const CBookCardField&)
{
    return true;
}

bool CCardFieldDlg::AddField(CBookCardField field)
{
    if (!MayChange())
        return false;
    if (m_bExclusive && !m_pDatabase->CheckExclusive(true))
        return false;
    // The parameter is a copy, so the key can be forced to this dialog's own, whatever the caller
    // had put there.
    field.KNO = m_strKey;
    // No field existed before, which the hooks can tell from -1.
    m_nOldPosition = -1;
    m_nEditedPosition = field.rn;
    CKxTransaction tx(m_pDatabase);
    bool ok = tx.IsActive() && field.Insert(m_pDatabase, m_nSet);
    // The second `ok` is read after the call has set it: a failed query is then reported below as
    // a failed save, not as a duplicate position.
    if (ok && !PositionIsFree(field.rn, &ok) && ok) {
        KxMessageBox(QString::fromUtf8("序号重复！"), MB_OK | MB_ICONERROR);
        return false;
    }
    QString message;
    if (ok && !CheckAdd(field, &message)) {
        KxMessageBox(message, MB_OK | MB_ICONERROR);
        return false;
    }
    // The short circuit keeps the order: AfterAdd writes only when all before it succeeded, and
    // nothing is committed when AfterAdd fails.
    ok = ok && AfterAdd(field) && tx.Commit();
    if (!ok)
        KxMessageBox(QString::fromUtf8("保存附加信息主题失败！"), MB_OK | MB_ICONERROR);
    Reload();
    return ok;
}

bool CCardFieldDlg::ModifyField(const CBookCardField& old, CBookCardField field)
{
    if (!MayChange())
        return false;
    if (m_bExclusive && !m_pDatabase->CheckExclusive(true))
        return false;
    field.KNO = m_strKey;
    m_nOldPosition = old.rn;
    m_nEditedPosition = field.rn;
    CKxTransaction tx(m_pDatabase);
    // The row is found by its old position, since rn is itself among the values being changed.
    bool ok = tx.IsActive() &&
              m_pDatabase->Execute(QStringLiteral("Update %1 Set rn=?,NA=?,lb=?,dot=? Where KNO=? And rn=?")
                                       .arg(GetCardTableName(m_nSet)),
                                   QString(), {field.rn, field.NA, field.lb, field.dot, m_strKey, old.rn});
    // No row matched, for instance because the definition was deleted elsewhere meanwhile. The
    // count belongs to the last statement, so it is read before PositionIsFree runs its query.
    if (ok && m_pDatabase->GetRecordsAffected() == 0) {
        KxMessageBox(QString::fromUtf8("待修改的主题“%1”不存在！").arg(old.NA), MB_OK | MB_ICONERROR);
        return false;
    }
    // Moving position 3 to an occupied 5 gives two rows with rn 5 and is refused; keeping position
    // 3 gives one and passes.
    if (ok && !PositionIsFree(field.rn, &ok) && ok) {
        KxMessageBox(QString::fromUtf8("序号重复！"), MB_OK | MB_ICONERROR);
        return false;
    }
    QString message;
    if (ok && !CheckModify(old, field, &message)) {
        KxMessageBox(message, MB_OK | MB_ICONERROR);
        return false;
    }
    ok = ok && AfterModify(old, field) && tx.Commit();
    if (!ok)
        KxMessageBox(QString::fromUtf8("保存附加信息主题失败！"), MB_OK | MB_ICONERROR);
    Reload();
    return ok;
}

bool CCardFieldDlg::DeleteField(const CBookCardField& field)
{
    if (!MayChange())
        return false;
    // The question comes before anything is locked or written.
    if (KxMessageBox(QString::fromUtf8("真的要删除主题“%1”吗？").arg(field.NA), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    if (m_bExclusive && !m_pDatabase->CheckExclusive(true))
        return false;
    m_nOldPosition = field.rn;
    m_nEditedPosition = field.rn;
    CKxTransaction tx(m_pDatabase);
    bool ok = tx.IsActive() &&
              m_pDatabase->Execute(QStringLiteral("Delete From %1 Where KNO=? And rn=?").arg(GetCardTableName(m_nSet)),
                                   QString(), {m_strKey, field.rn});
    QString message;
    // Here a hook may refuse without a message, for example when it has already asked the user
    // itself.
    if (ok && !CheckDelete(field, &message)) {
        if (!message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONERROR);
        return false;
    }
    ok = ok && AfterDelete(field) && tx.Commit();
    if (!ok)
        KxMessageBox(QString::fromUtf8("删除附加信息主题失败！"), MB_OK | MB_ICONERROR);
    // `field` may be an element of m_fields, which Reload fills anew, so it must not be read after
    // this call.
    Reload();
    return ok;
}

bool CCardFieldDlg::EditField(CBookCardField& field, const QString& title)
{
    CCardFieldEditDlg dlg(field, m_nMaxFields, m_nMaxTextLength, title);
    return dlg.DoModal() == IDOK;
}

bool CCardFieldDlg::OnCommand(int id)
{
    const int index = SelectedIndex();
    switch (id) {
    case 1005: {
        // The right is tested before the editor opens, to spare the user typing in vain; AddField
        // tests it again because it can also be called directly.
        if (!MayChange())
            return true;
        if (m_fields.size() >= m_nMaxFields) {
            KxMessageBox(QString::fromUtf8("主题已满%1个，不能再增加！").arg(m_nMaxFields), MB_OK | MB_ICONERROR);
            return true;
        }
        CBookCardField field;
        field.lb = CBookCardField::Text;
        field.dot = qMin(20, m_nMaxTextLength);
        // Proposes the position after the highest one in use: 0, 1 and 4 give 5. Gaps are not
        // filled.
        for (const CBookCardField& f : m_fields)
            field.rn = qMax(field.rn, f.rn + 1);
        if (EditField(field, QString::fromUtf8("新增主题")))
            if (!AddField(field))
                m_pList->setFocus();
        return true;
    }
    case 1006:
        if (index >= 0 && MayChange()) {
            // Both are copies: `old` keeps the position that finds the row, while the editor
            // changes `field`.
            const CBookCardField old = m_fields.at(index);
            CBookCardField field = old;
            if (EditField(field, QString::fromUtf8("修改主题")))
                if (!ModifyField(old, field))
                    m_pList->setFocus();
        }
        return true;
    case 1007:
        if (index >= 0)
            if (!DeleteField(m_fields.at(index)))
                m_pList->setFocus();
        return true;
    default:
        return CKxVrkDlg::OnCommand(id);
    }
}
