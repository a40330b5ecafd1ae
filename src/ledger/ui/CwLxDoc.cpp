/*
 * Builds an interest sheet for an account over a span of dates. The document takes its parameters
 * from the stored open texts, lets a dialog or an installed callback change them in CanOpen, and
 * then has the book context compute the rows that LoadData spreads over the columns. SaveOpenMode
 * writes the parameters back in the order InitDocument reads them. The view adds commands for the
 * detail book and for making a voucher, the latter through a second callback. The dialog edits the
 * same parameters and converts the rates when their unit changes.
 */
#include "CwLxDoc.h"

#include "BusyWindow.h"
#include "FormDataType.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "LedgerDocParts.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxUnitServices.h"
#include "LedgerInterest.h"
#include "LedgerMenus.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The number of open texts has to agree with the indexes 0 to 8 read in InitDocument and with the
// list written in SaveOpenMode.
constexpr int kInterestTexts = 9;
const QString kInterestTextArea = QStringLiteral("TEXT");

// Holds the one callback shared by all documents of this class. As a static inside a function it
// is created on first use and stays empty until SetOpenAsker fills it.
CCwLxDoc::OpenAsker& InterestOpenAsker()
{
    static CCwLxDoc::OpenAsker asker;
    return asker;
}

// Works like the open callback, but is shared by the views; while it is empty, OnMakeVoucher does
// nothing.
CCwLxView::VoucherMaker& InterestVoucherMaker()
{
    static CCwLxView::VoucherMaker maker;
    return maker;
}

QString InterestRateText(double rate)
{
    return DoubleToText(rate);
}

} // namespace

CCwLxDoc::CCwLxDoc() = default;
CCwLxDoc::~CCwLxDoc() = default;

CCwLxDoc::OpenAsker CCwLxDoc::SetOpenAsker(OpenAsker asker)
{
    // The earlier callback is returned, so a caller that replaces it for a while can put it back.
    OpenAsker old = InterestOpenAsker();
    InterestOpenAsker() = std::move(asker);
    return old;
}

void CCwLxDoc::InitDocument()
{
    // Every row gets hidden cells behind the shown columns. LoadData stores the account name in
    // the first of them, so at least one is required.
    m_nExtraCells = 2;
    m_account = CCwPrj(Book());
    // The defaults cover the two dates and the account. For 2024 they are 20240101 and 20250101,
    // because the end date itself is not counted and a whole year thus ends on the next first of
    // January.
    const QStringList texts = LoadLedgerOpenTexts(m_pTemplate, kInterestTexts, [](QStringList& defaults) {
        const int year = GetAppEnvironment().m_nPY;
        defaults[0] = QString::asprintf("%d0101", year);
        defaults[1] = QString::asprintf("%d0101", year + 1);
        defaults[2] = QStringLiteral("1001");
    });
    m_strDates[0] = texts[0];
    m_strDates[1] = texts[1];
    m_account.CodeValue() = texts[2];
    // The remaining texts are, in order, the debit rate, the credit rate, the rate unit, the
    // thirty-day method, all levels and unreviewed vouchers.
    m_rates[0] = TextToDouble(texts[3]);
    m_rates[1] = TextToDouble(texts[4]);
    m_nRateUnit = TextToInt(texts[5]);
    m_bThirtyDays = TextToInt(texts[6]);
    m_bAllLevels = TextToInt(texts[7]);
    m_bUnreviewed = TextToInt(texts[8]);
    // A sheet with all levels has no total row, the others have one. CanOpen and ResetView apply
    // the same rule and have to change together with this line.
    m_nTotalRows = m_bAllLevels ? 0 : 1;
}

bool CCwLxDoc::CanOpen(int)
{
    // An installed callback replaces the dialog altogether and sets the parameters on the document
    // itself. When it returns false, the opening is cancelled.
    if (InterestOpenAsker()) {
        if (!InterestOpenAsker()(this))
            return false;
    } else {
        // The dialog works on its own copies, and they are taken back only after OK, so cancelling
        // leaves the document's parameters as they were.
        CInterestDlg dlg(m_pDb, m_nModule, m_strDates, m_account.CodeValue(), m_rates, m_nRateUnit, m_bThirtyDays,
                         m_bAllLevels, m_bUnreviewed);
        if (dlg.DoModal() != IDOK)
            return false;
        m_account = dlg.m_account;
        m_strDates[0] = dlg.m_strDates[0];
        m_strDates[1] = dlg.m_strDates[1];
        m_rates[0] = dlg.m_rates[0];
        m_rates[1] = dlg.m_rates[1];
        m_nRateUnit = dlg.m_nRateUnit;
        m_bThirtyDays = dlg.m_bThirtyDays;
        m_bAllLevels = dlg.m_bAllLevels;
        m_bUnreviewed = dlg.m_bUnreviewed;
    }
    // The choice of levels may have changed since InitDocument, so the number of total rows is set
    // again.
    m_nTotalRows = m_bAllLevels ? 0 : 1;
    // The unit has to be set before the account is looked up, since the lookup below reads it back
    // through GetUnitCode.
    SetUnit(GetCurrentUnitCode());
    // The account record with its name, for the notes; an empty or unknown code keeps its text.
    const QString code = m_account.CodeValue();
    if (!code.isEmpty()) {
        CCwPrj account(Book());
        const QString unit = GetUnitCode();
        QString quiet;
        // The lookup fills a separate record, which replaces m_account only for the results 1 and
        // 2. Otherwise the code as entered is kept for the sheet and its notes.
        const int found = account.LoadByCode(m_pDb, Book(), &unit, code, false, &quiet);
        if (found == 1 || found == 2)
            m_account = account;
    }
    return true;
}

void CCwLxDoc::LoadData()
{
    CBusyWindow busy;
    // Rows and flags are parallel lists with one flag string for each row, so they are cleared and
    // appended together.
    m_rows.clear();
    m_rowFlags.clear();
    CLedgerBookContext context(m_pDb, Book());
    // The rates are kept in the unit the user chose and are turned into daily rates here, just
    // before the calculation. Index 0 is the debit side and index 1 the credit side, as in the
    // arrays of the result rows.
    const double daily[2] = {InterestDailyRate(m_rates[0], m_nRateUnit), InterestDailyRate(m_rates[1], m_nRateUnit)};
    QList<CInterestRow> rows;
    context.LoadOrderedLines(m_account.CodeValue(), m_strDates, daily, m_bThirtyDays, m_bAllLevels, m_bUnreviewed,
                             rows);
    // A form may leave out any of these columns; its index is then negative and the value is
    // skipped.
    const int code = FindValueColumn(2);
    const int name = FindValueColumn(3);
    // The order must match the values array below: both products first, then both interests. At k
    // = 1, for example, products[1] goes to the column with id 30, the credit products.
    const int columns[4] = {FindValueColumn(20), FindValueColumn(30), FindValueColumn(21), FindValueColumn(31)};
    for (const CInterestRow& r : rows) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        if (code >= 0)
            row[code] = r.code;
        if (name >= 0)
            row[name] = r.name;
        // The name is stored here whether or not a name column is shown, because DrawCellCustom
        // uses it when there is none.
        row[m_nShownColumns] = r.name;
        const double values[4] = {r.products[0], r.products[1], r.interest[0], r.interest[1]};
        for (int k = 0; k < 4; ++k) {
            if (columns[k] >= 0)
                row[columns[k]] = DoubleToText(values[k]);
        }
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

void CCwLxDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#book_prg_code"), m_account.CodeValue(), QStringLiteral("科目代码"));
    SetPrintVariable(QStringLiteral("#book_prg_name"), m_account.NameValue(), QStringLiteral("科目名称"));
    // One character is picked by the rate unit, so unit 1 gives "月利率". A value outside 0 to 2 is
    // moved to the nearest end instead of giving an empty text.
    static const QString units = QStringLiteral("日月年");
    SetPrintVariable(QStringLiteral("#book_rate_name"),
                     units.mid(qBound(0, m_nRateUnit, 2), 1) + QStringLiteral("利率"), QStringLiteral("利率名"));
    SetPrintVariable(QStringLiteral("#book_rate_j"), InterestRateText(m_rates[0]), QStringLiteral("借向利率"));
    SetPrintVariable(QStringLiteral("#book_rate_d"), InterestRateText(m_rates[1]), QStringLiteral("贷向利率"));
    SetPrintVariable(QStringLiteral("#book_time"), FormatDateRangeText(m_strDates[0], m_strDates[1]),
                     QStringLiteral("时段"));
}

void CCwLxDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base decides first. For the two ledger commands its answer is then replaced, so they
    // stay in the menu with their own captions.
    CKxDoc::GetCommandText(command, remove, text);
    if (command == ID_LEDGER_MAKE_VOUCHER) {
        remove = false;
        // Book 1 makes a voucher from the interest, while the other book enters it directly, hence
        // the two captions. OnPrepareContextMenu makes the same choice.
        text = Book() == 1 ? QStringLiteral("生成凭证") : QStringLiteral("记账");
    } else if (command == ID_LEDGER_VIEW_BOOK) {
        remove = false;
        text = QStringLiteral("查账");
    }
}

void CCwLxDoc::SaveOpenMode()
{
    if (m_pTemplate) {
        // The order is the one InitDocument reads by index, so a new parameter goes into both
        // places and into kInterestTexts. The rates are written with six decimals; further digits
        // are lost on the next opening.
        m_pTemplate->m_openModes = {m_strDates[0],
                                    m_strDates[1],
                                    m_account.CodeValue(),
                                    QString::asprintf("%lf", m_rates[0]),
                                    QString::asprintf("%lf", m_rates[1]),
                                    QString::asprintf("%d", m_nRateUnit),
                                    QString::asprintf("%d", m_bThirtyDays),
                                    QString::asprintf("%d", m_bAllLevels),
                                    QString::asprintf("%d", m_bUnreviewed)};
    }
    // The base is called even without a template, since it may have something of its own to save.
    CKxDoc::SaveOpenMode();
}

void CCwLxDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("利息计算表");
    definition.nTopNum = 1;
}

void CCwLxDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    // The list is emptied first so that the defaults do not pile up on existing columns. A type is
    // 100 plus the id that FindValueColumn looks for, so 120 here is the column found as 20 in
    // LoadData.
    definition.aColumns.clear();
    definition.AddColumn(102, 1414, 0, 0, QStringLiteral("账户代码/CLASSNOSTRING/LEFT"));
    definition.AddColumn(103, 2530, 0, 0, QStringLiteral("账户名称/MDBSTRING/LEFT"));
    definition.AddColumn(120, 1515, 2, 2, QStringLiteral("借向积数/NUMBER/RIGHT"));
    definition.AddColumn(121, 1313, 2, 2, QStringLiteral("借向利息/NUMBER/RIGHT"));
    definition.AddColumn(130, 1515, 2, 2, QStringLiteral("贷向积数/NUMBER/RIGHT"));
    definition.AddColumn(131, 1313, 2, 2, QStringLiteral("贷向利息/NUMBER/RIGHT"));
    CKxDoc::MakeDefaultColumns(definition);
}

int CCwLxDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    // Only the account code column, id 2, is of kind 1. All others, and a position outside the
    // definition, are of kind 2.
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    return definition.aColumns[position].nType % 100 == 2 ? 1 : 2;
}

void CCwLxDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    // The names that start with #book_ must be spelled as in SetModulePrintVariables, which
    // supplies their values. A name changed in one place has to be changed in the other.
    definition.AddHeadNote(0, 0, 1, 1, 0, QStringLiteral("科目"), QStringLiteral("科目：#book_prg_code #book_prg_name"));
    definition.AddHeadNote(0, 0, 70, 1, 0, QStringLiteral("利率"),
                           QStringLiteral("#book_rate_name：#book_rate_j～#book_rate_d‰"));
    definition.AddHeadNote(0, 0, 45, 1, 0, QStringLiteral("时段"), QStringLiteral("#book_time"));
    definition.AddHeadNote(1, 0, 48, 1, 0, QStringLiteral("页码"), QString());
    definition.AddHeadNote(1, 0, 49, 1, 0, QStringLiteral("套打页码"), QString());
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管"), QStringLiteral("主管：#co_manager"));
    definition.AddHeadNote(1, 0, 60, 1, 0, QStringLiteral("会计"), QStringLiteral("会计：________"));
    definition.AddHeadNote(1, 0, 80, 1, 0, QStringLiteral("出纳"), QStringLiteral("出纳：________"));
}

void CCwLxDoc::FillVoucherRequest(CInterestVoucherRequest& request) const
{
    request.dates[0] = m_strDates[0];
    request.dates[1] = m_strDates[1];
    request.account = m_account.CodeValue();
    // The rates are passed on as entered, not as daily rates, so they mean something only together
    // with rateUnit.
    request.rates[0] = m_rates[0];
    request.rates[1] = m_rates[1];
    request.rateUnit = m_nRateUnit;
    request.thirtyDays = m_bThirtyDays;
    request.includeUnreviewed = m_bUnreviewed;
}

// ===== The view ==================================================================================

CCwLxView::CCwLxView(QWidget* parent) : CForthView(parent) {}
CCwLxView::~CCwLxView() = default;

CCwLxDoc* CCwLxView::GetLxDoc() const
{
    return dynamic_cast<CCwLxDoc*>(GetKxDoc());
}

CCwLxView::VoucherMaker CCwLxView::SetVoucherMaker(VoucherMaker maker)
{
    VoucherMaker old = InterestVoucherMaker();
    InterestVoucherMaker() = std::move(maker);
    return old;
}

void CCwLxView::ResetView()
{
    // The number of total rows is refreshed before the base resets the view, so that the reset
    // works with the current choice of levels.
    if (CCwLxDoc* doc = GetLxDoc())
        doc->m_nTotalRows = doc->m_bAllLevels ? 0 : 1;
    CForthView::ResetView();
}

void CCwLxView::OnPrepareContextMenu(QMenu* menu)
{
    CCwLxDoc* doc = GetLxDoc();
    if (!doc)
        return;
    // Each item is inserted before the same anchor, so the menu shows them in the order of the
    // calls below.
    QAction* before = LedgerMenuAnchor(menu);
    // The action carries its command id as data and belongs to the menu, which deletes it. Its
    // enabled state is the one at the time the menu is prepared.
    auto add = [&](int id, const QString& text) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        action->setEnabled(IsCommandEnabled(id));
        menu->insertAction(before, action);
    };
    add(ID_LEDGER_VIEW_BOOK, QStringLiteral("查账"));
    add(ID_LEDGER_MAKE_VOUCHER, doc->Book() == 1 ? QStringLiteral("生成凭证") : QStringLiteral("记账"));
    menu->insertSeparator(before);
}

bool CCwLxView::IsCommandEnabled(int command)
{
    CCwLxDoc* doc = GetLxDoc();
    // Both commands need a document and a right in its module. The detail book also needs the
    // cursor in the text area, because it takes the account from the current row.
    switch (command) {
    case ID_LEDGER_MAKE_VOUCHER: return doc && HasModuleRight(doc->m_nModule, QStringLiteral("12"));
    case ID_LEDGER_VIEW_BOOK:
        return doc && m_cur.sArea == kInterestTextArea && HasModuleRight(doc->m_nModule, QStringLiteral("30"));
    default: return CForthView::IsCommandEnabled(command);
    }
}

bool CCwLxView::OnCommand(int command)
{
    switch (command) {
    case ID_LEDGER_MAKE_VOUCHER: OnMakeVoucher(); return true;
    case ID_LEDGER_VIEW_BOOK: OnViewDetailBook(); return true;
    default: return CForthView::OnCommand(command);
    }
}

bool CCwLxView::DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area)
{
    CCwLxDoc* doc = GetLxDoc();
    // Without the name column the code cell shows the account's name.
    if (!doc || area != kInterestTextArea || column != doc->FindValueColumn(2) || doc->FindValueColumn(3) >= 0)
        return false;
    // The hidden cell behind the shown columns holds the name. Alignment and wrapping are indexed
    // by definition position, so the column is translated first; the result true tells the caller
    // that the cell is drawn.
    const int position = doc->m_columnPositions.value(column, -1);
    DrawCellTextByName(row, column, dc, doc->m_rows.value(row).value(doc->m_nShownColumns), doc->m_aligns.value(position),
                       area, 0, doc->m_wraps.value(position));
    return true;
}

void CCwLxView::OnViewDetailBook()
{
    CCwLxDoc* doc = GetLxDoc();
    if (!doc || !IsCommandEnabled(ID_LEDGER_VIEW_BOOK))
        return;
    // The account is read from the shown code cell, so without that column there is nothing to
    // open. A row beyond the data or an empty code ends the command as well.
    const int code = doc->FindValueColumn(2);
    if (code < 0)
        return;
    const QString account = doc->m_rows.value(m_cur.nRow).value(code);
    if (account.isEmpty())
        return;
    // Only the unit and the account are given; the other entries stay empty but keep their places
    // in the list.
    const QStringList parameters = {doc->GetUnitCode(), account, QString(), QString(), QString(), QString(), QString()};
    CFormDataType::OpenFormDocument(104, doc->Book() == 1 ? 104 : 124, parameters);
}

void CCwLxView::OnMakeVoucher()
{
    CCwLxDoc* doc = GetLxDoc();
    // The right is checked here as well: the command can arrive without the menu.
    if (!doc || !HasModuleRight(doc->m_nModule, QStringLiteral("12")))
        return;
    // The callback receives a copy of the parameters, made at this moment. Without an installed
    // callback the command ends quietly.
    CInterestVoucherRequest request;
    doc->FillVoucherRequest(request);
    if (InterestVoucherMaker())
        InterestVoucherMaker()(doc, request);
}

// ===== Dialog 776 ===============================================================================

CInterestDlg::CInterestDlg(CKxDatabase* db, int module, const QString dates[2], const QString& account,
                           const double rates[2], int rateUnit, int thirtyDays, int allLevels, int unreviewed,
                           QWidget* parent)
    : CAccountPeriodDlg(776, db, dates, account, 0, parent), m_nModule(module), m_nRateUnit(qBound(0, rateUnit, 2)),
      m_bThirtyDays(thirtyDays), m_bAllLevels(allLevels), m_bUnreviewed(unreviewed),
      m_nPreviousUnit(qBound(0, rateUnit, 2))
{
    // The book follows from the module: module 2 works on book 2, any other on book 1. It has to
    // be known before the account record is created for it.
    m_nBook = module == 2 ? 2 : 1;
    m_account = CCwPrj(m_nBook);
    m_account.CodeValue() = account;
    // This is the id of the read-only name edit created further down, and the two must stay equal.
    m_nNameId = 1213;
    // Interest is counted up to the to date, not over it: a whole year ends on next year's 0101.
    m_bEndMayFollowYear = true;
    m_rates[0] = rates[0];
    m_rates[1] = rates[1];
    setWindowTitle(QStringLiteral("利息计算"));

    auto* grid = new QGridLayout;
    auto* unitLabel = new QLabel(QStringLiteral("单位："), this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, 0, 0);
    grid->addWidget(unit, 0, 1, 1, 3);
    // The ids stand in the order year, month, day, first for the start date and then for the end
    // date. They are listed one by one because they do not run in sequence.
    const struct
    {
        const char* label;
        int ids[3];
    } periods[] = {{"起息时间：", {1105, 1201, 1202}}, {"止息时间：", {1203, 1204, 1205}}};
    // The counter r is the current grid row; it is raised with the last item of a row, so items
    // placed earlier with plain r share that row.
    int r = 1;
    for (int k = 0; k < 2; ++k) {
        grid->addWidget(new QLabel(QString::fromUtf8(periods[k].label), this), r, 0);
        auto* row = new QHBoxLayout;
        CKxEdit* edits[3];
        const char* units[3] = {"年", "月", "日"};
        for (int i = 0; i < 3; ++i) {
            edits[i] = new CKxEdit(this);
            KxSetControlId(edits[i], periods[k].ids[i]);
            row->addWidget(edits[i]);
            row->addWidget(new QLabel(QString::fromUtf8(units[i]), this));
        }
        // The base's period check reads the dates through these pointers, so they must be set for
        // both ends before the dialog is used.
        m_pYears[k] = edits[0];
        m_pMonths[k] = edits[1];
        m_pDays[k] = edits[2];
        grid->addLayout(row, r++, 1, 1, 3);
    }
    grid->addWidget(new QLabel(QStringLiteral("科目："), this), r, 0);
    m_pAccountEdit = new CKxEdit(this);
    KxSetControlId(m_pAccountEdit, 1210);
    grid->addWidget(m_pAccountEdit, r, 1);
    auto* pick = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(pick, 1212);
    // Without this, Enter pressed in an edit could trigger the account button, as Qt makes push
    // buttons in a dialog automatic defaults.
    pick->setAutoDefault(false);
    grid->addWidget(pick, r, 2);
    auto* name = new CKxEdit(this);
    KxSetControlId(name, 1213);
    name->setReadOnly(true);
    grid->addWidget(name, r++, 3);
    auto* rateUnitBox = new QComboBox(this);
    KxSetControlId(rateUnitBox, 1000);
    grid->addWidget(rateUnitBox, r, 0);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("借向"), this));
    auto* debit = new CKxEdit(this);
    KxSetControlId(debit, 1206);
    rateRow->addWidget(debit);
    rateRow->addWidget(new QLabel(QStringLiteral("‰  贷向"), this));
    auto* credit = new CKxEdit(this);
    KxSetControlId(credit, 1209);
    rateRow->addWidget(credit);
    rateRow->addWidget(new QLabel(QStringLiteral("‰"), this));
    grid->addLayout(rateRow, r++, 1, 1, 3);
    auto* method = new QGroupBox(QStringLiteral("计息方法"), this);
    // Both radio buttons have the group box as parent, which makes them exclude each other without
    // a button group.
    auto* methodRow = new QHBoxLayout(method);
    auto* equal = new QRadioButton(QStringLiteral("等月法"), method);
    KxSetControlId(equal, 1207);
    auto* actual = new QRadioButton(QStringLiteral("实月法"), method);
    KxSetControlId(actual, 1208);
    methodRow->addWidget(equal);
    methodRow->addWidget(actual);
    grid->addWidget(method, r++, 0, 1, 4);
    auto* all = new QCheckBox(QStringLiteral("&A.所有下级子目"), this);
    KxSetControlId(all, 1053);
    // The check boxes only as wide as their captions, not the whole row.
    grid->addWidget(all, r++, 0, 1, 4, Qt::AlignLeft);
    auto* unreviewedBox = new QCheckBox(QStringLiteral("&P.包含未复核凭证"), this);
    KxSetControlId(unreviewedBox, 1158);
    grid->addWidget(unreviewedBox, r++, 0, 1, 4, Qt::AlignLeft);
    LayOutLedgerOpenDlg(this, grid);
    // The signal activated is sent only for a choice by the user. Setting the index in
    // OnInitDialog or DoDataExchange therefore does not convert the rates.
    connect(rateUnitBox, qOverload<int>(&QComboBox::activated), this, [this] { OnRateUnitChange(); });
    // The base's handlers on this dialog's own account edit and "…".
    connect(m_pAccountEdit, &QLineEdit::textEdited, this, [this] { OnEditChange(); });
    connect(pick, &QPushButton::clicked, this, [this] { OnPickAccount(); });
}

CInterestDlg::~CInterestDlg() = default;

bool CInterestDlg::OnInitDialog()
{
    // The base sets up its own controls first; the adjustments below rely on them, such as the
    // state of the unit selector.
    if (!CAccountPeriodDlg::OnInitDialog())
        return false;
    // The base's selector has no label of its own; this one goes with it.
    if (QWidget* selector = GetDlgItem(2001))
        ShowItem(2000, selector->isHidden() ? SW_HIDE : SW_SHOW, 1);
    if (m_nModule == 2)
        ShowItem(1158, SW_HIDE, 0);
    for (int id : {1206, 1209}) {
        if (auto* edit = Item<CKxEdit>(id))
            edit->SetValueSpec(QStringLiteral("NUMBER"), 16, 6);
    }
    if (auto* box = Item<QComboBox>(1000)) {
        // The entries stand in the order of the rate unit values 0, 1 and 2. They must be there
        // before UpdateData, because DoDataExchange sets no index in an empty box.
        box->clear();
        box->addItems({QStringLiteral("日利率"), QStringLiteral("月利率"), QStringLiteral("年利率")});
        box->setCurrentIndex(m_nRateUnit);
    }
    UpdateData(false);
    return true;
}

bool CInterestDlg::DoDataExchange(bool save)
{
    // The account is this dialog's 1210 with its name in 1213; the dates are the base's edits,
    // read by its period check.
    CKxVrkDlg::DoDataExchange(save);
    // The code is exchanged in both directions, the name only towards the screen, as it follows
    // from the code and is not typed.
    DDX_Text(save, 1210, m_account.CodeValue());
    if (!save)
        DDX_Text(false, 1213, m_account.NameValue());
    // The rates pass through text in both directions and are parsed back only when saving, so
    // filling the dialog does not alter the stored numbers.
    QString rates[2] = {DoubleToText(m_rates[0]), DoubleToText(m_rates[1])};
    DDX_Text(save, 1206, rates[0]);
    DDX_Text(save, 1209, rates[1]);
    if (save) {
        m_rates[0] = TextToDouble(rates[0]);
        m_rates[1] = TextToDouble(rates[1]);
    }
    if (auto* box = Item<QComboBox>(1000)) {
        if (save)
            m_nRateUnit = qMax(0, box->currentIndex());
        else if (box->count() > 0)
            box->setCurrentIndex(m_nRateUnit);
    }
    // Saving needs only the first button, since exactly one of the two counts: checked means the
    // thirty-day method, anything else the actual days. Loading sets both, so one is marked from
    // the start.
    if (auto* equal = Item<QRadioButton>(1207)) {
        if (save) {
            m_bThirtyDays = equal->isChecked() ? 1 : 0;
        } else {
            equal->setChecked(m_bThirtyDays != 0);
            if (auto* real = Item<QRadioButton>(1208))
                real->setChecked(m_bThirtyDays == 0);
        }
    }
    DDX_Check(save, 1053, m_bAllLevels);
    DDX_Check(save, 1158, m_bUnreviewed);
    return true;
}

void CInterestDlg::OnRateUnitChange()
{
    auto* box = Item<QComboBox>(1000);
    if (!box)
        return;
    // A box without a selection reports -1, which is treated as unit 0.
    const int unit = qMax(0, box->currentIndex());
    // Both rates are converted from what the edits show now, including digits typed but not yet
    // exchanged. The members m_rates follow only at the next DoDataExchange.
    for (int id : {1206, 1209}) {
        if (auto* edit = Item<CKxEdit>(id))
            edit->setText(DoubleToText(ConvertInterestRate(TextToDouble(edit->text()), m_nPreviousUnit, unit)));
    }
    // The new unit becomes the base of the next conversion. Going from day to month to year, the
    // second step must start from month; without this line it would start from day again.
    m_nPreviousUnit = unit;
}

bool CInterestDlg::CheckData()
{
    // The period is checked first, and its failure ends the check before the account and the rates
    // are looked at.
    if (!CheckPeriod())
        return false;
    // The account state is brought up to date for the code now in the edit, since m_nAccountState
    // is tested right after.
    OnEditChange();
    // Any existing account will do, and so will none; only a code the chart does not have is refused.
    if (!m_account.CodeValue().trimmed().isEmpty() && m_nAccountState == 0)
        return FailAt(m_pAccountEdit, QStringLiteral("科目不存在，请重输!"));
    const int rateIds[2] = {1206, 1209};
    for (int k = 0; k < 2; ++k) {
        // The negated comparison refuses zero, negative values and also a value that is not a
        // number. Both sides need a positive rate, even if only one is of interest; the first
        // failing edit is the one reported.
        if (!(m_rates[k] > 0.000001))
            return FailAt(rateIds[k], QStringLiteral("日利率是一个千分数，且不得小于或等“0”，请重输!"));
    }
    return true;
}
