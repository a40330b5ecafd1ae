/*
 * Checks one edited cashier document and stores it with its journal entries, replacing the old
 * rows when an existing document is changed. SaveYsNote first normalises and tests the typed
 * values in edit.doc, then takes the write lock and tests what depends on stored data: accounts,
 * payment items, the state of the original and whether the number is free. The writing follows in
 * one transaction, which may also create a deposit slip from a cheque. Refusals travel back
 * through CYsNoteResult as a text and the form field concerned. The month helpers also serve the
 * commands on selected documents.
 */
#include "YsNoteSave.h"

#include "AccountingPeriods.h"
#include "Bk.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxTypedValue.h"
#include "OperatingEnvironment.h"
#include "SlipKind.h"
#include "VoucherBook.h"
#include "YsNoteCommands.h"

namespace {

// The rule handed to CheckTypedValue for free text; the refusal messages below name the same
// characters, so both have to be changed together.
const QString kForbidden = QStringLiteral("STRING NOT |[]'");

// Returns false in every case, so each check can refuse in a single return statement that fills
// both the text and the field.
bool Refuse(CYsNoteResult& saved, const QString& message, YsNoteField field)
{
    saved.message = message;
    saved.field = field;
    return false;
}

// Only characters at the two ends are removed; inner ones stay, so a summary may keep line breaks
// between its words. If every character is in chars, from meets to and the result is empty.
QString TrimEnds(const QString& text, const QString& chars)
{
    qsizetype from = 0, to = text.size();
    while (from < to && chars.contains(text[from]))
        ++from;
    while (to > from && chars.contains(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// A fund account of the unit; FALSE when there is none.
bool LoadFund(CKxDatabase* db, const QString& unit, const QString& code, CBk& fund)
{
    // An empty code counts as no account and is not looked up at all.
    return !code.isEmpty() && fund.LoadByKeyDefault(db, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0;
}

// Gives the part of a document number that goes into a journal line number: 0012345 yields 45.
int LastTwo(const QString& number)
{
    return TextToInt(number.right(2));
}

// Deletes the rows of one document of any unit and its journal rows; joins the transaction.
bool DeleteDocument(CKxDatabase* db, const QString& unit, const CYsMoneyRecord& doc)
{
    const QString everyUnit;
    QVariantList params;
    const QString where = CYsMoneyRecord::DocumentWhere(doc.LB, doc.Fs, &everyUnit, doc.TT, doc.DH, params);
    CVoucherBook journal(db, 2);
    return db->Execute(QStringLiteral("Delete From YsMoney") + where, QString(), BoundValues(params), 1, false)
           && journal.DeleteDocumentVouchers(unit, doc.TT.left(4), doc.LB, doc.Fs, doc.DH);
}

QString LogName(const CYsMoneyRecord& r)
{
    return GetSlipTypeName(r.LB, r.Fs) + QStringLiteral("№") + r.DH;
}

} // namespace

// The period starts with four digits of year and two of month. With accounting year 2024 and
// closed = 3, 202403 is closed and 202404 is open; a period of another year gives false. With
// closed = 0 no month counts as closed.
bool InClosedMonth(const QString& period, int closed)
{
    return period.left(4).toInt() == GetAppEnvironment().m_nPY && period.mid(4, 2).toInt() <= closed;
}

// A failed query gives -1, which can't be mistaken for a month; callers test for a negative value
// and then take the text from LastError.
int ReadClosedMonth(CKxDatabase* db)
{
    bool ok = false;
    const int closed = db->QueryInt(QStringLiteral("Select MM From SysTab"), QString(), QVariantList(), &ok);
    return ok ? closed : -1;
}

// Returns 0 when the document may be saved, 1 when the date or its year is refused, and 2 when the
// month is closed or could not be read. SaveYsNote uses 1 and 2 to choose between the year and
// month fields. A null storedPeriod means there is no original to check.
int CheckSavePeriod(CKxDatabase* db, const QString& date, const QString* storedPeriod, QString& period,
                    QString& message)
{
    CAccountingPeriods periods(db, 2);
    QString typed = date;
    QString month;
    if (periods.GetMonthOfDate(typed, month) != 0 || month.isEmpty()) {
        message = QStringLiteral("时间不在账套年度内！");
        return 1;
    }
    if (!CanEditYearData(month.left(4), &message))
        return 1;
    const int closed = ReadClosedMonth(db);
    if (closed < 0) {
        message = db->LastError();
        return 2;
    }
    // A change removes rows from the original month and adds rows to the new one, so both must be
    // open. With closed = 3, moving a document from March to April is refused here although April
    // is open.
    if (storedPeriod && InClosedMonth(*storedPeriod, closed)) {
        message = QStringLiteral("原单所在月已作月结！");
        return 2;
    }
    if (InClosedMonth(month, closed)) {
        message = QStringLiteral("本月已作月结！");
        return 2;
    }
    // The caller's period is written only on success, so a refusal leaves it as it was.
    period = month;
    return 0;
}

namespace {

// The item lines of a payment-in form, one per typed row of its grid: the paying-in account
// splits the amount over the items of its one auxiliary group besides the unit group.
bool CollectPaymentItems(CKxDatabase* db, const QString& unit, const CYsNoteEdit& edit, QList<CYsMoneyRecord>& items,
                         CYsNoteResult& saved)
{
    items.clear();
    CCwPrj account(1);
    QString message;
    if (account.LoadByCode(db, 1, &unit, edit.doc.KNO, false, &message) != 1)
        return Refuse(saved, message, YsNoteField::PayAccount);
    // The unit group at position 4 is left out of the count, and exactly one other must remain.
    // Unit plus one other gives 2 - 1 = 1 and passes; the unit group alone gives 0, and two others
    // without it give 2, and both are refused.
    if (account.GetAuxGroupCount() - (account.GetAuxGroup(4) >= 0 ? 1 : 0) != 1) {
        if (account.GetAuxGroupCount() == 0)
            return Refuse(saved, QStringLiteral("支出项目会计科目应该带辅助核算！"), YsNoteField::PayAccount);
        return Refuse(saved,
                      QStringLiteral("除了按单位核算外，支出项目会计科目%1一项辅助核算！")
                          .arg(account.GetFirstAuxPosition() == 4 ? QStringLiteral("还应该再带") : QStringLiteral("只能带")),
                      YsNoteField::PayAccount);
    }
    // The position selects the element of K that receives the item code, and the group number is
    // put in front of that code: group 7 and code 003 are stored as 7003.
    const int position = account.GetFirstAuxPosition();
    const QString group = QString::number(account.GetAuxGroup(position));
    // Reports the row number carried by the row itself, because blank rows are skipped and a loop
    // count would not match the grid.
    const auto refuseAt = [&saved](const CYsNoteItemRow& row, int column, const QString& text) {
        saved.itemRow = row.row;
        saved.itemColumn = column;
        return Refuse(saved, text, YsNoteField::Item);
    };
    for (const CYsNoteItemRow& row : edit.itemRows) {
        const QString code = row.code.trimmed();
        // A row counts as unused only when both cells are blank; with one of them filled it must
        // pass the checks below.
        if (code.isEmpty() && row.amount.trimmed().isEmpty())
            continue;
        // Thousands separators are removed before the conversion, so 1,250.00 is read as 1250. The
        // limit refuses zero and negative amounts as well.
        const double amount = TextToDouble(QString(row.amount).remove(u','));
        if (amount < 0.001)
            return refuseAt(row, 3, QStringLiteral("未录入有效的金额！"));
        if (code.isEmpty())
            return refuseAt(row, 1, QStringLiteral("未录入缴款项目！"));
        // Loaded only to prove that the item exists for this unit; nothing of it is copied but the
        // code already typed.
        CCwPrj item(-1);
        if (item.LoadByCode(db, -1, &unit, group + code, false, &message) != 1)
            return refuseAt(row, 1, message);
        // Only the amount and one code are filled in. SaveYsNote later lays them over a copy of
        // the header.
        CYsMoneyRecord line;
        line.My = amount;
        line.K[position] = group + code;
        items.append(line);
    }
    return true;
}

} // namespace

// Works directly on edit.doc through a reference, so trimmed and derived values stay in the form's
// data even when a later check refuses. False with an empty message means that the user said no or
// the lock was not obtained.
bool SaveYsNote(CKxDatabase* db, const QString& unit, CYsNoteEdit& edit, CYsNoteResult& saved)
{
    saved = CYsNoteResult();
    CYsMoneyRecord& doc = edit.doc;
    const CYsMoneyRecord& stored = edit.stored;
    const int kind = doc.LB;
    const QString kindName = GetSlipTypeName(kind, -1);
    const QChar lf(u'\n');

    // ----- Checks of what was typed -------------------------------------------------------
    if (edit.change && stored.LB == 4 && GetDelimitedField(stored.PSD, 4, lf) == QStringLiteral("1"))
        return Refuse(saved,
                      QStringLiteral("这是由%1号支票生成的进账单，不能单独修改它！").arg(GetDelimitedField(stored.PSD, 3, lf)),
                      YsNoteField::Number);
    if (!CheckYsNoteRight(kind, &saved.message)) {
        saved.field = YsNoteField::Number;
        return false;
    }
    if (edit.change && stored.PR > 0
        && KxMessageBox(QStringLiteral("此%1已经打印，还要修改吗？").arg(kindName), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    const int length = CYsMoneyRecord::NumberLength(kind, db);
    if (doc.DH.size() != length)
        return Refuse(saved, kindName + QStringLiteral("号码长度应为%1位！").arg(length), YsNoteField::Number);
    const QString summaryCaption = GetSummaryCaption(kind);
    doc.Mry = TrimEnds(doc.Mry, QStringLiteral(" \n\t\r"));
    if (doc.Mry.isEmpty())
        return Refuse(saved, QStringLiteral("未录入%1！").arg(summaryCaption), YsNoteField::Summary);
    if (!CheckTypedValue(doc.Mry, kForbidden, 100))
        return Refuse(saved, summaryCaption + QStringLiteral("中有禁用字符“|[]'”！"), YsNoteField::Summary);
    if (doc.My < 0.001)
        return Refuse(saved, QStringLiteral("未录入有效的金额！"), YsNoteField::Amount);
    // Note counts belong to kind 3 only; for other kinds, or when counting is off, an earlier
    // value is cleared.
    doc.DSH = kind == 3 && edit.countNotes ? FormatNoteCounts(edit.noteCounts) : QString();
    if (kind == 4) {
        if (!CheckTypedValue(edit.bills[0], kForbidden, 200))
            return Refuse(saved, QStringLiteral("进账票据种类中有禁用字符“|[]'”！"), YsNoteField::Bills);
        doc.PSD = lf + edit.bills[0] + lf + edit.bills[1] + lf + edit.bills[2];
    }
    if (GetWayCount(kind) > 0 && doc.Fs < 0)
        return Refuse(saved, QStringLiteral("未选择单据类别！"), YsNoteField::Way);
    // Kinds without ways use 0 throughout, as Fs is part of the document key and of the journal
    // line numbers. The captions below depend on it too, so it must be settled first.
    if (GetWayCount(kind) == 0)
        doc.Fs = 0;
    const QString accountCaption = GetAccountLabel(kind, doc.Fs);
    const QString partyCaption = GetPartyLabel(kind, doc.Fs);
    doc.MNO[0] = CutAtBlank(edit.accountText.trimmed());
    if (doc.MNO[0].isEmpty())
        return Refuse(saved, QStringLiteral("未录入%1！").arg(accountCaption), YsNoteField::Account);
    // Bit 1 allows a party account and bit 2 a party name, and a value of 3 allows both. The part
    // that is not allowed is cleared, so nothing left from another kind gets stored; at least one
    // of the two must remain filled.
    const int party = GetPartyFields(kind);
    doc.MNO[1] = party & 1 ? CutAtBlank(edit.partyText.trimmed()) : QString();
    if (party & 2) {
        QString name = doc.MNA1;
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
        doc.MNA1 = name;
        if (!CheckTypedValue(name, kForbidden, 100))
            return Refuse(saved, partyCaption + QStringLiteral("中有禁用字符“|[]'”！"), YsNoteField::Party);
    } else {
        doc.MNA1.clear();
    }
    if (doc.MNO[1].isEmpty() && doc.MNA1.isEmpty())
        return Refuse(saved, QStringLiteral("未录入%1！").arg(partyCaption), YsNoteField::Party);
    if (doc.MNO[0] == doc.MNO[1])
        return Refuse(saved, partyCaption + QStringLiteral("、%1不能是同一个账户！").arg(accountCaption), YsNoteField::Party);
    const YsNoteField extraFields[3] = {YsNoteField::Extra1, YsNoteField::Extra2, YsNoteField::Extra3};
    for (int i = 0; i < 3; ++i)
        if (!CheckTypedValue(edit.extra[i], kForbidden, 253))
            return Refuse(saved, QStringLiteral("附加信息中含有禁用字符“|[]'”！"), extraFields[i]);
    // Two line feeds join the three texts, so the limit of 255 leaves 253 characters for the texts
    // themselves, the figure given in the message.
    doc.NT = edit.extra[0] + lf + edit.extra[1] + lf + edit.extra[2];
    if (doc.NT.size() > 255)
        return Refuse(saved, QStringLiteral("所有附加信息的字符数不能超过253！"), YsNoteField::Extra1);
    doc.OPNO[0] = KxContext().GetOperatorCode();
    {
        QString periodMessage;
        // The new period goes straight into doc.TT, while the original is passed separately from
        // stored, which is not altered here.
        const int refused = CheckSavePeriod(db, doc.T, edit.change ? &stored.TT : nullptr, doc.TT, periodMessage);
        if (refused != 0)
            return Refuse(saved, periodMessage, refused == 1 ? YsNoteField::Year : YsNoteField::Month);
    }

    // ----- Under the lock: what depends on the stored data, and the writing ----------------
    if (!db->LockExclusiveWrite(QStringLiteral("YsMoney"), QStringLiteral("操作") + kindName))
        return false;
    // Created only after the lock was obtained, so it releases without a test. Being declared
    // before the transaction, it is destroyed after it.
    struct Unlock
    {
        CKxDatabase* db;
        ~Unlock() { (void)db->UnlockExclusiveWrite(); }
    } unlock{db};

    CBk account;
    if (!LoadFund(db, unit, doc.MNO[0], account))
        return Refuse(saved, accountCaption + QStringLiteral("不存在！"), YsNoteField::Account);
    // Category 5 is a cash account and 2 an account for own use. Kind 4 refuses cash, kind 2
    // demands it, and the remaining kinds demand an own-use account.
    if (kind == 4 && account.Category() == 5)
        return Refuse(saved, accountCaption + QStringLiteral("不能是现金账户！"), YsNoteField::Account);
    if (kind == 2 && account.Category() != 5)
        return Refuse(saved, accountCaption + QStringLiteral("不是现金账户！"), YsNoteField::Account);
    if (kind != 2 && kind != 4 && account.Category() != 2)
        return Refuse(saved, accountCaption + QStringLiteral("不是自用账户！"), YsNoteField::Account);
    CBk partyAccount;
    const bool hasParty = !doc.MNO[1].isEmpty();
    if (hasParty) {
        if (!LoadFund(db, unit, doc.MNO[1], partyAccount))
            return Refuse(saved, partyCaption + QStringLiteral("不存在！"), YsNoteField::Party);
        // Kind 1 with way 0, and kind 3, move money to or from cash, so the other side must be a
        // cash account; in the other cases it must not be one. A party given by name only has no
        // category to test.
        const bool cashWanted = (kind == 1 && doc.Fs == 0) || kind == 3;
        if (cashWanted && partyAccount.Category() != 5)
            return Refuse(saved, partyCaption + QStringLiteral("不是现金账户！"), YsNoteField::Party);
        if (!cashWanted && partyAccount.Category() == 5)
            return Refuse(saved, partyCaption + QStringLiteral("不能是现金账户！"), YsNoteField::Party);
    }
    QList<CYsMoneyRecord> items;
    if (kind == 6) {
        doc.typ = 1;
        // The unit code comes from the paying account, not from the form, and goes to the position
        // reserved for the unit group.
        doc.K[4] = partyAccount.TextValue(CBk::kOwnerUnit).trimmed();
        CCwPrj chart(1);
        if (!CollectPaymentItems(db, unit, edit, items, saved))
            return false;
        // When the paying-in account is kept by unit, the first character of K[4] must equal the
        // account's unit group: with group 2, 2015 passes, while an empty code or 3015 is refused.
        if (!doc.KNO.isEmpty() && chart.LoadByKey(db, 1, doc.KNO, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0
            && chart.GetAuxGroup(4) >= 0 && (doc.K[4].isEmpty() || doc.K[4].left(1).toInt() != chart.GetAuxGroup(4)))
            return Refuse(saved, QStringLiteral("缴款会计科目按单位辅助核算，但缴款单位账户未指定单位！"), YsNoteField::Party);
    }
    const QString everyUnit;
    // The original is read again under the lock, because edit.stored may be out of date: another
    // operator could have deleted or reviewed the document while the form was open.
    if (edit.change) {
        CYsMoneyRecord again;
        const int n = again.LoadSlipSummary(&everyUnit, stored.LB, stored.Fs, stored.TT.left(4), stored.DH, db);
        if (n < 0)
            return Refuse(saved, db->LastError(), YsNoteField::Number);
        if (n == 0)
            return Refuse(saved, QStringLiteral("原单据已不存在！"), YsNoteField::Number);
        if (again.OPNO[0] != doc.OPNO[0])
            return Refuse(saved, QStringLiteral("原单据不是你开出的！"), YsNoteField::Number);
        if (!again.OPNO[1].isEmpty())
            return Refuse(saved, QStringLiteral("原单据已经复核！"), YsNoteField::Number);
    }
    // Way, number and year form the key within a kind. A move from 202403 to 202405 leaves it
    // unchanged, and then the search for a used number must be skipped, as it would find the
    // document itself.
    const bool keyChanged = !edit.change || doc.Fs != stored.Fs || doc.DH != stored.DH
                            || doc.TT.left(4) != stored.TT.left(4);
    if (keyChanged) {
        CYsMoneyRecord used;
        const int n = used.LoadSlipSummary(&everyUnit, kind, doc.Fs, doc.TT.left(4), doc.DH, db);
        if (n != 0)
            return Refuse(saved, n < 0 ? db->LastError() : QStringLiteral("此单据号码已经被使用！"), YsNoteField::Number);
    }

    CKxTransaction tx(db);
    const auto fail = [&] { return Refuse(saved, db->LastError(), YsNoteField::None); };
    if (!tx.IsActive())
        return fail();
    // A change is done as delete and insert. The deposit slip of the old cheque goes as well; if
    // the new version still needs one, it is made afresh below.
    if (edit.change) {
        if (!DeleteDocument(db, unit, stored))
            return fail();
        CYsMoneyRecord deposit = stored;
        if (stored.LB == 1 && stored.Fs == 1 && !stored.MNO[1].isEmpty() && deposit.FindTransferDepositSlip(db, unit)
            && !DeleteDocument(db, unit, deposit))
            return fail();
    }
    // Each line repeats the header; the item lines of a payment-in form carry their own codes.
    QList<CYsMoneyRecord> lines;
    if (!items.isEmpty()) {
        for (const CYsMoneyRecord& item : std::as_const(items)) {
            CYsMoneyRecord line = doc;
            line.My = item.My;
            // Positions 0 to 3 come from the item, while K[4] keeps the payer's unit set in the
            // header.
            for (int k = 0; k < 4; ++k)
                line.K[k] = item.K[k];
            lines.append(line);
        }
    } else {
        lines.append(doc);
    }
    // Rows are numbered from 1. A document without item lines is a single row with the whole
    // amount.
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].InsertRow(unit, i + 1, db, 1))
            return fail();
    const QString ownSingle = account.TextValue(CBk::kSingleAccount).trimmed();
    const QString partySingle = hasParty ? partyAccount.TextValue(CBk::kSingleAccount).trimmed() : QString();
    // The journal is written only for a fund account that names a ledger account of its own. The
    // entry is filled from doc, so it carries the header's amount even when the document has
    // several item lines.
    if (!ownSingle.isEmpty()) {
        CVoucherBook journal(db, 2);
        // Kind 1, way 0 and a number ending in 37 give (10 + 0) * 1000 + 37 = 10037. The opposite
        // entry below uses ten times that, 100370, so the two lines of one document differ.
        const int rn = (10 * kind + doc.Fs) * 1000 + LastTwo(doc.DH);
        if (!doc.FillJournalEntry(unit, ownSingle, journal) || !journal.InsertLine(rn, 1, 1, false, 128))
            return fail();
        if (!partySingle.isEmpty() && ((kind == 1 && doc.Fs == 0) || kind == 3 || kind == 4)) {
            // The filled line is used again for the other side: just the account and the sign of F
            // change, so both entries agree in all else.
            journal.m_line.KNO = partySingle;
            journal.m_line.F = -journal.m_line.F;
            if (!journal.InsertLine(rn * 10, 1, 1, false, 128))
                return fail();
        }
    }
    // A cheque of this way to a known account also produces a deposit slip in the same
    // transaction, so neither is stored without the other.
    if (kind == 1 && doc.Fs == 1 && hasParty) {
        CYsMoneyRecord deposit = doc;
        if (!deposit.MakeTransferDepositSlip(db, unit) || !deposit.InsertRow(unit, 1, db, 1))
            return fail();
        saved.depositMade = true;
        saved.deposit = deposit;
        saved.ownTransfer = partyAccount.Category() == 2;
        // The slip gets a journal entry and a log record only if the receiving account is for own
        // use; otherwise it is stored and handed back through saved alone.
        if (saved.ownTransfer) {
            if (!partySingle.isEmpty()) {
                CVoucherBook journal(db, 2);
                // Follows the pattern of the opposite entry above with kind 4: way 1 and a number
                // ending in 37 give 400000 + 10000 + 370 = 410370.
                const int rn = 100000 * 4 + 10000 * deposit.Fs + 10 * LastTwo(deposit.DH);
                if (!deposit.FillJournalEntry(unit, partySingle, journal) || !journal.InsertLine(rn, 1, 1, false, 128))
                    return fail();
            }
            CKxLogTask(kCashierModule, 58, QStringLiteral("新开") + LogName(deposit));
        }
    }
    QString note = QStringLiteral("新开") + LogName(doc);
    // A change that moved the key logs the old and the new name, so the document can be followed
    // under both; otherwise one name is enough.
    if (edit.change)
        note = QStringLiteral("修改")
               + (keyChanged ? LogName(stored) + QStringLiteral("～") + LogName(doc) : LogName(doc));
    CKxLogTask(kCashierModule, 50 + 2 * kind, note);
    if (!tx.Commit())
        return fail();
    // Set only after the commit, so that after a failure edit.stored still describes what the
    // database holds.
    edit.stored = doc;
    return true;
}
