/*
 * Builds one ledger page per partner of what is owed and paid for goods, on top of the general
 * account book. The options come from stored open texts, from a dialog or from a link, and all
 * three ways leave them in the same members. BuildBook then turns them into one ledger request for
 * the current page and loads the partner record that the print variables read. The sign set in
 * LoadOpenParams steers everything that differs between the pay and receive sides: customer kind,
 * titles, heading words and goods columns.
 */
#include "ChJsBookDoc.h"

#include "BusyWindow.h"
#include "ChBookOpenDlg.h"
#include "CurrentUnitGuard.h"
#include "FormDefinition.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"

namespace {

constexpr int kJsBookModule = 7;
constexpr int kPayForm = 152;

} // namespace

CChJsBookDoc::CChJsBookDoc()
{
    m_nModule = kJsBookModule;
}

CChJsBookDoc::~CChJsBookDoc() = default;

void CChJsBookDoc::LoadOpenParams()
{
    CCwBookDoc::LoadOpenParams();
    // One cell more than the book's own hidden ones, since FormatRow writes the business kind
    // behind the shown columns.
    m_nExtraCells = HIDDEN_CELLS + 1;
    // Form 152 gives 1 and every other form gives -1. BuildBook puts the opposite sign into the
    // line's F.
    m_nSign = m_entry.nForm == kPayForm ? 1 : -1;
    // Open texts 1-4: 货单, 仅未结清, the ledger kind and 类组.
    m_bDocLines = TextToInt(m_chosen.K[0]);
    m_bUnsettledOnly = TextToInt(m_chosen.K[1]);
    m_nLedgerKind = TextToInt(m_chosen.K[2]);
    m_bClassGroup = TextToInt(m_chosen.K[3]);
    // The texts only carry the options between openings. Once read they are emptied, so m_chosen
    // is left with the page's own data.
    for (QString& k : m_chosen.K)
        k.clear();
}

void CChJsBookDoc::SaveOpenMode()
{
    // The same four positions as in LoadOpenParams; a change here must be made there too. The
    // texts are filled just for the base's save and emptied again after it.
    m_chosen.K[0] = QString::number(m_bDocLines);
    m_chosen.K[1] = QString::number(m_bUnsettledOnly);
    m_chosen.K[2] = QString::number(m_nLedgerKind);
    m_chosen.K[3] = QString::number(m_bClassGroup);
    CCwBookDoc::SaveOpenMode();
    for (QString& k : m_chosen.K)
        k.clear();
}

bool CChJsBookDoc::OpenWithParameters(const QStringList& parameters)
{
    // Any other number of texts is refused before a member has changed.
    if (parameters.size() != 3)
        return false;
    SetBookLinkYear(*this, parameters[0]);
    // The unit is the book's own for its builds; the application keeps its current one.
    SetUnit(parameters[1]);
    m_bUnitChosen = 1;
    CVoucherLine page;
    page.KNO = parameters[2];
    m_chosen = page;
    m_pages = {page};
    m_nPage = 0;
    // The link carries no options, so the ledger kind and the unsettled filter are reset and
    // document lines are switched on.
    m_nLedgerKind = 0;
    m_bDocLines = 1;
    m_bUnsettledOnly = 0;
    return true;
}

bool CChJsBookDoc::AskOpenParams()
{
    CChJsBookOpenDlg dlg(m_pDb, CustomerKind(), m_chosen.KNO);
    dlg.m_bClassGroup = m_bClassGroup;
    dlg.m_nLedgerKind = m_nLedgerKind;
    dlg.m_bSubCustomers = m_bWithSubAccounts;
    dlg.m_bDocLines = m_bDocLines;
    dlg.m_bUnsettledOnly = m_bUnsettledOnly;
    GiveBookPeriod(*this, dlg);
    if (dlg.DoModal() != IDOK)
        return false;
    // Nothing is assigned before OK, so a cancelled dialog leaves the earlier choice standing.
    // After OK the old line is dropped whole and just the partner codes come back.
    m_chosen = CVoucherLine();
    m_chosen.KNO = dlg.SelectedCodes();
    m_nLedgerKind = dlg.m_nLedgerKind;
    m_bWithSubAccounts = dlg.m_bSubCustomers;
    m_bDocLines = dlg.m_bDocLines;
    m_bClassGroup = dlg.m_bClassGroup;
    m_bUnsettledOnly = dlg.m_bUnsettledOnly;
    TakeBookPeriod(*this, dlg);
    SetUnit(GetCurrentUnitCode());
    m_bUnitChosen = 1;
    m_pages = dlg.m_pages;
    m_nPage = 0;
    // OK without a page counts as not opened.
    return !m_pages.isEmpty();
}

void CChJsBookDoc::BuildBook()
{
    CBusyWindow busy;
    const QString unit = GetUnitCode();
    // The lookups and the ledger below run under the book's unit, which can differ from the
    // application's after a link.
    CCurrentUnitGuard guard(unit);
    m_line = CurrentPage();
    m_line.F = -m_nSign;
    // A fresh record each time: a page without a code then prints empty partner texts instead of
    // those of the page before.
    m_customer = CChKh(CustomerKind());
    // The partners the page's code covers (itself and those below it); its own record.
    const int records =
        m_line.KNO.isEmpty() ? 0 : m_customer.CountByKey(m_pDb, CustomerKind(), m_line.KNO, CKxTab::MATCH_BRANCH, &unit, 0);
    // A negative count is kept as 0 here, while the tests below compare the raw count with 1.
    m_nAccountLevel = std::max(records, 0);
    if (!m_line.KNO.isEmpty())
        m_customer.LoadByKey(m_pDb, CustomerKind(), m_line.KNO, nullptr, CKxTab::MATCH_KEY, &unit, 0);
    // One partner with document lines gives style 2. A code that covers three partners gives 0
    // even with the lines on.
    m_nStyle = records == 1 && m_bDocLines ? 2 : 0;
    // Automatic output shows detail for a single partner and a summary for a group; an explicit
    // output choice overrides that.
    if (OutputMode == OUTPUT_AUTO)
        m_bDetail = records == 1 ? 1 : 0;
    else
        m_bDetail = OutputMode == OUTPUT_DETAIL ? 1 : 0;
    m_strBookTitle = FormatString("应%s货款明细账", GetPayReceiveChar(m_nSign));
    CStockLedgerRequest r;
    r.sign = m_nSign;
    // Monthly sums need all three switches off. A group of three partners in automatic output has
    // m_bDetail 0 and is summed by month, until document lines or the unsettled filter is chosen.
    r.byMonth = !(m_bDocLines || m_bUnsettledOnly || m_bDetail);
    r.ledgerKind = m_nLedgerKind;
    r.lineRows = m_bDocLines != 0;
    r.openItems = m_bUnsettledOnly != 0;
    FillLedgerPeriod(*this, r);
    r.unit = unit;
    r.party = m_line.KNO;
    m_bookRows.clear();
    // A failed statement has been shown by the database; the page then has no rows.
    if (CStockDocEngine::LoadAccountLedger(m_pDb, r, &m_bookRows) < 0)
        m_bookRows.clear();
    m_nKind = KIND_STANDARD;
    m_bAuxBook = 0;
    m_bAuxBookChosen = 0;
}

void CChJsBookDoc::SetModulePrintVariables()
{
    const auto set = [this](const char* name, const QString& value, const char* caption) {
        SetPrintVariable(QString::fromLatin1(name), value, QString::fromUtf8(caption));
    };
    SetBookPeriodVariables(*this);
    // The numbers are text columns of the partner record, so BuildBook must have loaded m_customer
    // before these values are taken.
    static const struct
    {
        const char* name;
        int column;
        const char* caption;
    } fields[] = {{"#kh_kno", 2000, "客户代码"}, {"#kh_kna", 2002, "客户名称"},  {"#kh_qa", 2003, "客户全称"},
                  {"#kh_adr", 2004, "地址"},     {"#kh_www", 2005, "网址"},      {"#kh_email", 2006, "邮箱"},
                  {"#kh_mgr", 2007, "联系人"},   {"#kh_tel", 2008, "电话"},      {"#kh_tno", 2009, "税号"},
                  {"#kh_bno", 2010, "银行账号"}, {"#kh_bha", 2011, "银行户名"},  {"#kh_bna", 2012, "开户行名"},
                  {"#kh_badr", 2013, "开户行址"}, {"#kh_nt", 2014, "备注"}};
    for (const auto& f : fields)
        set(f.name, m_customer.TextValue(f.column), f.caption);
}

void CChJsBookDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base decides first and the cases below override it: 43044 stays available under its new
    // caption even if the base removed it.
    CCwBookDoc::GetCommandText(command, remove, text);
    if (command == 43026 || command == 43027 || command == 43030) {
        remove = true;
    } else if (command == 43044) {
        remove = false;
        text = QStringLiteral("查单据");
    }
}

void CChJsBookDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = FormatString("#co_name应%s货款明细账", GetPayReceiveChar(m_nSign));
    definition.nOpen = 0;
    definition.nTopNum = 2;
}

int CChJsBookDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    const int base = CCwBookDoc::GetColumnKind(definition, position);
    // The last two digits name the column whatever stands before them: type 210 gives 10. The form
    // id gives its style through its last three digits in the same way.
    const int id = definition.aColumns.value(position).nType % 100;
    const int style = GetFormId() % 1000;
    const bool quantities = style == 1 || style == 2 || style == 5;
    const bool prices = style == 2 || style == 5;
    // Goods quantities and prices in the owed group: the first on the receive side, the second
    // on the pay side; never in the balance.
    switch (id) {
    // On the receive side (-1) style 1 gives kind 1 for column 10 and 0 for column 11, while style
    // 2 gives 1 and 2. Columns 15 and 16 do the same on the pay side.
    case 10:
        return m_nSign >= 0 ? 0 : (quantities ? 1 : 0);
    case 11:
        return m_nSign >= 0 ? 0 : (prices ? 2 : 0);
    case 15:
        return m_nSign <= 0 ? 0 : (quantities ? 1 : 0);
    case 16:
        return m_nSign <= 0 ? 0 : (prices ? 2 : 0);
    case 20:
    case 21:
        return 0;
    default:
        return base;
    }
}

void CChJsBookDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    CCwBookDoc::MakeDefaultHeadNotes(definition);
    // Has to run before the two additions, so that it acts on the inherited notes alone.
    KeepFooterNotes(definition);
    definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("客户"), QStringLiteral("客户：#kh_kno #kh_kna"));
    definition.AddHeadNote(0, 0, 45, 1, 0, QStringLiteral("时段"), QStringLiteral("#book_time"));
}

void CChJsBookDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    CCwBookDoc::MakeDefaultHeadingBlocks(definition);
    const bool pay = m_nSign > 0;
    // The account words become settlement words one character at a time: 借方 turns into 已付 on the
    // pay side and 应收 on the receive side, 贷方 into 应付 and 已收.
    for (CFormItem& block : definition.aBlocks) {
        block.sFormula.replace(QStringLiteral("借"), pay ? QStringLiteral("已") : QStringLiteral("应"));
        block.sFormula.replace(QStringLiteral("贷"), pay ? QStringLiteral("应") : QStringLiteral("已"));
        block.sFormula.replace(QStringLiteral("方"), GetPayReceiveChar(m_nSign));
    }
}

bool CChJsBookDoc::MoveToAdjacentAccount(int direction)
{
    // Stepping needs a single page; a book of several chosen partners stays where it is.
    if (PageCount() != 1)
        return false;
    CChKh table(CustomerKind());
    const QString unit = GetUnitCode();
    if (table.FindAdjacentCode(m_pDb, CustomerKind(), &unit, m_pages[0].KNO, direction != 0) <= 0)
        return false;
    m_pages[0].KNO = table.CodeValue();
    // The choice follows the page, so the open dialog next starts from the partner now shown.
    m_chosen.KNO = table.CodeValue();
    return true;
}

void CChJsBookDoc::FormatRow(const QList<int>& positions, const CBookRow& source, QStringList& cells, QString& flags)
{
    CCwBookDoc::FormatRow(positions, source, cells, flags);
    // The business kind for the view's 查单据, where the item ledger keeps it.
    while (cells.size() < m_nShownColumns + m_nExtraCells)
        cells.append(QString());
    // A negative tag leaves the cell empty, whereas kind 0 is written as a 0.
    cells[m_nShownColumns + CChBookDoc::CELL_BUSINESS_KIND] = source.nTag >= 0 ? QString::number(source.nTag) : QString();
}
