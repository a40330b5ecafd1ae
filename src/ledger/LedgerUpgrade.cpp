#include "LedgerUpgrade.h"

#include "CwPrj.h"
#include "FormDefinition.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTransaction.h"
#include "LedgerSeams.h"
#include "SysCsParam.h"
#include "VoucherBook.h"

#include <QRegularExpression>

namespace {

// Names that reach SQL texts from the modules' registrations must be plain identifiers.
bool IsPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// The background colour of new voucher categories: white. The engine reads no window settings.
constexpr int kCategoryColour = 16777215;

} // namespace

CLedgerUpgrade::CLedgerUpgrade(CKxDatabase* db, int book) : m_db(db), m_nBook(book) {}

CLedgerUpgrade::~CLedgerUpgrade() = default;

template <typename Work>
bool CLedgerUpgrade::Step(const char16_t* name, Work work)
{
    m_step = QString::fromUtf16(name);
    CKxTransaction tx(m_db);
    bool ok = tx.IsActive() && work();
    if (ok)
        ok = tx.Commit();
    if (!ok && m_message.isEmpty())
        m_message = QStringLiteral("账务数据升级（") + m_step + QStringLiteral("）失败：\n") + m_db->LastError();
    return ok;
}

bool CLedgerUpgrade::Run(const QString& sql)
{
    return m_db->Execute(sql, QString(), 128, true);
}

bool CLedgerUpgrade::HasColumn(const QString& table, const QString& column)
{
    return m_db->ColumnExists(table, column);
}

bool CLedgerUpgrade::HasTable(const QString& table)
{
    return m_db->TableExists(table);
}

bool CLedgerUpgrade::DeleteForms(int flag)
{
    // A file without stored forms has none of these to forget.
    return !HasTable(QStringLiteral("KxFormList")) || DeleteFormDefinition(flag, -1, m_db);
}

bool CLedgerUpgrade::UpgradeOldTables()
{
    return Step(u"旧版账务表", [&] {
        const QString old = m_nBook == 1 ? QStringLiteral("SUBT") : QStringLiteral("XM");
        bool read = true;
        const bool chart = m_db->TableExists(QStringLiteral("CWPRG%1").arg(m_nBook * 10), &read);
        const bool oldChart = read && m_db->TableExists(old, &read);
        if (!read)
            return false;
        if (!chart && oldChart) {
            m_message = QStringLiteral("数据文件是旧版账务格式，本版本不能转换！");
            return false;
        }
        return true;
    });
}

bool CLedgerUpgrade::ConvertOldLedger()
{
    // Nothing to convert: a file of the old layout was refused before its tables were made.
    return true;
}

bool CLedgerUpgrade::AddTemplateBalanceBasis()
{
    if (m_nBook != 1)
        return true;
    return Step(u"分录模板余额依据", [&] {
        if (!HasTable(QStringLiteral("AutDir")) || HasColumn(QStringLiteral("AutDir"), QStringLiteral("PH")))
            return true;
        return Run(QStringLiteral("Alter Table AutDir Add PH Char(1)")) && Run(QStringLiteral("Update AutDir Set PH='0'"));
    });
}

bool CLedgerUpgrade::AddUnitAndCategoryColumns()
{
    const bool units = Step(u"核算单位列", [&] {
        const QString n = QString::number(m_nBook);
        const QString tables[5] = {QStringLiteral("CWPRG") + n + u'0', QStringLiteral("CWPRG") + n + u'1',
                                   QStringLiteral("BookCard") + n, QStringLiteral("CWDIR") + n, QStringLiteral("CWBOOK") + n};
        for (const QString& t : tables) {
            if (!HasTable(t) || HasColumn(t, QStringLiteral("HDO")))
                continue;
            if (!Run(QStringLiteral("Alter Table ") + t + QStringLiteral(" Add HDO CHAR(14)"))
                || !Run(QStringLiteral("Update ") + t + QStringLiteral(" Set HDO=''")))
                return false;
        }
        return true;
    });
    if (!units || m_nBook != 1)
        return units;
    if (!Step(u"凭证类别与凭证号", [&] {
            if (!HasTable(QStringLiteral("CERCLS")) || HasColumn(QStringLiteral("CERCLS"), QStringLiteral("BK")))
                return true;
            return ConvertVoucherNumbers();
        }))
        return false;
    return Step(u"分录模板类别", [&] {
        if (!HasTable(QStringLiteral("AUTDIR")) || HasColumn(QStringLiteral("AUTDIR"), QStringLiteral("CLS")))
            return true;
        return Run(QStringLiteral("Alter Table AUTDIR Add cls Char(6)")) && Run(QStringLiteral("Update AUTDIR Set cls=''"));
    });
}

bool CLedgerUpgrade::ConvertVoucherNumbers()
{
    if (!m_db->ChangeColumnWidth(QStringLiteral("CERCLS"), QStringLiteral("CNO"), 6)
        || !m_db->ChangeColumnWidth(QStringLiteral("CERCLS"), QStringLiteral("NA"), 60))
        return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            const QString column = QStringLiteral("XNO%1%2").arg(i).arg(j);
            if (!Run(QStringLiteral("Alter Table CERCLS Add ") + column + QStringLiteral(" CHAR(255)"))
                || !Run(QStringLiteral("Update CERCLS Set ") + column + QStringLiteral("=''")))
                return false;
        }
    }
    if (!Run(QStringLiteral("Alter Table CERCLS Add BK ") + (m_db->IsServer() ? QStringLiteral("INT") : QStringLiteral("Long")))
        || !Run(QStringLiteral("Update CERCLS Set BK=") + QString::number(kCategoryColour)))
        return false;

    // The first category's code: its characters stay in front, and as many zeros as it took
    // bytes in the old four-byte numbers go before the remaining sequence digits.
    bool read = true;
    QStringList codes[1];
    m_db->QueryStringColumns(QStringLiteral("Select rtrim(CNO) From CERCLS Order By CNO"), QString(), QVariantList(), codes,
                             1, &read);
    if (!read)
        return false;
    const QString first = codes[0].value(0);
    const int bytes = qMin(GbkLength(first), 4);
    const int chars = int(first.size());
    for (const int flag : {101, 121, 122}) {
        if (bytes != 0 && !DeleteForms(flag))
            return false;
    }
    for (const int flag : {102, 104, 124}) {
        if (!DeleteForms(flag))
            return false;
    }

    QStringList lists[5];
    lists[0] << QStringLiteral("CWBOOK1") << QStringLiteral("CWDIR1");
    lists[1] << QStringLiteral("TT,CER") << QStringLiteral("TT,CER");
    for (int k = 2; k < 5; ++k)
        lists[k] << QString() << QString();
    for (CKxDataType* module : KxContext().GetModules())
        module->AddCodeReferences(QStringLiteral("CERDIR_UPDATE_CER_1"), lists[0], lists[1], lists[2], lists[3],
                                  lists[4]);
    for (int r = 0; r < lists[0].size(); ++r) {
        const QStringList keys = lists[1].value(r).split(u',');
        if (keys.size() < 2)
            continue;
        const QString table = lists[0].at(r).trimmed();
        const QString column = keys.at(1).trimmed();
        if (!IsPlainName(table) || !IsPlainName(column)) {
            m_message = QStringLiteral("账务数据升级（凭证号）失败：登记的表名或列名“") + table + u'.' + column
                        + QStringLiteral("”不合法！");
            return false;
        }
        if (!m_db->ChangeColumnWidth(table, column, 11))
            return false;
        if (bytes == 0)
            continue;
        QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + column + QStringLiteral("=Left(")
                      + column + u',' + QString::number(chars) + QStringLiteral(")+'") + QString(bytes, u'0')
                      + QStringLiteral("'+Right(rtrim(") + column + QStringLiteral("),") + QString::number(4 - bytes)
                      + QStringLiteral(") Where ") + column + QStringLiteral("<>''");
        const QString fileCondition = lists[3].value(r);
        const QString serverCondition = lists[4].value(r).isEmpty() ? fileCondition : lists[4].value(r);
        const QString condition = m_db->IsServer() ? serverCondition : fileCondition;
        if (!condition.isEmpty())
            sql += QStringLiteral(" And ") + condition;
        if (!Run(sql))
            return false;
    }
    return true;
}

bool CLedgerUpgrade::UpgradeChartAndLinks()
{
    return MergeAuxiliaryAccounts() && AddCashierColumn() && UpgradeCashFlowItems() && AddLinkThirdAccount();
}

bool CLedgerUpgrade::MergeAuxiliaryAccounts()
{
    return Step(u"辅助核算科目", [&] {
        const QString chart = QStringLiteral("CWPRG%1").arg(m_nBook * 10);
        if (HasTable(chart) && HasColumn(chart, QStringLiteral("FML"))) {
            m_message = QStringLiteral("数据文件的辅助核算科目是旧版格式，本版本不能转换！");
            return false;
        }
        return true;
    });
}

bool CLedgerUpgrade::AddCashierColumn()
{
    return Step(u"出纳列与凭证参数", [&] {
        CSysCsParam numbering(m_db);
        CSysCsParam maker(m_db);
        const bool parameters = HasTable(numbering.GetTableName());
        const int hasNumbering = parameters ? numbering.LoadList(4012, 1) : 0;
        const int hasMaker = parameters ? maker.LoadList(4013, 1) : 0;
        if (hasNumbering > 0 || hasMaker > 0) {
            const int a = hasNumbering > 0 ? numbering.CsVal.trimmed().toInt() : 0;
            const int b = hasMaker > 0 ? maker.CsVal.trimmed().toInt() : 0;
            CSysCsParam rows(m_db);
            if (!rows.Delete(4012, 1) || !rows.Delete(4013, 1))
                return false;
            for (int m = 1; m <= 2; ++m) {
                const int cs = 4004 + 10 * m;
                if (!rows.Delete(cs, 1))
                    return false;
                CSysCsParam p0(m_db);
                p0.Set(cs, 1, QStringLiteral("0"), QString::number(a));
                CSysCsParam p1(m_db);
                p1.Set(cs, 1, QStringLiteral("1"), QString::number(b));
                if (!p0.Insert() || !p1.Insert())
                    return false;
            }
        }
        const QString dir = QStringLiteral("CWDIR%1").arg(m_nBook);
        if (HasTable(dir) && !HasColumn(dir, QStringLiteral("OPC"))) {
            if (!Run(QStringLiteral("Alter Table ") + dir + QStringLiteral(" Add OPC Char(3)"))
                || !Run(QStringLiteral("Update ") + dir + QStringLiteral(" Set OPC=''")))
                return false;
        }
        return true;
    });
}

bool CLedgerUpgrade::UpgradeCashFlowItems()
{
    if (m_nBook != 1)
        return true;
    return Step(u"现金流量项目", [&] {
        const QString items = QStringLiteral("CashFlow");
        if (!HasTable(items))
            return true;
        if (HasColumn(items, QStringLiteral("PRG0"))) {
            m_message = QStringLiteral("数据文件的现金流量项目是旧版格式，本版本不能转换！");
            return false;
        }
        bool read = true;
        const bool hasSys = HasTable(QStringLiteral("SysTab"))
                            && m_db->QueryInt(QStringLiteral("Select Count(*) From SysTab"), QString(), QVariantList(), &read) > 0;
        if (!read)
            return false;
        const int count = m_db->QueryInt(QStringLiteral("Select Count(*) From CashFlow"), QString(), QVariantList(), &read);
        if (!read)
            return false;
        if (!hasSys || count > 0)
            return true;
        ICashFlowItems* cashFlow = CashFlowItems();
        return !cashFlow || cashFlow->InsertDefaultItems(m_db);
    });
}

bool CLedgerUpgrade::AddLinkThirdAccount()
{
    if (m_nBook != 1)
        return true;
    return Step(u"会计连接第四要素", [&] {
        if (!HasTable(QStringLiteral("ToZw")) || HasColumn(QStringLiteral("ToZw"), QStringLiteral("KNO3")))
            return true;
        if (!Run(QStringLiteral("Alter Table ToZw Add KNO3 Char(30)")) || !Run(QStringLiteral("Update ToZw Set KNO3=''")))
            return false;
        CSysCsParam setting(m_db);
        if (!HasTable(setting.GetTableName()))
            return true;
        const int v = setting.LoadList(4060, 0) > 0 ? setting.CsVal.trimmed().toInt() : 0;
        CSysCsParam rows(m_db);
        if (!rows.Delete(4060, 0))
            return false;
        if (v != 0)
            return Run(QStringLiteral("Update ToZw Set KNO3=KNO1,KNO1='' Where LB>=600 And LB<700"));
        return true;
    });
}

bool CLedgerUpgrade::AddSourceDocumentColumns()
{
    const QString n = QString::number(m_nBook);
    const bool marks = Step(u"科目附加信息标记", [&] {
        const QString cards = QStringLiteral("BookCardTop") + n;
        if (!HasTable(cards))
            return true;
        CKxTabArray marked;
        CCwPrj probe(m_nBook);
        const QString none;
        if (probe.LoadByProperty(m_db, m_nBook, CCwPrj::P_INFO_ROOT, 1, &none, &none, &marked) > 0)
            return true;
        bool read = true;
        QStringList codes[1];
        m_db->QueryStringColumns(QStringLiteral("Select distinct rtrim(KNO) From ") + cards, QString(), QVariantList(),
                                 codes, 1, &read);
        if (!read)
            return false;
        for (const QString& code : std::as_const(codes[0])) {
            CKxTabArray found;
            CCwPrj reader(m_nBook);
            reader.SelectRecords(m_db, m_nBook, QStringLiteral("Where KNO=") + KxSqlLiteral(code, m_db), QString(), &found);
            for (int i = 0; i < found.GetSize(); ++i) {
                CCwPrj account(found[i]);
                account.m_nBook = m_nBook;
                const CCwPrj old = account;
                account.SetProperty(CCwPrj::P_INFO_ROOT, 1);
                if (!account.UpdateRecord(m_db, m_nBook, old))
                    return false;
            }
        }
        return true;
    });
    if (!marks)
        return false;
    const bool lines = Step(u"凭证来源单据列", [&] {
        const QStringList tables = m_nBook == 1 ? QStringList{QStringLiteral("CWBOOK1"), QStringLiteral("CWBOOKC")}
                                                : QStringList{QStringLiteral("CWBOOK") + n};
        for (int k = 0; k < tables.size(); ++k) {
            const QString& t = tables.at(k);
            if (HasTable(t) && !HasColumn(t, QStringLiteral("DH"))) {
                // Rows another module generated kept their document's key in CER.
                if (!Run(QStringLiteral("Alter Table ") + t + QStringLiteral(" Add DH Char(22)"))
                    || !Run(QStringLiteral("Update ") + t + QStringLiteral(" Set DH=''"))
                    || (HasColumn(t, QStringLiteral("LY"))
                        && !Run(QStringLiteral("Update ") + t + QStringLiteral(" Set DH='00'+CER,CER='' Where LY='1'"))))
                    return false;
            }
            if (!DeleteForms(104 + 20 * k) || !DeleteForms(105 + 20 * k))
                return false;
        }
        return true;
    });
    if (!lines || m_nBook != 2)
        return lines;
    return Step(u"资金账户银行列", [&] {
        const QString banks = QStringLiteral("YsBank");
        if (!HasTable(banks) || HasColumn(banks, QStringLiteral("HB")))
            return true;
        if (ILedgerCashier* cashier = LedgerCashier(); cashier && !cashier->InsertDefaultBanks(m_db))
            return false;
        return Run(QStringLiteral("Alter Table YsBank Add HB CHAR(2)")) && Run(QStringLiteral("Update YsBank Set HB='01'"))
               && (!HasTable(QStringLiteral("SYSPRTCS")) || Run(QStringLiteral("Update SYSPRTCS Set Cs=8101 Where Cs=8000")));
    });
}

bool CLedgerUpgrade::RunAfterCreation()
{
    return ConvertOldLedger() && AddTemplateBalanceBasis() && AddUnitAndCategoryColumns() && UpgradeChartAndLinks()
           && AddSourceDocumentColumns();
}

// ===== Account classes by name =====================================================================

QStringList CLedgerUpgrade::Search(const QString& where)
{
    CKxTabArray found;
    CCwPrj reader(1);
    reader.SelectRecords(m_db, 1, where, QStringLiteral("Order By KNO"), &found);
    QStringList codes;
    for (int i = 0; i < found.GetSize(); ++i)
        codes.append(found[i].CodeValue());
    return codes;
}

bool CLedgerUpgrade::SetAccountClass(const QString& prefix, int accountClass, int direction)
{
    CKxTabArray accounts;
    CCwPrj reader(1);
    bool read = true;
    const int total = m_db->QueryInt(QStringLiteral("Select Count(*) From CWPRG10 Where KNO Like ") + KxLikePrefix(prefix, m_db),
                                     QString(), QVariantList(), &read);
    if (!read
        || reader.SelectRecords(m_db, 1, QStringLiteral("Where KNO Like ") + KxLikePrefix(prefix, m_db), QString(), &accounts)
               != total)
        return false;
    for (int i = 0; i < accounts.GetSize(); ++i) {
        CCwPrj account(accounts[i]);
        account.m_nBook = 1;
        const CCwPrj old = account;
        account.SetProperty(CCwPrj::P_CATEGORY, accountClass);
        if (direction != 0)
            account.Direction() = direction;
        if (account.IsEqual(old))
            continue;
        if (!account.UpdateRecord(m_db, 1, old))
            return false;
    }
    return true;
}

bool CLedgerUpgrade::SetClassForAccounts(const QStringList& codes, int accountClass, int direction)
{
    for (const QString& code : codes) {
        if (!SetAccountClass(code, accountClass, direction))
            return false;
    }
    return true;
}

bool CLedgerUpgrade::ClassifyAccountsByName(int directions)
{
    if (m_nBook != 1)
        return true;
    return Step(u"科目类别", [&] {
        const int credit = directions ? -1 : 0;
        const int debit = directions ? 1 : 0;
        const QString any = QStringLiteral("\a*\b");
        const auto like = [&](const QString& text) { return QStringLiteral("NA Like '") + any + text + any + u'\''; };
        const auto digit = [](const QStringList& codes) { return codes.first().left(1); };

        QStringList found = Search(QStringLiteral("Where FNO='' And KNO<'2' And (NA='累计折旧' Or NA='累计摊销' Or ")
                                   + like(QStringLiteral("准备")) + QStringLiteral(" Or ") + like(QStringLiteral("进销差价"))
                                   + u')');
        if (!found.isEmpty() && !SetClassForAccounts(found, 0, credit))
            return false;
        if (!SetAccountClass(QStringLiteral("2"), 1, credit))
            return false;
        found = Search(QStringLiteral("Where FNO='' And KNO>'2' And (NA='股本' Or ") + like(QStringLiteral("资本"))
                       + QStringLiteral(" Or ") + like(QStringLiteral("股本"))
                       + QStringLiteral(" Or NA='盈余公积' Or NA='本年利润' Or NA='利润分配')"));
        if (!found.isEmpty()) {
            if (!SetAccountClass(digit(found), 3, credit))
                return false;
            found = Search(QStringLiteral("Where FNO='' And KNO>'2' And (NA Like '") + any + QStringLiteral("生产") + any
                           + QStringLiteral("成本") + any + QStringLiteral("' Or NA='制造费用')"));
            if (!found.isEmpty() && !SetAccountClass(digit(found), 4, debit))
                return false;
            found = Search(QStringLiteral("Where FNO='' And KNO>'3' And (") + like(QStringLiteral("收入")) + QStringLiteral(" Or ")
                           + like(QStringLiteral("管理费用")) + u')');
            if (!found.isEmpty()) {
                const QString group = digit(found);
                if (!SetAccountClass(group, 5, debit))
                    return false;
                found = Search(QStringLiteral("Where FNO='' And Left(KNO,1)=") + KxSqlLiteral(group, m_db) + QStringLiteral(" And (")
                               + like(QStringLiteral("收入")) + QStringLiteral(" Or ") + like(QStringLiteral("收益")) + u')');
                if (!found.isEmpty() && !SetClassForAccounts(found, 5, credit))
                    return false;
            }
            return true;
        }
        found = Search(QStringLiteral("Where FNO='' And KNO>'2' And (") + like(QStringLiteral("基金")) + QStringLiteral(" Or ")
                       + like(QStringLiteral("结余")) + u')');
        if (found.isEmpty())
            return true;
        if (!SetAccountClass(digit(found), 6, credit))
            return false;
        found = Search(QStringLiteral("Where FNO='' And KNO>'3' And (") + like(QStringLiteral("拨入")) + QStringLiteral(" Or ")
                       + like(QStringLiteral("收入")) + QStringLiteral(" Or ") + like(QStringLiteral("附属单位缴款")) + u')');
        if (!found.isEmpty() && !SetAccountClass(digit(found), 7, credit))
            return false;
        found = Search(QStringLiteral("Where FNO='' And KNO>'3' And (") + like(QStringLiteral("拨出")) + QStringLiteral(" Or ")
                       + like(QStringLiteral("支出")) + u')');
        return found.isEmpty() || SetAccountClass(digit(found), 8, debit);
    });
}
