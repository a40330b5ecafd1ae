/*
 * Shows the exchange rates of one currency at a time and lets the user add, modify and delete
 * them. The dialog fills its combo from table WBT and hands the chosen code to the list, which
 * loads that currency's rows and opens the editor for one rate. The editor writes to the database
 * itself and leaves the saved rate in m_rate, whose date the list then uses to reload and select
 * the row. Adding, modifying and deleting depend on MayChangeExchangeRates, which is asked once
 * more just before data is written.
 */
#include "ExchangeRateDlg.h"

#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDateEdits.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerDlgParts.h"
#include "OperatingEnvironment.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

bool MayChangeExchangeRates()
{
    // The right in either module 1 or module 2 is enough, but the unit access check must pass in
    // both cases, hence the parentheses.
    return (HasModuleRight(1, QStringLiteral("07")) || HasModuleRight(2, QStringLiteral("07")))
        && CheckUnitAccess(QString(), false);
}

// ===== The list ================================================================================

CExchangeRateList::CExchangeRateList(QWidget* parent) : CKxListCtrl(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Opening needs just one selected row and no right, while modifying needs both. Deleting does not
// look at the selection here; OnDelete leaves by itself when nothing is selected.
bool CExchangeRateList::IsCommandAllowed(int id) const
{
    switch (id) {
    case ID_KX_NEW:
    case ID_KX_DELETE:
        return MayChangeExchangeRates();
    case ID_KX_OPEN:
        return GetSelectedRows().size() == 1;
    case ID_KX_MODIFY:
        return GetSelectedRows().size() == 1 && MayChangeExchangeRates();
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        return false;
    default:
        return true;
    }
}

void CExchangeRateList::AddContextMenuItems(QMenu* menu)
{
    RemoveLedgerClipboardItems(menu);
}

void CExchangeRateList::SetupColumns()
{
    SetColumns({QStringLiteral("设置日期"), QStringLiteral("外币数"), QStringLiteral("本位币数")}, {90, 90, 90});
}

// Column 0 keeps the rate's date text unformatted because OnModify reads it back from the row as
// the key of the rate to load and replace.
void CExchangeRateList::LoadRows()
{
    DeleteAllRows();
    QList<CExchangeRate> rates;
    CExchangeRate().LoadOfCurrency(m_strCurrency, rates, m_pDatabase);
    for (const CExchangeRate& r : rates)
        AddRow({r.T, FormatNumber(r.MY1, 0, 0, 6), FormatNumber(r.MY2, 0, 0, 6)});
    // The dialog refreshes its control states on this signal. Reload causes it twice: here, and
    // again in ReloadLedgerList once the row has been selected, so that the states match the final
    // selection.
    emit rowsLoaded();
}

void CExchangeRateList::Reload(const QString& select, int ordered)
{
    ReloadLedgerList(this, select, ordered);
}

void CExchangeRateList::OnAdd()
{
    if (!IsCommandEnabled(ID_KX_NEW) || m_strCurrency.isEmpty())
        return;
    // Each saved rate is followed by a fresh editor, so several can be entered in a row; leaving
    // the editor without OK ends the loop. The list is reloaded after every save and shows the new
    // rate behind the next editor.
    for (;;) {
        CExchangeRateEditDlg editor(m_pDatabase, m_strCurrency, QString(), true, window());
        if (editor.DoModal() != IDOK)
            break;
        Reload(editor.m_rate.T);
    }
}

void CExchangeRateList::OnModify()
{
    if (!IsCommandEnabled(ID_KX_MODIFY))
        return;
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    CExchangeRateEditDlg editor(m_pDatabase, m_strCurrency, GetItemText(row, 0), false, window());
    // The editor may have changed the date, so the row is looked up by the saved date and not by
    // the one read from the list.
    if (editor.DoModal() == IDOK)
        Reload(editor.m_rate.T);
}

void CExchangeRateList::OnDelete()
{
    if (!IsCommandEnabled(ID_KX_DELETE))
        return;
    const QStringList dates = GetSelectedTexts();
    if (dates.isEmpty())
        return;
    if (KxMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // The right is tested again after the question because the message box may have stayed open
    // for a long time.
    if (!MayChangeExchangeRates())
        return;
    // The log text is the currency followed by each date and a blank, for example "20240101
    // 20240201 ". It is logged only after the deletion has succeeded.
    QString note = FormatString("删除科目<%s>下列时间的汇率：", m_strCurrency);
    for (const QString& date : dates)
        note += date + u' ';
    if (!DeleteExchangeRates(m_strCurrency, dates, m_pDatabase)) {
        KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONHAND);
        return;
    }
    // The first deleted date is normally gone by now; with `ordered` set to 1 the reload then
    // falls back to the last row if the search finds nothing, so a selection remains.
    Reload(dates.first(), 1);
    CKxLogTask(3, note);
}

// ===== The dialog ===============================================================================

CExchangeRateDlg::CExchangeRateDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(764, db, parent)
{
    setWindowTitle(QStringLiteral("外币汇率..."));
    m_bEnterMovesFocus = false;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&W.外币："), this);
    m_currencies = new QComboBox(this);
    KxSetControlId(m_currencies, 1091);
    label->setBuddy(m_currencies);
    top->addWidget(label);
    top->addWidget(m_currencies, 1);
    layout->addLayout(top);
    m_list = new CExchangeRateList(this);
    KxSetControlId(m_list, 1033);
    // The list needs a database of its own for loading, deleting and opening editors. Without one
    // given to the dialog it takes the context's, which is why OnInitDialog also queries through
    // the list's pointer.
    m_list->m_pDatabase = m_pDatabase ? m_pDatabase : KxContext().GetDatabase();
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // IDCANCEL is passed as the plain button and is therefore not connected as a command; the
    // other three go through ConnectCommandButton.
    AddLedgerDlgButtons(this, buttons, {{1030, u"&A.增加"}, {1036, u"&R.修改"}, {1037, u"&D.删除"}, {IDCANCEL, u"&X.关闭"}},
                        IDCANCEL, [this](QWidget* button) { ConnectCommandButton(button); });
    layout->addLayout(buttons);
    connect(m_currencies, QOverload<int>::of(&QComboBox::activated), this, [this] { OnCurrencyChosen(); });
    resize(360, 320);
}

CExchangeRateDlg::~CExchangeRateDlg() = default;

// The two lists run in parallel: 1030 belongs to new, 1036 to modify and 1037 to delete. The ids
// must match the buttons made in the constructor.
void CExchangeRateDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    commands << ID_KX_NEW << ID_KX_MODIFY << ID_KX_DELETE;
    buttons << 1030 << 1036 << 1037;
}

bool CExchangeRateDlg::OnInitDialog()
{
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list->SetupColumns();
    CKxVrkDlg::OnInitDialog();
    connect(m_list, &CKxListCtrl::rowsLoaded, this, [this] { UpdateControlStates(); });
    QStringList columns[2];
    m_list->m_pDatabase->QueryStringColumns(QStringLiteral("Select rtrim(KNO),rtrim(NA) From WBT Order By KNO"),
                                            QString(), QVariantList(), columns, 2);
    // An entry reads as code, blank, name. OnCurrencyChosen cuts the text at the blank to get the
    // code back, so this form must be kept.
    for (int i = 0; i < columns[0].size(); ++i)
        m_currencies->addItem(columns[0].at(i) + u' ' + columns[1].value(i));
    if (m_currencies->count() == 0) {
        KxMessageBox(QStringLiteral("未设置外币！"), MB_OK | MB_ICONHAND);
        // Closing is queued so that it runs from the event loop after this function has returned,
        // not in the middle of the initialisation.
        QMetaObject::invokeMethod(this, [this] { done(IDCANCEL); }, Qt::QueuedConnection);
        return true;
    }
    m_currencies->setCurrentIndex(0);
    // Setting the index from code does not emit `activated`, so the first currency has to be
    // loaded by an explicit call.
    OnCurrencyChosen();
    return true;
}

void CExchangeRateDlg::OnCurrencyChosen()
{
    const QString code = CutAtBlank(m_currencies->currentText());
    // Choosing the shown currency again keeps the rows and the selection as they are.
    if (code == m_list->m_strCurrency)
        return;
    m_list->m_strCurrency = code;
    m_list->LoadRows();
    m_list->setFocus();
    if (m_list->GetRowCount() > 0)
        m_list->SelectRow(0);
    UpdateControlStates();
}

void CExchangeRateDlg::OnOK()
{
    m_list->setFocus();
    KxSendCommand(m_list, ID_KX_MODIFY);
    UpdateControlStates();
}

// ===== The editor ===============================================================================

CExchangeRateEditDlg::CExchangeRateEditDlg(CKxDatabase* db, const QString& currency, const QString& date, bool add,
                                           QWidget* parent)
    : CKxAppDlg(765, db, parent), m_strCurrency(currency), m_bAdd(add), m_strOldDate(add ? QString() : date)
{
    // The date is split over three edits, 1009 for the year, 1062 for the month and 1063 for the
    // day; the label's shortcut leads to the year. The amounts are in 1010 and 1011.
    auto* grid = new QGridLayout(this);
    auto edit = [this](int id) {
        auto* e = new CKxEdit(this);
        KxSetControlId(e, id);
        return e;
    };
    auto* dateLabel = new QLabel(QStringLiteral("&1.设置时间："), this);
    auto* dateRow = new QHBoxLayout;
    const struct
    {
        int id;
        const char16_t* unit;
    } parts[] = {{1009, u"年"}, {1062, u"月"}, {1063, u"日"}};
    for (const auto& part : parts) {
        CKxEdit* e = edit(part.id);
        if (part.id == 1009)
            dateLabel->setBuddy(e);
        dateRow->addWidget(e);
        dateRow->addWidget(new QLabel(QString::fromUtf16(part.unit), this));
    }
    grid->addWidget(dateLabel, 0, 0);
    grid->addLayout(dateRow, 0, 1);
    auto* foreignLabel = new QLabel(QStringLiteral("&2.外 币 数："), this);
    CKxEdit* foreign = edit(1010);
    foreignLabel->setBuddy(foreign);
    grid->addWidget(foreignLabel, 1, 0);
    grid->addWidget(foreign, 1, 1);
    auto* baseLabel = new QLabel(QStringLiteral("&3.本位币数："), this);
    CKxEdit* base = edit(1011);
    baseLabel->setBuddy(base);
    grid->addWidget(baseLabel, 2, 0);
    grid->addWidget(base, 2, 1);
    grid->addLayout(MakeLedgerConfirmRow(this), 3, 0, 1, 2);
}

bool CExchangeRateEditDlg::OnInitDialog()
{
    setWindowTitle(m_bAdd ? QStringLiteral("增加汇率...") : QStringLiteral("修改汇率..."));
    Item<CKxEdit>(1010)->SetValueSpec(QStringLiteral("NUMBER"), 14, 6);
    Item<CKxEdit>(1011)->SetValueSpec(QStringLiteral("NUMBER"), 14, 6);
    QString date;
    if (m_bAdd) {
        const QDate today = QDate::currentDate();
        // A new rate is proposed for today's month and day in the year m_nPY of the environment:
        // with 2023 there and 5 March today the text is "20230305".
        date = FormatString("%d%s%s", GetAppEnvironment().m_nPY, today.toString(QStringLiteral("MM")),
                            today.toString(QStringLiteral("dd")));
        // The foreign amount starts at 100, so the user only has to type what 100 units are worth
        // in the base currency.
        m_strForeign = QStringLiteral("100");
        m_strBase.clear();
    } else {
        date = m_strOldDate;
        m_rate.LoadAtDate(m_strCurrency, m_strOldDate, m_pDatabase);
        m_strForeign = DoubleToText(m_rate.MY1);
        m_strBase = DoubleToText(m_rate.MY2);
    }
    m_rate.T = date;
    SetDateEdits(Item<CKxEdit>(1009), Item<CKxEdit>(1062), Item<CKxEdit>(1063), date);
    if (!CKxAppDlg::OnInitDialog())
        return false;
    // The amount strings prepared above reach their edits only through this call; the date was put
    // into its edits directly.
    UpdateData(false);
    return true;
}

// Only the two amounts are exchanged here. CheckAndSave reads the date from its three edits
// itself.
bool CExchangeRateEditDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1010, m_strForeign);
    DDX_Text(save, 1011, m_strBase);
    return true;
}

// Works on a local rate and copies it to m_rate only once it is stored, so a failed attempt leaves
// m_rate as it was. Failures after the date check go through FailAt with the id of the edit
// concerned.
bool CExchangeRateEditDlg::CheckAndSave()
{
    QString date;
    if (!GetDateFromEdits(GetDlgItem(1009), GetDlgItem(1062), GetDlgItem(1063), date))
        return false;
    CExchangeRate rate;
    rate.T = date;
    rate.MY1 = TextToDouble(m_strForeign);
    rate.MY2 = TextToDouble(m_strBase);
    // Zero, negative amounts and anything below 0.000001 are refused, for the base amount as well.
    if (rate.MY1 < 1e-6)
        return FailAt(1010, QStringLiteral("外币数不合理，重输一数!"));
    if (rate.MY2 < 1e-6)
        return FailAt(1011, QStringLiteral("本位币数不合理，重输一数!"));
    if (!MayChangeExchangeRates())
        return FailAt(1010, QStringLiteral("没有修改外币汇率的权限！"));
    // `taken` tells a date that already has a rate from a database error: the first points to the
    // day edit, the second shows the database's message. Replace also gets the old date, since the
    // edited date may differ from the one the rate was stored under.
    bool taken = false;
    const bool stored = m_bAdd ? rate.Insert(m_strCurrency, m_pDatabase, &taken)
                               : rate.Replace(m_strCurrency, m_strOldDate, m_pDatabase, &taken);
    if (!stored) {
        if (taken)
            return FailAt(1063, QStringLiteral("当前设置日期的汇率已存在，重新指定一个日期！"));
        return FailAt(1010, m_pDatabase->LastError());
    }
    m_rate = rate;
    CKxLogTask(3, FormatString(m_bAdd ? "设置外币(%s)的汇率，时间：%s" : "修改外币(%s)的汇率，时间：%s", m_strCurrency,
                               date));
    return true;
}
