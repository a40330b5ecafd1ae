/*
 * Lets the user narrow the records of an activity book by accounts, summary, amount and period.
 * The codes in m_line carry a leading group digit outside the dialog: OnInitDialog moves it into
 * m_groups and strips it, and CheckData puts it back before the dialog closes. In between, the
 * fields hold bare codes and m_groups decides which rows can be used. The handlers first read all
 * fields into the members, change one of them and write everything back, so that other typed input
 * survives.
 */
#include "BookFilterDlg.h"

#include "CwPrj.h"
#include "CwPrjCombos.h"
#include "CwPrjDlg.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Only stores the request and builds the controls. The lists are filled and the codes converted in
// OnInitDialog, so a caller can still set inherited members such as m_bRange before DoModal.
CBookFilterDlg::CBookFilterDlg(CKxDatabase* db, int book, CVoucherLine line, const QString& summary,
                               const QString& amountFrom, const QString& amountTo, const QString& year,
                               const QString& month1, const QString& month2, const QString& day1, const QString& day2,
                               int includeUnreviewed, int auxRecords, int periodGiven, QWidget* parent)
    : CKxVrkDlg(772, db, parent, 128), m_nBook(book), m_line(std::move(line)), m_strSummary(summary),
      m_bIncludeUnreviewed(includeUnreviewed), m_bAuxRecords(auxRecords)
{
    m_strAmounts[0] = amountFrom;
    m_strAmounts[1] = amountTo;
    m_strYear = year;
    m_strMonth1 = month1;
    m_strMonth2 = month2;
    m_strDay1 = day1;
    m_strDay2 = day2;
    m_bPeriodGiven = periodGiven;
    m_bYearOptional = false;
    m_bMonthOptional = false;

    setWindowTitle(QStringLiteral("请筛选活动账簿记录"));
    auto* grid = new QGridLayout;
    int r = 0;
    auto addEdit = [this](int id) {
        auto* edit = new CKxEdit(this);
        KxSetControlId(edit, id);
        return edit;
    };
    auto addButton = [this](int id, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        KxSetControlId(button, id);
        // Push buttons in a dialog can take over the Enter key when they have the focus. Switching
        // that off leaves Enter with the confirming button.
        button->setAutoDefault(false);
        return button;
    };
    auto* mainLabel = new QLabel(QStringLiteral("&K.主科目："), this);
    CKxEdit* mainEdit = addEdit(1031);
    // A label's "&" shortcut works only through a buddy, which receives the focus when the key is
    // pressed.
    mainLabel->setBuddy(mainEdit);
    grid->addWidget(mainLabel, r, 0);
    grid->addWidget(mainEdit, r, 1);
    QPushButton* mainPick = addButton(1036, QStringLiteral("…"));
    grid->addWidget(mainPick, r++, 2);
    connect(mainPick, &QPushButton::clicked, this, [this] { OnPickMainAccount(); });
    // Index i ties together the three id tables, m_line.K[i] and m_groups[i], so their order must
    // stay the same.
    for (int i = 0; i < 5; ++i) {
        auto* group = new QComboBox(this);
        KxSetControlId(group, kGroupIds[i]);
        grid->addWidget(group, r, 0);
        grid->addWidget(addEdit(kCodeIds[i]), r, 1);
        QPushButton* pick = addButton(kPickIds[i], QStringLiteral("…"));
        grid->addWidget(pick, r++, 2);
        connect(pick, &QPushButton::clicked, this, [this, i] { OnPickAuxAccount(i); });
        // activated is sent for user choices only. Preselecting a group in OnInitDialog therefore
        // does not run OnGroupCloseUp, which could clear the codes that came in.
        connect(group, qOverload<int>(&QComboBox::activated), this, [this, i] { OnGroupCloseUp(i); });
    }
    auto* summaryLabel = new QLabel(QStringLiteral("&Z.摘要："), this);
    CKxEdit* summaryEdit = addEdit(1138);
    summaryLabel->setBuddy(summaryEdit);
    grid->addWidget(summaryLabel, r, 0);
    grid->addWidget(summaryEdit, r++, 1, 1, 2);

    auto* period = new QHBoxLayout;
    auto* given = new QCheckBox(QStringLiteral("&T.指定时段："), this);
    KxSetControlId(given, 1124);
    period->addWidget(given);
    for (int id : {2004, 2008, 2009}) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        period->addWidget(box);
    }
    auto* range = new QCheckBox(QStringLiteral("至"), this);
    KxSetControlId(range, 2013);
    period->addWidget(range);
    for (int id : {2011, 2012}) {
        auto* box = new QComboBox(this);
        KxSetControlId(box, id);
        period->addWidget(box);
    }
    grid->addLayout(period, r++, 0, 1, 3);
    // Both boxes share one handler, which OnInitDialog also calls once so that the period controls
    // match the initial state.
    connect(given, &QCheckBox::clicked, this, [this] { OnTimeRangeCheck(this); });
    connect(range, &QCheckBox::clicked, this, [this] { OnTimeRangeCheck(this); });

    auto* amounts = new QHBoxLayout;
    auto* amountLabel = new QLabel(QStringLiteral("&E.金额："), this);
    CKxEdit* from = addEdit(1140);
    amountLabel->setBuddy(from);
    amounts->addWidget(amountLabel);
    amounts->addWidget(from);
    amounts->addWidget(new QLabel(QStringLiteral("～"), this));
    amounts->addWidget(addEdit(1141));
    grid->addLayout(amounts, r++, 0, 1, 3);
    auto* unreviewed = new QCheckBox(QStringLiteral("&A.包含未复核凭证"), this);
    KxSetControlId(unreviewed, 1145);
    auto* aux = new QCheckBox(QStringLiteral("&F.辅助账记录"), this);
    KxSetControlId(aux, 1146);
    grid->addWidget(unreviewed, r, 0, 1, 2);
    grid->addWidget(aux, r++, 2);
    auto* unitLabel = new QLabel(this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, r, 0);
    grid->addWidget(unit, r++, 1, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("打开(&O)"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
}

CBookFilterDlg::~CBookFilterDlg() = default;

// With digit 3, "015;021" becomes "3015;3021", and a negative digit turns that back into
// "015;021". 0 counts as a real group and is put in front like the others.
QString CBookFilterDlg::ConvertCodes(const QString& codes, int digit)
{
    QStringList parts;
    SplitText(codes, parts, QLatin1Char(';'), QChar(), false, true);
    for (QString& part : parts)
        part = digit >= 0 ? QString::number(digit) + part : part.mid(1);
    return JoinStringArray(parts, QStringLiteral(";"), false, true);
}

bool CBookFilterDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    InitUnitSelector(2000, 2001, 2, 1, QString(), QStringLiteral("全部"));

    // Digits, ";" and the two wildcards of the back end.
    const QString wildcards = m_pDatabase && m_pDatabase->GetType() == 0 ? QStringLiteral("?*") : QStringLiteral("_%");
    // The wildcards differ by database type, and without a database the "_%" pair is used. The ";"
    // must be allowed because a field can hold several codes.
    const QString spec = QStringLiteral("STRING 0123456789;") + wildcards;
    for (int id : {1031, kCodeIds[0], kCodeIds[1], kCodeIds[2], kCodeIds[3], kCodeIds[4]}) {
        if (auto* edit = Item<CKxEdit>(id))
            edit->SetValueSpec(spec, 255);
    }

    CLedgerBookContext usage(m_pDatabase, 1);
    // The context's line afterwards tells for each position how the groups are used. The code
    // below reads "=" as a free choice, an empty text as an unused position and anything else as
    // the one group number.
    const bool anyAux = usage.ListAuxUsage() != 0;
    QList<CCwPrj> groups;
    CCwPrj::GetAuxGroups(m_pDatabase, groups);
    for (int i = 0; i < 5; ++i) {
        auto* combo = Item<QComboBox>(kGroupIds[i]);
        // Group 9 (external units) belongs to the fifth position alone.
        QList<CCwPrj> offered;
        // The index in the list is taken as the group digit, so this depends on GetAuxGroups
        // returning the groups in digit order.
        for (int g = 0; g < groups.size(); ++g) {
            if ((g == 9) == (i == 4))
                offered.append(groups[g]);
        }
        if (combo)
            FillAuxGroupCombo(combo, offered, 1);
        QString& code = m_line.K[i];
        const QString used = usage.m_line.K[i].trimmed();
        // The digit has to be read before the next step strips it: "3015;3021" gives group 3 and
        // leaves "015;021". Only the first code is looked at, as one position holds codes of one
        // group.
        m_groups[i] = code.trimmed().isEmpty() ? -1 : TextToInt(code.left(1), -1);
        code = ConvertCodes(code, -1);
        // The combo is open where the voucher lines leave the group free, or where they use no
        // auxiliary accounts at all and there is more than one entry to pick from.
        if (combo)
            combo->setEnabled(used == QStringLiteral("=") || (!anyAux && combo->count() > 1));
        // Outside the free case the group follows the voucher lines and overrides the one that
        // came with the request.
        if (used != QStringLiteral("="))
            m_groups[i] = used.isEmpty() ? -1 : TextToInt(used, -1);
        if (combo)
            SelectEntry(combo, m_groups[i] >= 0 ? QString::number(m_groups[i]) : QString());
        if (used.isEmpty())
            code.clear();
    }
    if (auto* edit = Item<CKxEdit>(1138))
        edit->SetValueSpec(QStringLiteral("MDBSTRING"), 100);
    for (int id : {1140, 1141}) {
        if (auto* edit = Item<CKxEdit>(id))
            edit->SetValueSpec(QStringLiteral("NUMBER"), 18, 6);
    }
    // Comes after the loop so that the fields receive the stripped codes. EnableRow and the period
    // handler then adjust the controls to the groups and flags just settled.
    UpdateData(false);
    for (int i = 0; i < 5; ++i)
        EnableRow(i);
    OnTimeRangeCheck(this);
    return true;
}

// The groups are not exchanged here. OnGroupCloseUp updates m_groups as soon as the user picks
// one, and CheckData depends on that value.
bool CBookFilterDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    for (int i = 0; i < 5; ++i)
        DDX_Text(save, kCodeIds[i], m_line.K[i]);
    DDX_Text(save, 1031, m_line.KNO);
    DDX_Text(save, 1138, m_strSummary);
    DDX_Text(save, 1140, m_strAmounts[0]);
    DDX_Text(save, 1141, m_strAmounts[1]);
    DDX_Check(save, 1145, m_bIncludeUnreviewed);
    DDX_Check(save, 1146, m_bAuxRecords);
    DDX_Check(save, 1124, m_bPeriodGiven);
    return true;
}

// Without a group a code could not be given its digit, so the field and its button are off. Group
// 0 is valid, hence the comparison with >= 0.
void CBookFilterDlg::EnableRow(int position)
{
    const bool on = m_groups[position] >= 0;
    ShowItem(kCodeIds[position], SW_SHOW, on ? 1 : 0);
    ShowItem(kPickIds[position], SW_SHOW, on ? 1 : 0);
}

void CBookFilterDlg::OnPickMainAccount()
{
    // Reads all fields first, because the UpdateData(false) after a pick rewrites every bound
    // field and would otherwise undo what was typed. The chart opens at the first account of the
    // list, and the picked one replaces the whole list.
    UpdateData(true);
    CCwPrjDlg chart(m_pDatabase, 3, m_nBook, 0, -1, m_line.KNO.section(QLatin1Char(';'), 0, 0), nullptr, 760, true,
                    this);
    if (chart.DoModal() == IDOK && chart.Chart()) {
        m_line.KNO = chart.Chart()->CodeValue().trimmed();
        UpdateData(false);
    }
    if (QWidget* edit = GetDlgItem(1031))
        edit->setFocus();
}

void CBookFilterDlg::OnPickAuxAccount(int position)
{
    UpdateData(true);
    const int group = m_groups[position];
    if (group < 0)
        return;
    // The chart needs full codes: group 3 with "015;021" opens at "3015", and with an empty field
    // at "3". The picked code loses its digit again before it is shown.
    QString start = ConvertCodes(m_line.K[position], group);
    if (start.isEmpty())
        start = QString::number(group);
    CCwPrjDlg chart(m_pDatabase, 3, -1, 0, -1, start.section(QLatin1Char(';'), 0, 0), nullptr, 760, true, this);
    if (chart.DoModal() == IDOK && chart.Chart()) {
        m_line.K[position] = ConvertCodes(chart.Chart()->CodeValue().trimmed(), -1);
        UpdateData(false);
    }
    if (QWidget* edit = GetDlgItem(kCodeIds[position]))
        edit->setFocus();
}

void CBookFilterDlg::OnGroupCloseUp(int position)
{
    UpdateData(true);
    auto* combo = Item<QComboBox>(kGroupIds[position]);
    const QString entry = combo ? combo->currentText().trimmed() : QString();
    const int group = entry.isEmpty() ? -1 : TextToInt(entry.left(1), -1);
    // Codes belong to their group, so a real change clears them, while choosing the same group
    // again keeps them. The blank entry gives -1 and switches the row off.
    if (group != m_groups[position]) {
        m_groups[position] = group;
        m_line.K[position].clear();
        UpdateData(false);
    }
    EnableRow(position);
}

bool CBookFilterDlg::CheckData()
{
    const double low = TextToDouble(m_strAmounts[0]);
    const double high = TextToDouble(m_strAmounts[1]);
    // Limits entered the wrong way round are exchanged: 500 to 100 becomes 100 to 500. An empty
    // upper limit is left alone, so that it is not compared as a number and swapped with the lower
    // one.
    if (!m_strAmounts[1].trimmed().isEmpty() && high < low)
        std::swap(m_strAmounts[0], m_strAmounts[1]);
    // Expects bare codes, since a second pass would double the digit: "015" becomes "3015" and
    // then "33015". Positions without a group are emptied.
    for (int i = 0; i < 5; ++i)
        m_line.K[i] = m_groups[i] < 0 ? QString() : ConvertCodes(m_line.K[i], m_groups[i]);
    return true;
}
