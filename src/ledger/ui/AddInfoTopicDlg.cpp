/*
 * Adapts the generic card-field dialog to the information topics of one account, and keeps three
 * stores in step with the topic list: the account's property digit, the parameter rows and the
 * values stored under the account code. The check hooks can refuse a change by returning false
 * with a message, and the after hooks carry an accepted change through to the other stores. Values
 * are tied to their topic by its number rn, so counting, renumbering and deleting them go by that
 * number.
 */
#include "AddInfoTopicDlg.h"

#include "CwPrj.h"
#include "CwPrjDlg.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerSums.h"
#include "SysCsParam.h"

#include <memory>

namespace {

// The account's name for the caption; the code alone when it is not found.
QString TopicAccountCaption(CKxDatabase* db, int book, const QString& code)
{
    CCwPrj account(book);
    const bool found = account.LoadByKey(db, book, code, nullptr, 0, nullptr, 0) > 0;
    return FormatString("(%s)%s附加信息主题", code, found ? account.NameValue() : QString());
}

} // namespace

// The caption is built from the constructor's parameters because the base class is initialised
// before m_nBook and m_strCode hold anything.
CAddInfoTopicDlg::CAddInfoTopicDlg(int module, int book, int maxFields, const QString& code, CKxDatabase* db)
    : CCardFieldDlg(module, book, maxFields, code, db, TopicAccountCaption(db, book, code)), m_nBook(book),
      m_strCode(code)
{
}

void CAddInfoTopicDlg::Install()
{
    CCwPrjDlg::SetAddInfoEditor([](int module, int book, int fields, const QString& code, CKxDatabase* db) {
        CAddInfoTopicDlg dlg(module, book, fields, code, db);
        dlg.DoModal();
    });
}

bool CAddInfoTopicDlg::OnInitDialog()
{
    if (!CCardFieldDlg::OnInitDialog())
        return false;
    if (Fields().isEmpty())
        KxMessageBox(QStringLiteral("给科目设置附加信息主题（比如客户的电话、地址、法人代表）后，")
                         + QStringLiteral("它的下级科目就可以录入这些附加信息。"),
                     MB_OK | MB_ICONINFORMATION);
    return true;
}

// The count covers codes that begin with m_strCode, so the account itself is included. A failed
// query gives -1 and not 0, because callers take 0 as leave to change or delete the topic.
int CAddInfoTopicDlg::CountValues(int position)
{
    QVariantList params;
    QString sql = QStringLiteral("Select Count(*) From ") + CBookCardValue::GetTableName(m_nBook)
                  + QStringLiteral(" Where KNO Like ") + KxLikePrefix(m_strCode, m_pDatabase);
    // The placeholder and its parameter are added together; a negative position leaves out both
    // and counts the values of every topic.
    if (position >= 0) {
        sql += QStringLiteral(" And rn=?");
        params.append(position);
    }
    const QString unit = GetCurrentUnitCode();
    sql += AppendUnitTreeCondition(2, &unit);
    bool ok = true;
    const int n = m_pDatabase->QueryInt(sql, QString(), params, &ok);
    return ok ? n : -1;
}

// Returns true without writing when the digit already has the value, so adding a second topic does
// not store the account again.
bool CAddInfoTopicDlg::SetTopicDigit(int value)
{
    CCwPrj account(m_nBook);
    if (account.LoadByKey(m_pDatabase, m_nBook, m_strCode, nullptr, 0, nullptr, 0) <= 0)
        return false;
    if (account.GetProperty(CCwPrj::P_INFO_ROOT) == value)
        return true;
    // The copy must be taken before SetProperty, since DoModify is given the state before the
    // change as well as the new one.
    const std::unique_ptr<CKxTab> old(account.Clone());
    account.SetProperty(CCwPrj::P_INFO_ROOT, value);
    QString message;
    if (account.DoModify(m_pDatabase, m_nBook, *old, false, &message) > 0)
        return true;
    if (!message.isEmpty())
        KxMessageBox(message, MB_OK | MB_ICONHAND);
    return false;
}

bool CAddInfoTopicDlg::RefreshCardForm()
{
    return DeleteCardTopic(m_pDatabase, m_nBook, m_strCode, false);
}

bool CAddInfoTopicDlg::CheckAdd(const CBookCardField& field, QString* message)
{
    Q_UNUSED(field);
    CCwPrj account(m_nBook);
    if (account.LoadByKey(m_pDatabase, m_nBook, m_strCode, nullptr, 0, nullptr, 0) <= 0) {
        *message = FormatString("科目：%s不存在！", m_strCode);
        return false;
    }
    return true;
}

bool CAddInfoTopicDlg::AfterAdd(const CBookCardField& field)
{
    Q_UNUSED(field);
    if (!SetTopicDigit(1))
        return false;
    CSysCsParam param(m_pDatabase);
    // The parameter group depends on the book: book 1 gives 4011, book 2 gives 4021. The row
    // number follows the last one in use, so 7 leads to 8.
    param.Cs = 4001 + 10 * m_nBook;
    param.CsN = GetLastParamNumber(m_pDatabase, m_nBook) + 1;
    param.CsVal = m_strCode;
    param.CsNa.clear();
    param.LPO.clear();
    return param.Insert(128, true);
}

// Stored values block a change of type or a cut in decimals, say from 4 to 2; going from 2 to 4
// passes without a query. When both apply, the message names the type.
bool CAddInfoTopicDlg::CheckModify(const CBookCardField& old, const CBookCardField& field, QString* message)
{
    const bool narrower = field.dot < old.dot;
    const bool retyped = field.lb != old.lb;
    if (!narrower && !retyped)
        return true;
    // Values are still stored under the old number at this point, so old.rn is the one to count.
    const int values = CountValues(old.rn);
    if (values < 0) {
        *message = m_pDatabase->LastError();
        return false;
    }
    if (values == 0)
        return true;
    *message = QStringLiteral("下级科目中已有此主题的信息，不能")
               + (retyped ? QStringLiteral("修改主题数值类别！") : QStringLiteral("缩小小数位长度！"));
    return false;
}

bool CAddInfoTopicDlg::AfterModify(const CBookCardField& old, const CBookCardField& field)
{
    if (old.rn == field.rn)
        return true;
    const QString unit = GetCurrentUnitCode();
    const QString sql = QStringLiteral("Update ") + CBookCardValue::GetTableName(m_nBook)
                        + QStringLiteral(" Set rn=? Where KNO Like ") + KxLikePrefix(m_strCode, m_pDatabase)
                        + QStringLiteral(" And rn=?") + AppendUnitTreeCondition(2, &unit);
    // The parameters follow the order of the placeholders: the new number for Set, then the old
    // one for the condition. The form is refreshed only if the update succeeded.
    return m_pDatabase->Execute(sql, QString(), QVariantList{field.rn, old.rn}, 128, true) && RefreshCardForm();
}

bool CAddInfoTopicDlg::OnCommand(int id)
{
    // Deleting a topic whose values exist is asked about before the deletion's transaction.
    if (id == 1007) {
        const auto* list = findChild<QTreeWidget*>();
        // The position of the selected row in the tree is used as the index into Fields(), so the
        // two must keep the same order.
        const int index = list && list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
        if (index >= 0 && index < Fields().size()) {
            const int values = CountValues(Fields().at(index).rn);
            if (values < 0) {
                KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
                // Returning true without calling the base class ends the command here, so nothing
                // is deleted.
                return true;
            }
            if (values > 0
                && KxMessageBox(QStringLiteral("下级科目中已有此主题的信息，若删除它，将一起被删除！"),
                                MB_YESNOCANCEL | MB_ICONINFORMATION)
                       != IDYES)
                return true;
        }
    }
    return CCardFieldDlg::OnCommand(id);
}

// Accepts every topic, because OnCommand has already asked about stored values.
bool CAddInfoTopicDlg::CheckDelete(const CBookCardField& field, QString* message)
{
    Q_UNUSED(field);
    Q_UNUSED(message);
    return true;
}

bool CAddInfoTopicDlg::AfterDelete(const CBookCardField& field)
{
    const QString unit = GetCurrentUnitCode();
    if (!DeleteBookCardValues(m_pDatabase, m_nBook, m_strCode, &unit, field.rn, true) || !RefreshCardForm())
        return false;
    bool ok = true;
    // Matches the code exactly, not by prefix, so topics of sub-accounts do not count. The digit
    // goes back to 0 when none is left; with one of two topics deleted it stays.
    const int left = m_pDatabase->QueryInt(QStringLiteral("Select Count(*) From ") + GetCardTableName(m_nBook)
                                               + QStringLiteral(" Where KNO=?"),
                                           QString(), QVariantList{m_strCode}, &ok);
    if (!ok)
        return false;
    return left > 0 || SetTopicDigit(0);
}
