// The conversion of the oldest ledger layout: the chart SUBT (XM in the single-entry book)
// with its flag columns, the voucher lines P0 (PX), the auxiliary detail lines PM, the
// directory CERDIR, the auxiliary items PRG and the units CKDW. UpgradeOldTables completes the
// old tables before the current ones are made; ConvertOldLedger copies them into the current
// tables, writes every account code in the fixed-width form and drops the old tables. Each of
// the two is one transaction: a failing statement or a copy that does not account for every
// old row leaves the file as it was, and the next opening tries again.

#include "LedgerUpgrade.h"

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "FormDefinition.h"
#include "FormItem.h"
#include "FormulaVarList.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "LedgerSeams.h"
#include "SysCsParam.h"

namespace {
namespace oldlayout {

// Book 1 gives CWPRG10 and book 2 gives CWPRG20. UpgradeOldTables takes the presence of this table
// as the sign that the old tables need no more completing, and ConvertOldLedger needs it there as
// the target of the copy.
QString Chart(int book)
{
    return QStringLiteral("CWPRG%1").arg(book * 10);
}

// Any book number other than 1 is taken as the single-entry book, here and in OldLines.
QString OldChart(int book)
{
    return book == 1 ? QStringLiteral("SUBT") : QStringLiteral("XM");
}

QString OldLines(int book)
{
    return book == 1 ? QStringLiteral("P0") : QStringLiteral("PX");
}

} // namespace oldlayout
} // namespace

// Runs work inside a transaction on m_db and commits only when work returns true; on false the
// commit is not reached. The name is kept in m_step because CopyCounted puts it into its own
// message. Steps must not commit for themselves, or a later failure could no longer undo them.
bool CLedgerUpgrade::OldStep(const char16_t* name, const std::function<bool()>& work)
{
    m_step = QString::fromUtf16(name);
    CKxTransaction tx(m_db);
    bool ok = tx.IsActive() && work();
    if (ok)
        ok = tx.Commit();
    // A message already set by the step, such as the row counts of CopyCounted, is more exact than
    // the database's last error and is therefore kept.
    if (!ok && m_message.isEmpty())
        m_message = QStringLiteral("账务数据升级（") + m_step + QStringLiteral("）失败：\n") + m_db->LastError();
    return ok;
}

// Used where the two engines need different SQL: the file engine takes iif and Double, the server
// engine takes case when and Numeric(16,6). Both texts must have the same effect on the data.
bool CLedgerUpgrade::RunBoth(const QString& fileSql, const QString& serverSql)
{
    return m_db->ExecuteWithOptions(fileSql, serverSql, 128, true);
}

// Sets *ok to false when the catalogue cannot be read but does not set it back to true. A caller
// can thus start with ok = true, ask for several tables in a row and test ok once at the end. A
// false result alone may mean "absent" or "unreadable", so ok has to be looked at before the
// absence is relied on.
bool CLedgerUpgrade::Exists(const QString& table, bool* ok)
{
    bool read = true;
    const bool exists = m_db->TableExists(table, &read);
    if (!read)
        *ok = false;
    return read && exists;
}

// The fill is pasted into the statement as an SQL expression, so a text value must bring its own
// quotes, as in "'0'". With an empty fill the new column stays null in the existing rows until the
// caller updates it. A column that is already there is left untouched, values included, which lets
// the call be repeated.
bool CLedgerUpgrade::AddOldColumn(const QString& table, const QString& column, const QString& type, const QString& fill)
{
    if (HasColumn(table, column))
        return true;
    if (!Run(QStringLiteral("Alter Table ") + table + QStringLiteral(" Add ") + column + u' ' + type))
        return false;
    return fill.isEmpty() || Run(QStringLiteral("Update ") + table + QStringLiteral(" Set ") + column + u'=' + fill);
}

// Runs the insert and compares the growth of the target with the row count of the source plus
// extra. The count before matters because the target may hold rows already: CWBOOK1 takes the
// lines of P0 and then those of PM. With 120 rows present and 30 in PM, the count must end at 150.
// A mismatch sets m_message and returns false, which makes OldStep give up the whole transaction.
bool CLedgerUpgrade::CopyCounted(const QString& target, const QString& insert, const QString& source, int extra)
{
    bool ok = true;
    const QString count = QStringLiteral("Select Count(*) From ");
    const int before = m_db->QueryInt(count + target, QString(), QVariantList(), &ok);
    const int expected = ok ? m_db->QueryInt(count + source, QString(), QVariantList(), &ok) + extra : 0;
    if (!ok || !Run(insert))
        return false;
    const int after = m_db->QueryInt(count + target, QString(), QVariantList(), &ok);
    if (!ok)
        return false;
    if (after - before != expected) {
        m_message = QStringLiteral("账务数据升级（") + m_step + QStringLiteral("）失败：\n")
                    + QStringLiteral("%1复制到%2的行数（%3）与原有行数（%4）不符。")
                          .arg(source, target)
                          .arg(after - before)
                          .arg(expected);
        return false;
    }
    return true;
}

// Pads segment i of a dashed code to widths[i] and joins the segments without the dashes. With
// widths 4 and 2, the code 1001-1 becomes 1001 followed by the 1 padded to two places. Segments
// beyond the end of widths are dropped, so the widths must come from a chart at least as deep as
// the code.
QString CLedgerUpgrade::RecodeByLevels(const QList<int>& widths, const QString& code)
{
    const int n = CountDelimitedFields(code, u'-');
    QString result;
    for (int i = 0; i < n && i < widths.size(); ++i)
        result += PadNumberTextCopy(GetDelimitedField(code, i, u'-'), widths.at(i));
    return result;
}

// Reads the codes from the current chart, so it must run after the old chart was copied there and
// before ConvertOldLedger rewrites KNO; afterwards the dashes that separate the levels are gone.
// The codes 1001, 1001-1 and 1001-123 give the widths 4 and 3. If codes is not null it receives
// the list in KNO order, in which a parent stands before its children.
bool CLedgerUpgrade::OldLevelWidths(QList<int>* widths, QStringList* codes)
{
    widths->clear();
    QStringList lists[1];
    bool ok = true;
    // The trailing blanks are cut because they would otherwise count in the length of the last
    // segment and widen that level.
    m_db->QueryStringColumns(QStringLiteral("Select rtrim(KNO) From ") + oldlayout::Chart(m_nBook) + QStringLiteral(" Order By KNO"),
                             QString(), QVariantList(), lists, 1, &ok);
    if (!ok)
        return false;
    // For each segment position the longest segment found, at least 2.
    for (const QString& code : std::as_const(lists[0])) {
        const int n = CountDelimitedFields(code, u'-');
        for (int i = 0; i < n; ++i) {
            // Since i rises from 0 in steps of one, the list is at most one entry short here, and
            // a single append is enough to make the index below valid.
            if (i >= widths->size())
                widths->append(2);
            (*widths)[i] = qMax(widths->at(i), int(GetDelimitedField(code, i, u'-').size()));
        }
    }
    if (codes)
        *codes = lists[0];
    return true;
}

// Fills names so that the index is the group digit, 0 to 9, from the rows of SysCsTab with
// Cs=9011. Rows whose number is unreadable or outside that range are skipped, and a group without
// a row keeps its default. flags receives ten zeros.
bool CLedgerUpgrade::LoadOldGroupNames(QStringList& names, QList<int>& flags)
{
    names.clear();
    flags.clear();
    for (int i = 0; i < 10; ++i) {
        // Group 9 has a name even without a stored row, because MoveUnitsToAuxGroup makes the
        // units the items of that group. A stored row for 9 replaces the default.
        names.append(i == 9 ? QStringLiteral("单位") : QString());
        flags.append(0);
    }
    QStringList lists[2];
    bool ok = true;
    m_db->QueryStringColumns(QStringLiteral("Select CsN,rtrim(CsNa) From SysCsTab Where Cs=9011"), QString(), QVariantList(),
                             lists, 2, &ok);
    if (!ok)
        return false;
    for (int r = 0; r < lists[0].size(); ++r) {
        bool number = false;
        const int i = lists[0].at(r).trimmed().toInt(&number);
        if (number && i >= 0 && i < 10)
            names[i] = lists[1].at(r);
    }
    return true;
}

// ===== Before the current tables ====================================================================

bool CLedgerUpgrade::UpgradeOldTables()
{
    // Works out how old the tables are from the columns they lack and adds those, so that the
    // copies in ConvertOldLedger can name the same columns whatever the age of the file. Each
    // group of changes is guarded by a missing column or an existing table, so a file that already
    // has part of them gets only the rest.
    return OldStep(u"旧版账务表", [&] {
        bool ok = true;
        const QString s = oldlayout::OldChart(m_nBook);
        const QString v = oldlayout::OldLines(m_nBook);
        // With the current chart present the old tables are past this stage. The second test
        // returns false when the catalogue could not be read, so a failed read is not taken for a
        // missing table.
        if (Exists(oldlayout::Chart(m_nBook), &ok) || !ok)
            return ok;
        // Without voucher lines there is nothing to complete in them, but the old chart may still
        // carry its DW flag, so that part runs on its own.
        if (!Exists(v, &ok))
            return ok && MoveUnitsToAuxGroup();
        if (Exists(QStringLiteral("PzMakerKno"), &ok) && !Run(QStringLiteral("Drop Table PzMakerKno")))
            return false;
        // ConvertOldVouchers selects OPNO from the old lines, so the column has to exist by then.
        if (!ok || !AddLineOperator())
            return false;
        bool formsOfBook2 = false;
        // A missing LY marks the oldest lines, which get DZ, LY and bz together with the chart's
        // K0 to K4. Lines that have LY but no DZ are a later stage and need just DZ here, plus the
        // bz of the directories in book 1.
        if (!HasColumn(v, QStringLiteral("LY"))) {
            // The three columns are added without a fill and then set by one update, which passes
            // over the lines once instead of three times.
            if (!AddOldColumn(v, QStringLiteral("DZ"), QStringLiteral("Char(4)"), QString())
                || !AddOldColumn(v, QStringLiteral("LY"), QStringLiteral("Char(1)"), QString())
                || !AddOldColumn(v, QStringLiteral("bz"), QStringLiteral("CHAR(1)"), QString())
                || !Run(QStringLiteral("Update ") + v + QStringLiteral(" Set DZ='',LY='0',bz='0'")))
                return false;
            for (int i = 0; i < 5; ++i) {
                if (!AddOldColumn(s, QStringLiteral("K%1").arg(i), QStringLiteral("CHAR(1)"), QStringLiteral("''")))
                    return false;
            }
            formsOfBook2 = true;
        } else if (!HasColumn(v, QStringLiteral("DZ"))) {
            if (!AddOldColumn(v, QStringLiteral("DZ"), QStringLiteral("Char(4)"), QStringLiteral("''")))
                return false;
            formsOfBook2 = true;
            if (m_nBook == 1 && Exists(QStringLiteral("CERDIR"), &ok)
                && (!AddOldColumn(QStringLiteral("Cerdir"), QStringLiteral("bz"), QStringLiteral("Char(1)"), QStringLiteral("'0'"))
                    || (Exists(QStringLiteral("AUTDIR"), &ok)
                        && !AddOldColumn(QStringLiteral("AUTDIR"), QStringLiteral("bz"), QStringLiteral("Char(1)"),
                                         QStringLiteral("'0'")))))
                return false;
        }
        // The old single-entry forms were laid out for the old lines.
        if (formsOfBook2 && (!DeleteForms(120) || !DeleteForms(121) || !DeleteForms(122)))
            return false;
        // The table checks in the conditions above answer "absent" when a read fails; this stops
        // the step before such an answer is built upon.
        if (!ok)
            return false;
        if (m_nBook == 1) {
            // A missing NU in PM marks detail lines without quantities. The quantity, the items'
            // UN and the units' Path are added as one stage, so this one column decides for all of
            // them.
            if (Exists(QStringLiteral("PRG"), &ok) && Exists(QStringLiteral("PM"), &ok) && !HasColumn(QStringLiteral("PM"), QStringLiteral("NU"))) {
                if (!RunBoth(QStringLiteral("Alter Table PM Add NU Double"), QStringLiteral("Alter Table PM Add NU Numeric(16,6)"))
                    || !Run(QStringLiteral("Update PM Set NU=0"))
                    || !AddOldColumn(QStringLiteral("PRG"), QStringLiteral("UN"), QStringLiteral("Char(10)"), QStringLiteral("''")))
                    return false;
                if (Exists(QStringLiteral("CKDW"), &ok)
                    && !AddOldColumn(QStringLiteral("CkDw"), QStringLiteral("Path"), QStringLiteral("Char(255)"), QStringLiteral("''")))
                    return false;
            }
            // The table is dropped and not converted, and the forms stored under the flags 102 and
            // 260 go with it. The user is told before that happens.
            if (Exists(QStringLiteral("Flxz"), &ok)) {
                KxInfo(QStringLiteral("该年度数据需要升级：完善现金流量表！"));
                if (!Run(QStringLiteral("Drop Table Flxz")) || !DeleteForms(102) || !DeleteForms(260))
                    return false;
            }
            // A factor F of 2 or -2 carried a second meaning, which moves into USINGSUB: F=-2
            // becomes F=-1 with '11111', while F=1 stays as it is with '00000'. The missing column
            // is the guard that keeps the halving from being applied twice.
            if (Exists(QStringLiteral("AUTCER"), &ok) && !HasColumn(QStringLiteral("AUTCER"), QStringLiteral("USINGSUB"))) {
                if (!AddOldColumn(QStringLiteral("AUTCER"), QStringLiteral("USINGSUB"), QStringLiteral("CHAR(5)"), QStringLiteral("'00000'"))
                    || !Run(QStringLiteral("Update AUTCER Set F=F/2,USINGSUB='11111' Where abs(F)=2")))
                    return false;
            }
            if (!ok)
                return false;
        }
        // Comes last because its insert into PRG names the column UN, which the quantity stage
        // above may have just added.
        return MoveUnitsToAuxGroup();
    });
}

// The presence of OPNO ends the method at once, so operators already stored in the lines are not
// overwritten. The new column is first filled with one fallback operator, and in book 1 the
// vouchers' own makers from CERDIR then replace it.
bool CLedgerUpgrade::AddLineOperator()
{
    const QString v = oldlayout::OldLines(m_nBook);
    bool ok = true;
    if (!Exists(v, &ok) || HasColumn(v, QStringLiteral("OPNO")))
        return ok;
    if (!Run(QStringLiteral("Alter Table ") + v + QStringLiteral(" Add OPNO Char(3)")))
        return false;
    // The lines take the first operator other than the administrator; without one they keep
    // an empty operator (never the column's null).
    QString code;
    if (Exists(QStringLiteral("OPR"), &ok)) {
        int count = 0;
        code = m_db->QueryStringAndCount(QStringLiteral("Min(OPNO) From OPR Where OPNO<>'101'"), QString(), QVariantList(), &count,
                                         255, &ok)
                   .trimmed();
    }
    if (!ok
        || !m_db->Execute(QStringLiteral("Update ") + v + QStringLiteral(" Set OPNO=? Where OPNO Is Null Or OPNO=''"), QString(),
                          {code}, 128, true))
        return false;
    // Without a fallback operator the makers of the vouchers are not copied either, and the lines
    // stay with the value just set.
    if (code.isEmpty() || m_nBook != 1 || !Exists(QStringLiteral("CERDIR"), &ok))
        return ok;
    // Every line carries the maker of its voucher.
    QStringList rows[3];
    m_db->QueryStringColumns(QStringLiteral("Select rtrim(TT),rtrim(CER),rtrim(OPP) From CERDIR"), QString(), QVariantList(), rows,
                             3, &ok);
    // TT and CER together pick the lines of one voucher, and OPP is written as their operator.
    // Lines that match no directory row keep the fallback from above.
    for (int i = 0; ok && i < rows[0].size(); ++i)
        ok = m_db->Execute(QStringLiteral("Update P0 Set OPNO=? Where TT=? And CER=?"), QString(),
                           {rows[2].at(i), rows[0].at(i), rows[1].at(i)}, 128, true);
    return ok;
}

// Replaces the separate unit dimension by auxiliary group 9. An account with DW='1' gets K4='9', a
// unit 0012 becomes the item 90012, and a detail line's DW moves into KNO4 with the same prefix.
// The chart's DW column is the sign that this is still to do, and it is dropped once K4 holds its
// content.
bool CLedgerUpgrade::MoveUnitsToAuxGroup()
{
    const QString s = oldlayout::OldChart(m_nBook);
    bool ok = true;
    if (!Exists(s, &ok) || !HasColumn(s, QStringLiteral("DW")))
        return ok;
    // Group 9 can be in use only where both the items and the detail lines exist, so the
    // regrouping below is skipped if either is missing.
    const bool items = m_nBook == 1 && Exists(QStringLiteral("PRG"), &ok) && Exists(QStringLiteral("PM"), &ok);
    if (!ok)
        return false;
    // Looks at KNO0 and KNO1, the two group columns the regrouping rewrites; KNO2 to KNO4 are
    // added to PM further down. The first character of an item code is its group. A failed count
    // shows in ok, not in the number.
    const auto usedBy = [&](int g) {
        const QString d = QString::number(g);
        return m_db->QueryInt(QStringLiteral("Select Count(*) From PM Where Left(KNO0,1)='") + d + QStringLiteral("' Or Left(KNO1,1)='")
                                  + d + u'\'',
                              QString(), QVariantList(), &ok);
    };
    if (items && usedBy(9) > 0) {
        // Group 9 is the units' from now on: the old detail lines' group 9 moves to the highest
        // group that no detail line uses.
        int g = 8;
        // Searches downwards from 8 and stops at 1; group 0 is not tried. If detail lines use 8
        // and 7 but not 6, g ends at 6. If none is free, g ends at 0 and the upgrade is refused
        // with a message.
        while (ok && g >= 1 && usedBy(g) != 0)
            --g;
        if (!ok)
            return false;
        if (g < 1) {
            m_message = QStringLiteral("科目组已用完，无法升级数据！");
            return false;
        }
        const QString gs = QString::number(g);
        CSysCsParam rows(m_db);
        // Items and the name left over under the free group are deleted first, as they would
        // otherwise mix with the ones renamed from group 9. With g=6 the item 90012 then becomes
        // 60012: the first character is exchanged and the rest is kept by Mid.
        if (!Run(QStringLiteral("Delete From PRG Where Left(KNO,1)='") + gs + u'\'') || !rows.Delete(9011, g)
            || !Run(QStringLiteral("Update PRG Set KNO='") + gs + QStringLiteral("'+Mid(KNO,2,15) Where Left(KNO,1)='9'"))
            || !Run(QStringLiteral("Update SysCsTab Set CsN=") + gs + QStringLiteral(" Where Cs=9011 And CsN=9")))
            return false;
        // The chart's group digits and the detail lines' item codes must change together with PRG,
        // or accounts and lines would go on pointing to group 9, which is about to hold the units.
        for (int i = 0; i < 2; ++i) {
            const QString k = QString::number(i);
            if (!Run(QStringLiteral("Update SUBT Set K") + k + QStringLiteral("='") + gs + QStringLiteral("' Where K") + k
                     + QStringLiteral("='9'"))
                || !Run(QStringLiteral("Update PM Set KNO") + k + QStringLiteral("='") + gs + QStringLiteral("'+Mid(KNO") + k
                        + QStringLiteral(",2,15) Where Left(KNO") + k + QStringLiteral(",1)='9'")))
                return false;
        }
        // The rows with Cs=9150 are numbered six to a group, group g having 6*g to 6*g+5. Group 9
        // therefore sits at 54 to 59, and with g=6 these rows move to 36 to 41. Each target number
        // is cleared before it is taken.
        for (int j = 0; j < 6; ++j) {
            if (!rows.Delete(9150, 6 * g + j)
                || !Run(QStringLiteral("Update SysCsTab Set CsN=%1 Where Cs=9150 And CsN=%2").arg(6 * g + j).arg(54 + j)))
                return false;
        }
    }
    // No fill is given, since the update that follows sets the three columns in every row.
    for (int i = 2; i < 5; ++i) {
        if (!AddOldColumn(s, QStringLiteral("K%1").arg(i), QStringLiteral("CHAR(1)"), QString()))
            return false;
    }
    // The order is fixed: K4 is derived from DW, then the indexes on DW go, because an indexed
    // column cannot be dropped, and then the column itself goes.
    if (!RunBoth(QStringLiteral("Update ") + s + QStringLiteral(" Set K2='',K3='',K4=iif(DW='1','9','')"),
                 QStringLiteral("Update ") + s + QStringLiteral(" Set K2='',K3='',K4=(case when DW='1' then '9' else '' end)"))
        || !m_db->DropColumnIndexes(s, QStringLiteral("DW")) || !Run(QStringLiteral("Alter Table ") + s + QStringLiteral(" Drop Column DW")))
        return false;
    if (m_nBook != 1 || !Exists(QStringLiteral("PRG"), &ok))
        return ok;
    // The units become the items of group 9.
    if (!AddOldColumn(QStringLiteral("PRG"), QStringLiteral("Path"), QStringLiteral("CHAR(255)"), QStringLiteral("''")))
        return false;
    if (Exists(QStringLiteral("CKDW"), &ok)) {
        // The units may lack the Path column; an empty text is selected in its place so that the
        // insert still has four values.
        const QString path = HasColumn(QStringLiteral("CKDW"), QStringLiteral("Path")) ? QStringLiteral("Path") : QStringLiteral("''");
        if (!Run(QStringLiteral("Insert Into PRG(KNO,NA,UN,Path) Select '9'+KNO,NA,'',") + path + QStringLiteral(" From CKDW"))
            || !Run(QStringLiteral("Drop Table CKDW")))
            return false;
    }
    if (!ok)
        return false;
    // The same move for the detail lines. A line without a unit gets an empty KNO4 and not a bare
    // '9', which would name the group without an item. The line's DW is read before its indexes
    // and the column are dropped.
    if (Exists(QStringLiteral("PM"), &ok) && HasColumn(QStringLiteral("PM"), QStringLiteral("DW"))) {
        for (int i = 2; i < 5; ++i) {
            if (!AddOldColumn(QStringLiteral("PM"), QStringLiteral("KNO%1").arg(i), QStringLiteral("CHAR(16)"), QString()))
                return false;
        }
        if (!RunBoth(QStringLiteral("Update PM Set KNO2='',KNO3='',KNO4=iif(DW='','','9'+DW)"),
                     QStringLiteral("Update PM Set KNO2='',KNO3='',KNO4=(case when DW='' then '' else '9'+DW end)"))
            || !m_db->DropColumnIndexes(QStringLiteral("PM"), QStringLiteral("DW")))
            return false;
        // The indexes are numbered one above their columns: PM3 on KNO2, PM4 on KNO3 and PM5 on
        // KNO4.
        for (int i = 2; i < 5; ++i) {
            if (!Run(QStringLiteral("CREATE INDEX PM%1 ON PM(KNO%2)").arg(i + 1).arg(i)))
                return false;
        }
        if (!Run(QStringLiteral("Alter Table PM Drop Column DW")))
            return false;
    }
    if (!ok)
        return false;
    // Clears the six numbers of group 9, 54 to 59, before the units' own row is put at 54; rows
    // left there would belong to the group's earlier use.
    CSysCsParam rows(m_db);
    for (int n = 54; n < 60; ++n) {
        if (!rows.Delete(9150, n))
            return false;
    }
    // The units' setting was kept at number 101. If it is there it is renumbered to 54; if not, a
    // row with the value 3 is inserted, so that group 9 ends up with a row at 54 in both cases. A
    // negative result is a failed read.
    CSysCsParam moved(m_db);
    const int old = moved.LoadList(9150, 101);
    if (old < 0)
        return false;
    if (old > 0)
        return Run(QStringLiteral("Update SysCsTab Set CsN=54 Where Cs=9150 And CsN=101"));
    CSysCsParam units(m_db);
    units.Set(9150, 54, QString(), QStringLiteral("3"));
    return units.Insert();
}

// ===== After the current tables =====================================================================

bool CLedgerUpgrade::ConvertOldLedger()
{
    // The order of the stages matters. The chart is copied first with its old codes; the vouchers,
    // the summary accounts and the formulas are converted while those codes can still be matched;
    // only then are the codes rewritten and the old tables dropped. The old chart's absence means
    // there is nothing left to convert.
    return OldStep(u"旧版账务转换", [&] {
        bool ok = true;
        const QString c = oldlayout::Chart(m_nBook);
        const QString s = oldlayout::OldChart(m_nBook);
        const QString v = oldlayout::OldLines(m_nBook);
        if (!Exists(c, &ok) || !Exists(s, &ok))
            return ok;

        // Currencies: the old code WNO becomes KNO, and HO keeps its account.
        if (HasTable(QStringLiteral("WBT")) && HasColumn(QStringLiteral("WBT"), QStringLiteral("WNO"))) {
            // KNO holds the account for a while, so that HO can be dropped and made again with 30
            // characters. One update then gives HO its account back and puts the currency code
            // into KNO. A row with WNO=USD and HO=1002-1 ends as KNO=USD and HO=1002-1. WNO goes
            // last, and its absence keeps the swap from running again.
            const char* steps[] = {"Alter Table WBT Add KNO Char(30)", "Update WBT Set KNO=HO", "Alter Table WBT Drop Column HO",
                                   "Alter Table WBT Add HO Char(30)", "Update WBT Set HO=KNO,KNO=WNO",
                                   "Alter Table WBT Drop Column WNO"};
            for (const char* sql : steps) {
                if (!Run(QString::fromLatin1(sql)))
                    return false;
            }
            if (!AddOldColumn(QStringLiteral("WBT"), QStringLiteral("NU"), QStringLiteral("CHAR(10)"), QStringLiteral("'元'")))
                return false;
        }

        // The chart: the property digit followed by zeros, debit, the unit or currency of FZ.
        if (!CopyCounted(c,
                         QStringLiteral("Insert Into ") + c + QStringLiteral("(HDO,KNO,NA,FNO,LB,F,NU,WB,HNO,CK,ADR,NT) Select '',KNO,NA,'',")
                             + QStringLiteral("(case when OP='0' Or OP='a' then '0' else OP end)+'0000000000000000000',1,")
                             + QStringLiteral("case when FZ='1' then FZN else '' end,case when FZ='2' then FZN else '' end,'','','',''")
                             + QStringLiteral(" From ") + s,
                         s))
            return false;
        // CK holds the five auxiliary flags with a blank for each empty one. Written bound: a
        // server engine's fixed-width texts would lose the blanks in an expression.
        {
            QStringList flags[6];
            m_db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),K0,K1,K2,K3,K4 From ") + s, QString(), QVariantList(), flags, 6, &ok);
            for (int r = 0; ok && r < flags[0].size(); ++r) {
                QString ck;
                // Position i-1 of the text belongs to K(i-1), so blanks must hold the places:
                // K0='1' and K4='9' give a 1, three blanks and a 9. Accounts with five empty flags
                // are not updated, and ConvertOldVouchers later finds the accounts with groups by
                // their non-blank CK.
                for (int i = 1; i < 6; ++i)
                    ck += flags[i].at(r).isEmpty() ? QStringLiteral(" ") : flags[i].at(r).left(1);
                if (!ck.trimmed().isEmpty())
                    ok = m_db->Execute(QStringLiteral("Update ") + c + QStringLiteral(" Set CK=? Where KNO=?"), QString(), {ck, flags[0].at(r)},
                                       128, true);
            }
            if (!ok)
                return false;
        }
        // LB was filled with the property digit and 19 zeros. An account with a quantity unit gets
        // a 1 at position 7, and one with a currency gets a 1 at position 8, while the length
        // stays at 20. A property digit 1 with a unit gives 10000010000000000000.
        if (!Run(QStringLiteral("Update ") + c + QStringLiteral(" Set LB=Left(LB,6)+'1'+Mid(LB,8,20) Where NU<>''"))
            || !Run(QStringLiteral("Update ") + c + QStringLiteral(" Set LB=Left(LB,7)+'1'+Mid(LB,9,20) Where WB<>''")))
            return false;

        // Taken while the chart still has its dashed codes. The same widths serve the summary
        // accounts and the final rewriting, so both produce the same form for the same code.
        QList<int> widths;
        QStringList codes;
        if (!OldLevelWidths(&widths, &codes))
            return false;

        if (m_nBook == 1 && Exists(QStringLiteral("P0"), &ok)) {
            if (Exists(QStringLiteral("PRG"), &ok)
                && !CopyCounted(QStringLiteral("CWPRG11"),
                                QStringLiteral("Insert Into CWPRG11(HDO,KNO,NA,FNO,LB,F,NU,WB,HNO,CK,ADR) "
                                               "Select '',KNO,NA,'','00000000000000000000',1,UN,'','','',PATH From PRG"),
                                QStringLiteral("PRG")))
                return false;
            QStringList names;
            QList<int> groupFlags;
            if (!ok || !LoadOldGroupNames(names, groupFlags))
                return false;
            // Writes ten records coded 0 to 9, one for each group, even if it has no name. An
            // item's code starts with its group's digit, so 90012 belongs under the record 9.
            for (int i = 0; i < 10; ++i) {
                CCwPrj group(-1);
                group.CodeValue() = QString::number(i);
                group.NameValue() = names.at(i);
                if (!group.InsertRecord(m_db, -1))
                    return false;
            }
            // The accounts of the summary book, kept in the old code form.
            QStringList summary[2];
            m_db->QueryStringColumns(QStringLiteral("Select rtrim(CsNa),rtrim(CsVal) From SysCsTab Where Cs=9138"), QString(),
                                     QVariantList(), summary, 2, &ok);
            // The first value is an account of this chart and the second its account in the
            // summary book, which goes into HNO in the new form. The account is looked up by its
            // old code, so this has to precede the rewriting of KNO. Incomplete pairs are skipped.
            for (int i = 0; ok && i < summary[0].size(); ++i) {
                if (summary[0].at(i).isEmpty() || summary[1].at(i).isEmpty())
                    continue;
                ok = m_db->Execute(QStringLiteral("Update CWPRG10 Set HNO=? Where KNO=?"), QString(),
                                   {RecodeByLevels(widths, summary[1].at(i)), summary[0].at(i)}, 128, true);
            }
            if (!ok)
                return false;
            // The transfer templates' later columns.
            if (HasTable(QStringLiteral("AUTDIR"))
                && (!AddOldColumn(QStringLiteral("AUTDIR"), QStringLiteral("LB"), QStringLiteral("Char(1)"), QStringLiteral("'2'"))
                    || !AddOldColumn(QStringLiteral("AUTDIR"), QStringLiteral("usetime"), QStringLiteral("Char(1)"), QStringLiteral("'2'"))
                    || !AddOldColumn(QStringLiteral("AutDir"), QStringLiteral("PH"), QStringLiteral("Char(1)"), QStringLiteral("'0'"))
                    || !AddOldColumn(QStringLiteral("AUTDIR"), QStringLiteral("cls"), QStringLiteral("Char(6)"), QStringLiteral("''"))))
                return false;
            // FMLWB must exist before ConvertOldCodesInFormulas, which reads and writes it along
            // with the other two formula columns. USINGSUB served the old layout and is removed
            // here.
            if (HasTable(QStringLiteral("AUTCER"))) {
                if (!AddOldColumn(QStringLiteral("AUTCER"), QStringLiteral("FMLWB"), QStringLiteral("CHAR(250)"), QStringLiteral("''"))
                    || (HasColumn(QStringLiteral("AUTCER"), QStringLiteral("USINGSUB"))
                        && !Run(QStringLiteral("Alter Table AUTCER Drop Column USINGSUB")))
                    || !AddOldColumn(QStringLiteral("AUTCER"), QStringLiteral("MNO"), QStringLiteral("Char(200)"), QStringLiteral("''")))
                    return false;
            }
            // Runs after the chart and the items are filled. If no context can be made, the step
            // is left out and the conversion goes on.
            std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(m_db, 1);
            if (context && !context->InitCarryOverFlags())
                return false;
        }
        // Both calls depend on the old codes: the first matches voucher lines with the chart by
        // KNO, and the second derives the level widths from the dashes.
        if (!ok || !ConvertOldVouchers() || !ConvertOldCodesInFormulas())
            return false;

        // Every account in the fixed-width form, here and wherever a table refers to it.
        for (const QString& old : std::as_const(codes)) {
            const QString code = RecodeByLevels(widths, old);
            // A code such as 1001 that already fills its level comes out unchanged and needs no
            // update.
            if (code == old)
                continue;
            if (!m_db->Execute(QStringLiteral("Update ") + c + QStringLiteral(" Set KNO=? Where KNO=?"), QString(), {code, old}, 128, true))
                return false;
            if (HasTable(QStringLiteral("AST"))) {
                for (const char* column : {"KNO", "MO", "ZO"}) {
                    const QString name = QString::fromLatin1(column);
                    if (HasColumn(QStringLiteral("AST"), name)
                        && !m_db->Execute(QStringLiteral("Update AST Set ") + name + QStringLiteral("=? Where ") + name + QStringLiteral("=?"),
                                          QString(), {code, old}, 128, true))
                        return false;
                }
            }
            // The two records carry nothing but the new and the old code, the pair from which
            // PropagateCodeChange changes the tables that refer to the account.
            CCwPrj now(m_nBook);
            now.CodeValue() = code;
            CCwPrj before(m_nBook);
            before.CodeValue() = old;
            if (!now.PropagateCodeChange(m_db, m_nBook, before, QStringLiteral("NOT YsBank;YsMoney"), false))
                return false;
        }
        // The chart was copied with an empty FNO, and parents can be told only from final codes,
        // so this waits until the loop is done. The auxiliary items, book -1, are rebuilt with
        // book 1, or with the other book when FindModuleDataType finds nothing for 1.
        if (!CCwPrj::RebuildParentCodes(m_db, m_nBook)
            || ((m_nBook == 1 || !FindModuleDataType(1, false)) && !CCwPrj::RebuildParentCodes(m_db, -1)))
            return false;

        // Book 1 loses the forms with the flags 100 to 119, the other book those with 120 to 139.
        const int first = m_nBook == 1 ? 100 : 120;
        for (int flag = first; flag < first + 20; ++flag) {
            if (!DeleteForms(flag))
                return false;
        }
        if (!DeleteForms(990))
            return false;

        // Every old row is in the current tables: the old tables go.
        if (!Run(QStringLiteral("Drop Table ") + s))
            return false;
        if (Exists(v, &ok)) {
            if (!Run(QStringLiteral("Drop Table ") + v))
                return false;
            if (m_nBook == 1) {
                for (const char* table : {"PRG", "CERDIR", "PM"}) {
                    if (Exists(QString::fromLatin1(table), &ok) && !Run(QStringLiteral("Drop Table ") + QString::fromLatin1(table)))
                        return false;
                }
                // The names under 9011 have been written into the group records by now. The move
                // of the forms from 261 to 110 must stay behind the deletion loop above, because
                // 110 lies in the range 100 to 119 and the moved forms would be deleted with the
                // rest.
                if (!Run(QStringLiteral("Delete From SysCsTab Where Cs=9150 Or Cs=9011"))
                    || (HasTable(QStringLiteral("KxFormList")) && !MoveFormDefinitions(261, 110, m_db)))
                    return false;
            }
        }
        return ok && ClassifyAccountsByName(1);
    });
}

// Needs the current chart filled, including WB and CK, and still in the old codes, since the lines
// are matched with it by KNO. In book 1 the main lines are copied first, then the detail lines are
// added to the same table, then the directory follows.
bool CLedgerUpgrade::ConvertOldVouchers()
{
    const QString v = oldlayout::OldLines(m_nBook);
    bool ok = true;
    if (!Exists(v, &ok))
        return ok;
    // This is the column list of the target. The select lists for the lines and the detail lines
    // are made from it by text replacement, so that the two sides keep the same order; a column
    // added here must also exist in the old tables or get a replacement.
    const QString k = QStringLiteral("T,TT,CER,DZ,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,RN,F,MY,NU,WB");
    // TT gets the accounting year in front: 03 becomes 200503 in the year 2005.
    const QString year = QStringLiteral(",'%1'+TT,").arg(CAccountingPeriods::GetCurrentAccountingYear());
    QString list = k;
    list.replace(QStringLiteral(",TT,"), year)
        .replace(QStringLiteral("K0,K1,K2,K3,K4"), QStringLiteral("'','','','',''"))
        .replace(QStringLiteral(",WB"), QStringLiteral(",0"))
        .replace(QStringLiteral(",jc,"), QStringLiteral(",0,"));
    // Source and target sides differ on purpose: the old DZ goes into CER and the old CER into DZ,
    // which is the column the updates below evaluate.
    if (m_nBook == 2)
        list.replace(QStringLiteral(",CER,DZ,"), QStringLiteral(",DZ,CER,"));
    const QString lines = QStringLiteral("CWBOOK%1").arg(m_nBook);
    if (!CopyCounted(lines, QStringLiteral("Insert Into ") + lines + QStringLiteral("(HDO,") + k + QStringLiteral(") Select '',") + list
                                + QStringLiteral(" From ") + v,
                     v))
        return false;
    // ye is set before DZ changes, because it depends on whether DZ was empty. The kinds are then
    // raised from the top down, 2 to 3, 1 to 2 and 0 to 1; in the other order a row of kind 0
    // would be raised again by each later update. Year-begin rows also get DZ='3' and differ from
    // kind 3 by ye.
    if (m_nBook == 2) {
        // The old second column tells year-begin rows (empty) from the others, whose kinds
        // move up by one.
        return Run(QStringLiteral("Update CWBOOK2 Set ye='1' Where DZ<>''"))
               && Run(QStringLiteral("Update CWBOOK2 Set ye='0',DZ='3' Where DZ='' Or DZ Is Null"))
               && Run(QStringLiteral("Update CWBOOK2 Set DZ='3' Where DZ='2'")) && Run(QStringLiteral("Update CWBOOK2 Set DZ='2' Where DZ='1'"))
               && Run(QStringLiteral("Update CWBOOK2 Set DZ='1' Where DZ='0'"));
    }
    // The old quantity of a foreign-currency account held its foreign amount; the amounts of
    // accounts with auxiliary groups come from the detail lines.
    if (!Run(QStringLiteral("Update CWBOOK1 Set WB=NU,NU=0 Where KNO In (Select KNO From CWPRG10 Where WB<>'')"))
        || !Run(QStringLiteral("Update CWBOOK1 Set MY=0,NU=0,WB=0 Where KNO In (Select KNO From CWPRG10 Where rtrim(CK)<>'')")))
        return false;
    // The detail lines come after the two updates above, which select by account and would clear
    // the amounts of these rows too. The zeros in the main lines keep the same amounts from being
    // counted twice.
    if (Exists(QStringLiteral("PM"), &ok)) {
        QString detail = k;
        // The item codes KNO0 to KNO4 become K0 to K4 of the line. DZ is given as an empty text
        // and is set for the whole table at the end.
        detail.replace(QStringLiteral(",TT,"), year)
            .replace(QStringLiteral("K0,K1,K2,K3,K4"), QStringLiteral("KNO0,KNO1,KNO2,KNO3,KNO4"))
            .replace(QStringLiteral(",WB"), QStringLiteral(",0"))
            .replace(QStringLiteral(",DZ,"), QStringLiteral(",'',"));
        if (!CopyCounted(lines, QStringLiteral("Insert Into CWBOOK1(HDO,") + k + QStringLiteral(") Select '',") + detail + QStringLiteral(" From PM"),
                         QStringLiteral("PM")))
            return false;
    }
    if (!ok)
        return false;
    if (Exists(QStringLiteral("CERDIR"), &ok)) {
        const QString columns = QStringLiteral("T,TT,CER,OPP,OPN,PN,LY,MK,bz");
        QString dir = columns;
        // The year is put in front as in the lines, so that a voucher and its lines still agree in
        // TT and CER.
        dir.replace(QStringLiteral(",TT,"), year);
        // A directory older than its state column holds ordinary vouchers.
        if (!HasColumn(QStringLiteral("CERDIR"), QStringLiteral("bz")))
            dir.replace(QStringLiteral(",bz"), QStringLiteral(",'0'"));
        // The directory keeps each number once per period and unit.
        if (!RefuseDuplicateNumbers(QStringLiteral("CERDIR"), QString(),
                                    QString::number(CAccountingPeriods::GetCurrentAccountingYear()))
            || !CopyCounted(QStringLiteral("CWDIR1"),
                         QStringLiteral("Insert Into CWDIR1(HDO,") + columns + QStringLiteral(") Select '',") + dir + QStringLiteral(" From CERDIR"),
                         QStringLiteral("CERDIR")))
            return false;
    }
    if (!ok)
        return false;
    // Lines with an empty CER are the opening rows: they get ye='0' and this date, while lines
    // with a voucher number get ye='1' and keep their own. The date is set last because it selects
    // by ye.
    const QString opening = CAccountingPeriods(m_db, m_nBook).GetMonthDate(-1, 1, 0);
    return Run(QStringLiteral("Update CWBOOK1 Set DZ='3'")) && Run(QStringLiteral("Update CWBOOK1 Set ye='0' Where CER=''"))
           && Run(QStringLiteral("Update CWBOOK1 Set ye='1' Where CER<>''"))
           && m_db->Execute(QStringLiteral("Update CWBOOK1 Set T=? Where YE='0'"), QString(), {opening}, 128, true);
}

// Puts the new code form into texts that no update by key can reach: form columns and transfer
// templates. It reads the widths from the chart again, so it must be called before
// ConvertOldLedger rewrites the chart's codes. A book other than 1 has nothing to do here.
bool CLedgerUpgrade::ConvertOldCodesInFormulas()
{
    if (m_nBook != 1)
        return true;
    QList<int> widths;
    QStringList codes;
    if (!OldLevelWidths(&widths, &codes))
        return false;
    // Only codes with a dash are searched for in the texts. They keep the KNO order, parents
    // first, on which both replacement loops below rely.
    QStringList dashed;
    for (const QString& code : std::as_const(codes)) {
        if (code.contains(u'-'))
            dashed.append(code);
    }
    bool ok = true;

    // No stored variable may bear the name of a variable the program defines.
    if (Exists(QStringLiteral("KXVAR"), &ok)) {
        for (int soft : {1, 3}) {
            int count = 0;
            const int number = m_db->QueryIntAndCount(QStringLiteral("min(nNo) FROM KXVAR Where nSoft=?"), QString(), {soft}, &count, &ok);
            if (!ok)
                return false;
            CFormulaVarList list(soft, number);
            list.RemoveAll();
            for (const CFormulaVar& var : list.Variables()) {
                if (!m_db->Execute(QStringLiteral("DELETE FROM KXVAR Where nSoft=? And SVAR=?"), QString(), {soft, var.m_strName}, 128, true))
                    return false;
            }
        }
        if (!Run(QStringLiteral("DELETE FROM KXVAR Where nSoft=0")))
            return false;
    }
    if (!ok)
        return false;

    // The column formulas of the old account forms.
    if (Exists(QStringLiteral("KxFormList"), &ok)) {
        QStringList forms[1];
        m_db->QueryStringColumns(QStringLiteral("SELECT nForm FROM KxFormList WHERE nFlag=261"), QString(), QVariantList(), forms, 1, &ok);
        for (int f = 0; ok && f < forms[0].size(); ++f) {
            const int number = forms[0].at(f).trimmed().toInt();
            CFormDefinition form(m_db, 261, number);
            form.LoadFormulas(-1, &ok);
            if (!ok)
                return false;
            bool changed = false;
            for (CFormItem& column : form.aColumns) {
                QString name, type, align, formula;
                int kind = 0, scale = 0, total = 0, wrap = 0, abbreviate = 0;
                ParseColumnSpec(column, name, type, align, kind, formula, scale, total, wrap, abbreviate);
                // Only columns of kind 1 have their formula searched; the others stay as they are
                // stored.
                if (kind != 1)
                    continue;
                const QString was = formula;
                for (const QString& code : std::as_const(dashed)) {
                    // A parent code comes up before its children and is also the start of theirs.
                    // While a formula contains 1002-1-3, the code 1002-1 is therefore passed over;
                    // replacing it there would leave a half-converted text that 1002-1-3 no longer
                    // matches.
                    if (formula.contains(code) && !formula.contains(code + u'-'))
                        formula.replace(code, RecodeByLevels(widths, code));
                }
                if (formula == was)
                    continue;
                // The nine parsed values are written back together, so everything except the
                // formula keeps its value. The form is saved only if at least one column changed.
                column.SetColumnSpec(name, type, align, kind, formula, scale, total, wrap, abbreviate);
                changed = true;
            }
            if (changed && !form.SaveFormulas())
                return false;
        }
    }
    if (!ok)
        return false;

    // The transfer templates: a template none of whose lines has a formula over an old code
    // takes the current kind.
    if (!Exists(QStringLiteral("AUTDIR"), &ok) || !Exists(QStringLiteral("AUTCER"), &ok))
        return ok;
    QStringList templates[1];
    m_db->QueryStringColumns(QStringLiteral("Select N From AUTDIR Order By N"), QString(), QVariantList(), templates, 1, &ok);
    for (int t = 0; ok && t < templates[0].size(); ++t) {
        const int n = templates[0].at(t).trimmed().toInt();
        QStringList lines[5];
        m_db->QueryStringColumns(QStringLiteral("Select RN,rtrim(KNO),rtrim(FML),rtrim(FMLNU),rtrim(FMLWB) From AUTCER Where N=? Order By RN"),
                                 QString(), {n}, lines, 5, &ok);
        bool plain = true;
        for (int r = 0; ok && r < lines[0].size(); ++r) {
            QString kno = lines[1].at(r);
            QString fml[3] = {lines[2].at(r), lines[3].at(r), lines[4].at(r)};
            // Runs through the list from the end, so that longer codes are replaced before those
            // they begin with: 1002-1-3 first, then 1002-1. In the other direction the shorter
            // code would break up the longer one.
            for (int a = int(dashed.size()) - 1; a >= 0; --a) {
                const QString& code = dashed.at(a);
                const QString recoded = RecodeByLevels(widths, code);
                if (kno.contains(code))
                    kno.replace(code, recoded);
                if (!fml[0].isEmpty() || !fml[1].isEmpty() || !fml[2].isEmpty()) {
                    plain = false;
                    for (QString& text : fml) {
                        if (!text.isEmpty() && text.contains(code))
                            text.replace(code, recoded);
                    }
                }
            }
            // The line is found by template number and RN and is written back even if nothing in
            // it changed.
            ok = m_db->Execute(QStringLiteral("Update AUTCER Set KNO=?,FML=?,FMLNU=?,FMLWB=? Where N=? And RN=?"), QString(),
                               {kno, fml[0], fml[1], fml[2], n, lines[0].at(r).trimmed().toInt()}, 128, true);
        }
        // A template not marked here keeps the LB it has, which is '2' where ConvertOldLedger has
        // just added the column.
        if (ok && plain)
            ok = m_db->Execute(QStringLiteral("Update AUTDIR Set lb='1' Where N=?"), QString(), {n}, 128, true);
    }
    return ok;
}
