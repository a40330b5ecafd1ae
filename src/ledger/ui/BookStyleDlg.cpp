/*
 * Builds and runs the dialog that turns a chosen main account, its auxiliary accounts, a period
 * and a style into the book requests its caller opens. The constructor creates the controls,
 * OnInitDialog fills them from the members, and from then on each change goes through
 * UpdateControlStates or RefreshAuxRow, which read the controls, reload the main account and write
 * the results back. m_bInitialized is cleared while such an exchange runs, so that list changes
 * arriving meanwhile do not start another. On OK, CheckData either tests one account with the book
 * engine or hands several accounts to RunBatch, and both leave their result in m_requests.
 */
#include "BookStyleDlg.h"

#include "BusyWindow.h"
#include "CarryOverComboCtrl.h"
#include "CwPrjCombos.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "VoucherRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The index is the style number held in m_nStyle, so the order is fixed. The names fill the style
// list when the property list gives none, and they name the style in RunBatch's message.
const char* const kBookStyleNames[7] = {"金额式", "数量式", "数量金额式", "外币式", "复币式", "数量复币式", "多栏式"};

} // namespace

// Builds the chart dialog first and then adds rows for the five auxiliary positions and the book
// options to its grid. Lists get their contents later, in OnInitDialog; here they are empty boxes
// known by their control ids.
CBookStyleDlg::CBookStyleDlg(CKxDatabase* db, int book, const QString& code, int, QWidget* parent)
    : CCwPrjDlg(db, 3, book, 2, 2, code, nullptr, 771, false, parent), m_nBook(book)
{
    // A CCwPrj(-1) stands for a position without an account; the other methods put the same value
    // back when a position is emptied.
    for (CCwPrj& a : m_aux)
        a = CCwPrj(-1);
    BuildTemplate760();
    setWindowTitle(QStringLiteral("打开账簿"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* rows = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QStringLiteral("第一子目："), this);
        KxSetControlId(label, kLabelIds[i]);
        auto* code = new CKxEdit(this);
        KxSetControlId(code, kCodeIds[i]);
        auto* pick = new QPushButton(QStringLiteral("…"), this);
        KxSetControlId(pick, kPickIds[i]);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // open a picker instead of confirming the dialog.
        pick->setAutoDefault(false);
        auto* name = new CKxEdit(this);
        KxSetControlId(name, kNameIds[i]);
        name->setReadOnly(true);
        // The group's code in the caption is the access key of the position's code.
        label->setBuddy(code);
        rows->addWidget(label, i, 0);
        rows->addWidget(code, i, 1);
        rows->addWidget(pick, i, 2);
        rows->addWidget(name, i, 3);
        // textEdited is sent for typing but not for setText, so the UpdateData(false) inside
        // RefreshAuxRow cannot call it again. The position is captured by value because the loop
        // variable is gone when the signal comes.
        connect(code, &QLineEdit::textEdited, this, [this, i] { RefreshAuxRow(i); });
        connect(pick, &QPushButton::clicked, this, [this, i] { OnPickAuxAccount(i); });
    }
    auto addCheck = [this](int id, const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        KxSetControlId(box, id);
        return box;
    };
    auto addCombo = [this](int id) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        return box;
    };
    auto* period = new QHBoxLayout;
    period->addWidget(addCheck(1124, QStringLiteral("&T.指定时段：")));
    for (int id : {2004, 2008, 2009})
        period->addWidget(addCombo(id));
    period->addWidget(addCheck(2013, QStringLiteral("至")));
    for (int id : {2011, 2012})
        period->addWidget(addCombo(id));
    period->addStretch(1);
    rows->addLayout(period, 5, 0, 1, 4);
    auto* filters = new QHBoxLayout;
    filters->addWidget(addCheck(1126, QStringLiteral("&A.包含未复核凭证")));
    filters->addWidget(addCombo(1212));
    filters->addWidget(addCheck(1125, QStringLiteral("&Z.连同子目")));
    filters->addWidget(addCheck(1137, QStringLiteral("&F.辅助账")));
    filters->addStretch(1);
    rows->addLayout(filters, 6, 0, 1, 4);
    auto* style = new QHBoxLayout;
    auto* styleLabel = new QLabel(QStringLiteral("&L.样式："), this);
    auto* styleBox = addCombo(1130);
    styleLabel->setBuddy(styleBox);
    style->addWidget(styleLabel);
    style->addWidget(styleBox);
    auto* sourceLabel = new QLabel(QStringLiteral("&F.栏优先以："), this);
    KxSetControlId(sourceLabel, 1136);
    auto* sourceBox = addCombo(1135);
    sourceLabel->setBuddy(sourceBox);
    style->addWidget(sourceLabel);
    style->addWidget(sourceBox);
    style->addStretch(1);
    rows->addLayout(style, 7, 0, 1, 4);
    auto* columns = new QHBoxLayout;
    auto* firstLabel = new QLabel(QStringLiteral("&J.首页金额栏数："), this);
    KxSetControlId(firstLabel, 1132);
    auto* firstBox = addCombo(1131);
    firstLabel->setBuddy(firstBox);
    columns->addWidget(firstLabel);
    columns->addWidget(firstBox);
    columns->addWidget(addCheck(1133, QStringLiteral("&C.隐藏空栏")));
    columns->addWidget(addCheck(1134, QStringLiteral("&H.栏续页需要日期摘要栏")));
    columns->addStretch(1);
    rows->addLayout(columns, 8, 0, 1, 4);
    if (grid)
        grid->addLayout(rows, 4, 0, 1, 2);

    // activated and clicked report the user's actions, not setCurrentIndex or setChecked. Filling
    // the controls from code therefore does not run UpdateControlStates.
    for (int id : {1130, 1135, 1131}) {
        connect(Item<QComboBox>(id), qOverload<int>(&QComboBox::activated), this, [this] { UpdateControlStates(); });
    }
    for (int id : {1124, 1137, 2013}) {
        connect(Item<QCheckBox>(id), &QCheckBox::clicked, this, [this] { UpdateControlStates(); });
    }
    // Here code is the constructor's argument again; the edit of the same name ended with the loop
    // above.
    CreateChartViews(code, nullptr);
}

CBookStyleDlg::~CBookStyleDlg() = default;

// Returns a copy of the account found by the last LoadMainAccount and does not look at the chart's
// present choice itself.
CCwPrj CBookStyleDlg::MainAccount() const
{
    return m_main;
}

// Takes the first of the codes separated by semicolons, so "1001;1002" loads 1001, and skips the
// database when that account is already held. With no code, or one that cannot be loaded, m_main
// becomes a blank account of this book.
void CBookStyleDlg::LoadMainAccount()
{
    const QString first = Chart() ? Chart()->CodeValue().section(QLatin1Char(';'), 0, 0).trimmed() : QString();
    if (first == m_main.CodeValue() && !first.isEmpty())
        return;
    m_main = CCwPrj(m_nBook);
    if (first.isEmpty())
        return;
    const QString unit = GetCurrentUnitCode();
    QString quiet;
    if (m_main.LoadByCode(m_pDatabase, m_nBook, &unit, first, false, &quiet) <= 0)
        m_main = CCwPrj(m_nBook);
}

// Brings the members into range while it fills the lists, then writes them to the controls and
// sets the states. A remembered choice that is not in its list falls back to the first entry, and
// its member to -1.
bool CBookStyleDlg::OnInitDialog()
{
    m_bInitialized = 0;
    // The caller's codes carry their group digit; the edits show them without it.
    QString given[5];
    // Copied before the base initialization, so that a data exchange with the still empty edits
    // cannot lose the caller's codes.
    for (int i = 0; i < 5; ++i)
        given[i] = m_strAuxCodes[i];
    if (!CCwPrjDlg::OnInitDialog())
        return false;
    // A given code "3012" stays whole in m_aux, while the edit receives "012".
    for (int i = 0; i < 5; ++i) {
        m_aux[i].CodeValue() = given[i];
        m_strAuxCodes[i] = given[i].mid(1);
    }

    auto* carry = Item<QComboBox>(1212);
    // The carry-over choice applies to book 1; for another book the list is hidden and the flag is
    // set to -1, so an old value does not reach the request.
    if (m_nBook == 1 && carry) {
        CLedgerBookContext context(m_pDatabase, 1);
        FillCarryOverFlagCombo(context, carry, false);
        const int found = carry->findText(QString::number(m_nCarryFlag), Qt::MatchStartsWith);
        if (m_nCarryFlag < 0 || found < 0) {
            carry->setCurrentIndex(0);
            m_nCarryFlag = -1;
        } else {
            carry->setCurrentIndex(found);
        }
    } else {
        ShowItem(1212, SW_HIDE, 0);
        m_nCarryFlag = -1;
    }
    ShowItem(1126, m_nBook == 1 ? SW_SHOW : SW_HIDE, m_nBook == 1 ? 1 : 0);

    CCwPrj counter(m_nBook);
    m_nAuxAccounts = counter.CountAuxAccounts(m_pDatabase, m_nBook);
    // Without auxiliary accounts the check box is hidden, so a value of 1 from the caller must be
    // cleared here; the user could not switch it off.
    if (m_nAuxAccounts <= 0) {
        m_nAuxAccounts = 0;
        m_bAuxBook = 0;
        ShowItem(1137, SW_HIDE, 0);
    }

    if (auto* first = Item<QComboBox>(1131)) {
        first->clear();
        // The number is padded to two characters because UpdateControlStates reads back exactly
        // two: "3 栏" gives 3 and "12栏" gives 12. The entry's index is its number less 3.
        for (int n = 3; n <= 50; ++n)
            first->addItem(QString::number(n).leftJustified(2) + QStringLiteral("栏"));
        if (m_nFirstPageColumns < 3 || m_nFirstPageColumns > 49)
            m_nFirstPageColumns = 4;
        first->setCurrentIndex(m_nFirstPageColumns - 3);
    }
    if (auto* style = Item<QComboBox>(1130)) {
        FillPropertyCombo(style, m_nBook, CCwPrj::P_PAGE, false);
        if (style->count() == 0) {
            for (int s = 0; s < 7; ++s)
                style->addItem(QString::number(s) + QString::fromUtf8(kBookStyleNames[s]));
        }
        // The leading blank is what marks this entry: UpdateControlStates takes the first
        // character, trims it to nothing and so gets -1. It is inserted after the count test,
        // which would otherwise find the list filled.
        style->insertItem(0, QStringLiteral(" 已设置样式"));
        const int found = m_nStyle < 0 ? -1 : style->findText(QString::number(m_nStyle), Qt::MatchStartsWith);
        if (found < 0)
            m_nStyle = -1;
        style->setCurrentIndex(found < 0 ? 0 : found);
    }
    if (auto* source = Item<QComboBox>(1135)) {
        source->clear();
        // Starts with blanks, so the text before the first blank is empty and reads back as -1.
        // The group entries below start with their digit and a blank, as in "2 " followed by the
        // name.
        source->addItem(QStringLiteral("  主科目子目"));
        if (m_nAuxAccounts > 0) {
            for (int g = 0; g < m_auxGroups.size() && g < 10; ++g) {
                if (!m_auxGroups[g].CodeValue().isEmpty())
                    source->addItem(QString::number(g) + u' ' + m_auxGroups[g].NameValue());
            }
        }
        const int found = m_nColumnSource < 0 ? -1 : source->findText(QString::number(m_nColumnSource) + u' ',
                                                                      Qt::MatchStartsWith);
        if (found < 0)
            m_nColumnSource = -1;
        source->setCurrentIndex(found < 0 ? 0 : found);
    }
    // The controls must hold the members before RefreshAuxRow runs, since it begins by reading the
    // edits and would take empty codes from them.
    UpdateData(false);
    m_bInitialized = 1;
    if (m_nAuxAccounts > 0) {
        for (int i = 0; i < 5; ++i)
            RefreshAuxRow(i);
    }
    UpdateControlStates();
    FitAuxPositions();
    return true;
}

// Shows the hidden position rows for a moment, measures the dialog, hides them again and takes the
// larger of the two sizes in each direction. Only the rows it showed itself are hidden again.
void CBookStyleDlg::FitAuxPositions()
{
    // One size for both states of "&F.辅助账": turning it on or off moves the lower edge of the
    // chart's list, tree and tabs, which give their room to the five positions or take it back.
    QList<QWidget*> hidden;
    if (m_nAuxAccounts > 0) {
        for (int i = 0; i < 5; ++i) {
            for (int id : {kLabelIds[i], kCodeIds[i], kNameIds[i], kPickIds[i]}) {
                QWidget* w = GetDlgItem(id);
                // isHidden tells whether the widget itself was hidden. isVisible would be false
                // for every control here as long as the dialog is not yet on the screen.
                if (w && w->isHidden()) {
                    hidden.append(w);
                    w->setVisible(true);
                }
            }
        }
    }
    // The layout has to take in the changed rows before sizeHint is asked; the same holds after
    // they are hidden again.
    if (layout())
        layout()->activate();
    const QSize fit = sizeHint();
    for (QWidget* w : hidden)
        w->setVisible(false);
    if (layout())
        layout()->activate();
    resize(fit.expandedTo(sizeHint()));
}

bool CBookStyleDlg::DoDataExchange(bool save)
{
    CCwPrjDlg::DoDataExchange(save);
    for (int i = 0; i < 5; ++i) {
        DDX_Text(save, kCodeIds[i], m_strAuxCodes[i]);
        // Labels and names are derived from the main account and m_aux, so they are written to the
        // controls but not read back.
        if (!save) {
            DDX_Text(false, kLabelIds[i], m_strLabels[i]);
            QString name = m_aux[i].NameValue();
            DDX_Text(false, kNameIds[i], name);
        }
    }
    DDX_Check(save, 1137, m_bAuxBook);
    DDX_Check(save, 1124, m_bPeriodGiven);
    DDX_Check(save, 1125, m_bWithSubAccounts);
    DDX_Check(save, 1126, m_bIncludeUnreviewed);
    DDX_Check(save, 1133, m_bHideEmptyColumns);
    DDX_Check(save, 1134, m_bRepeatDateSummary);
    return true;
}

void CBookStyleDlg::OnListItemChanged()
{
    CCwPrjDlg::OnListItemChanged();
    if (m_bInitialized)
        UpdateControlStates();
}

// Reads the controls, works out from the main account and the style which of them apply, and
// writes the labels and names back. Before initialization it leaves everything to the chart,
// because the lists are not filled yet.
void CBookStyleDlg::UpdateControlStates()
{
    if (!m_bInitialized) {
        CCwPrjDlg::UpdateControlStates();
        return;
    }
    m_bInitialized = 0;
    UpdateData(true);
    LoadMainAccount();
    for (int i = 0; i < 5; ++i) {
        const int group = m_main.GetAuxGroup(i);
        // With the auxiliary book on, all five rows are shown, but a row without a group in the
        // main account is not enabled. An account with groups in positions 0 and 1 leaves rows 2
        // to 4 visible and inactive.
        const bool on = m_bAuxBook && group >= 0;
        for (int id : {kLabelIds[i], kCodeIds[i], kNameIds[i], kPickIds[i]})
            ShowItem(id, m_bAuxBook ? SW_SHOW : SW_HIDE, on ? 1 : 0);
        const QString groupName = group >= 0 && group < m_auxGroups.size() ? m_auxGroups[group].NameValue() : QString();
        m_strLabels[i] = group >= 0 ? groupName + u'&' + QString::number(group) + QStringLiteral("：") : QString();
    }
    OnTimeRangeCheck(this);
    auto* style = Item<QComboBox>(1130);
    const QString styleText = style ? style->currentText().left(1).trimmed() : QString();
    m_nStyle = styleText.isEmpty() ? -1 : TextToInt(styleText, -1);
    // The column options belong to style 6. They are offered for -1 too, because each account then
    // brings its own style and some may be multi-column.
    const bool columns = m_nStyle == -1 || m_nStyle == 6;
    for (int id : {1132, 1131, 1133, 1134})
        ShowItem(id, columns ? SW_SHOW : SW_HIDE, columns ? 1 : 0);
    const bool source = columns && m_nAuxAccounts > 0;
    for (int id : {1136, 1135})
        ShowItem(id, source ? SW_SHOW : SW_HIDE, source ? 1 : 0);
    auto* sourceBox = Item<QComboBox>(1135);
    const QString sourceText = sourceBox ? sourceBox->currentText().section(QLatin1Char(' '), 0, 0) : QString();
    m_nColumnSource = sourceText.isEmpty() ? -1 : TextToInt(sourceText, -1);
    auto* first = Item<QComboBox>(1131);
    const QString firstText = first ? first->currentText().left(2).trimmed() : QString();
    m_nFirstPageColumns = firstText.isEmpty() ? 4 : TextToInt(firstText, 4);
    UpdateData(false);
    m_bInitialized = 1;
    CCwPrjDlg::UpdateControlStates();
    // The auxiliary positions take the place of the chart's editing buttons (after the chart
    // has set their states).
    for (int id : {1408, 1409, 1410, 1414, 1415, 1416, 1412, 1413}) {
        // When the auxiliary book is off the buttons are only made visible again; the enabled
        // state the chart has just given them stays as it is.
        if (m_bAuxBook)
            ShowItem(id, SW_HIDE);
        else if (QWidget* button = GetDlgItem(id))
            button->setVisible(true);
    }
}

// Reloads one position from what its edit holds. The group digit is put before the text, so "015"
// in a position of group 2 is looked up as "2015". A position without a group loses its text and
// account.
void CBookStyleDlg::RefreshAuxRow(int position)
{
    UpdateData(true);
    LoadMainAccount();
    const int group = m_main.GetAuxGroup(position);
    if (group < 0) {
        m_strAuxCodes[position].clear();
        m_aux[position] = CCwPrj(-1);
    } else {
        const QString code = QString::number(group) + m_strAuxCodes[position].trimmed();
        const QString unit = GetCurrentUnitCode();
        m_aux[position] = CCwPrj(-1);
        QString quiet;
        // A code that is not found is still kept in m_aux, without a name. The request then
        // carries it to ResolveBookAccount, which can report it, instead of the position passing
        // for empty.
        if (m_aux[position].LoadByCode(m_pDatabase, -1, &unit, code, false, &quiet) <= 0) {
            m_aux[position] = CCwPrj(-1);
            m_aux[position].CodeValue() = code;
        }
    }
    // The earlier value is put back rather than 1, so a call made during another exchange does not
    // end that one's protection.
    const bool was = m_bInitialized;
    m_bInitialized = 0;
    UpdateData(false);
    m_bInitialized = was;
}

// Opens a chart on the position's group, starting at the code typed so far, and does nothing if
// the main account has no group there.
void CBookStyleDlg::OnPickAuxAccount(int position)
{
    UpdateData(true);
    LoadMainAccount();
    const int group = m_main.GetAuxGroup(position);
    if (group < 0)
        return;
    CCwPrjDlg chart(m_pDatabase, 1, -1, 0, -1, QString::number(group) + m_strAuxCodes[position].trimmed(), nullptr,
                    760, true, this);
    if (chart.DoModal() == IDOK && chart.Chart()) {
        const QString picked = chart.Chart()->CodeValue().trimmed();
        // The picked code loses its group digit and must be in the edit before RefreshAuxRow,
        // which reads the edit first and would otherwise bring back the old text.
        m_strAuxCodes[position] = picked.mid(1);
        UpdateData(false);
    }
    RefreshAuxRow(position);
    if (QWidget* edit = GetDlgItem(kCodeIds[position]))
        edit->setFocus();
}

// Asks the engine for the books that match the choices, puts them into m_requests and lets the
// user confirm their number. Any answer but Yes empties the list and returns false, as does
// finding none.
bool CBookStyleDlg::RunBatch(const CVoucherLine& request)
{
    CBookRequest book;
    book.pageStyle = m_nStyle;
    book.includeUnreviewed = m_bIncludeUnreviewed != 0;
    book.carryFlag = m_nCarryFlag;
    book.periodGiven = m_bPeriodGiven != 0;
    book.year = m_strYear;
    book.months[0] = m_strMonth1;
    book.months[1] = m_strMonth2;
    book.days[0] = m_strDay1;
    book.days[1] = m_strDay2;
    book.auxBook = m_bAuxBook != 0;
    book.account = request;
    int found = 0;
    {
        // The inner block ends the busy state before the question appears.
        CBusyWindow busy;
        CLedgerBookContext context(m_pDatabase, m_nBook);
        found = context.ListAccountAuxCombinations(m_nStyle, book, m_nColumnSource, m_bWithSubAccounts != 0,
                                                   m_requests);
    }
    if (found > 0) {
        const int answer = KxMessageBox(
            QStringLiteral("适合指定条件的账页的账户共有") + QString::number(found) + QStringLiteral("个，要打开他们吗？"), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES)
            return true;
        m_requests.clear();
        return false;
    }
    m_requests.clear();
    QString message;
    if (m_nStyle < 0)
        message = QStringLiteral("成批打开：指定条件的账户全为空账户！");
    else
        message = QStringLiteral("成批打开：指定条件的账户中没有默认样式为“")
                  + QString::fromUtf8(kBookStyleNames[qBound(0, m_nStyle, 6)]) + QStringLiteral("”的账户，")
                  + QStringLiteral("或虽有此种样式账户，但是空账户！");
    return FailAt(1130, message);
}

// Checks the chart's own data first, then drops auxiliary codes that do not apply, and finally
// builds one request or a batch. False is returned when no account is chosen.
bool CBookStyleDlg::CheckData()
{
    if (!CCwPrjDlg::CheckData())
        return false;
    if (m_nBook == 1) {
        auto* carry = Item<QComboBox>(1212);
        const QString text = carry ? carry->currentText().section(QLatin1Char(' '), 0, 0).trimmed() : QString();
        m_nCarryFlag = text.isEmpty() ? -1 : TextToInt(text.left(1), -1);
    }
    LoadMainAccount();
    for (int i = 0; i < 5; ++i) {
        if (!m_bAuxBook || m_main.GetAuxGroup(i) < 0) {
            m_strAuxCodes[i].clear();
            m_aux[i] = CCwPrj(-1);
        }
    }
    UpdateData(false);
    const QString codes = Chart() ? Chart()->CodeValue().trimmed() : QString();
    QStringList fields;
    const int count = SplitText(codes, fields, QLatin1Char(';'));
    if (count == 0)
        return false;
    CVoucherLine request;
    request.KNO = codes;
    // The positions follow the groups of the first account, so with several accounts no auxiliary
    // codes are passed on.
    for (int i = 0; i < 5; ++i)
        request.K[i] = count > 1 ? QString() : m_aux[i].CodeValue();
    m_requests.clear();
    if (count > 1 || m_bWithSubAccounts)
        return RunBatch(request);

    CLedgerBookContext context(m_pDatabase, m_nBook);
    int family = 0;
    bool auxBook = m_bAuxBook != 0;
    int style = m_nStyle;
    int column = m_nColumnSource;
    CCwPrj chart(m_nBook);
    CCwPrj aux[5] = {CCwPrj(-1), CCwPrj(-1), CCwPrj(-1), CCwPrj(-1), CCwPrj(-1)};
    int error = 0;
    // The check works on copies of the request and the choices; what is stored on success is the
    // request as the user made it.
    CVoucherLine line = request;
    // A result that is not positive still counts as accepted when no error was set.
    if (context.ResolveBookAccount(false, &family, auxBook, style, column, line, chart, aux, &error) > 0 || error == 0) {
        m_requests.append(request);
        return true;
    }
    QWidget* view = GetMainView();
    // In this range the last digit is the position and the tens tell what to show: 13 names the
    // typed code of position 3, 23 the code and name of its account. The focus goes to that
    // position's edit.
    if (error >= 10 && error < 30) {
        const int i = error % 10;
        const int group = m_main.GetAuxGroup(i);
        const QString groupName = group >= 0 && group < m_auxGroups.size() ? m_auxGroups[group].NameValue() : QString();
        const QString item = error < 20 ? m_strAuxCodes[i] : m_aux[i].CodeValue() + m_aux[i].NameValue();
        return FailAt(kCodeIds[i], BookAccountErrorText(error, groupName, item));
    }
    return FailAt(view, BookAccountErrorText(error));
}
