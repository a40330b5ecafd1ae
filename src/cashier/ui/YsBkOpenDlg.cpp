/*
 * Takes the slip list's filter as texts, lets the user change it and hands it back in the same
 * public members. The constructor builds the controls under fixed ids, OnInitDialog finds them by
 * these ids and fills them, and CheckData reads the combos and writes the members once the input
 * holds. The payee unit lives in two forms: m_unit carries a leading 9, while m_unitText, which is
 * bound to the edit, does not.
 */
#include "YsBkOpenDlg.h"

#include "CwPrjDlg.h"
#include "KxComboHelpers.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "SlipKind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CYsBkOpenDlg::CYsBkOpenDlg(const QString& year, const QString& month, const QString& way, int unprinted,
                           const QString& unit, CKxDatabase* db, QWidget* parent)
    : CKxVrkDlg(797, db, parent), m_year(year), m_month(month), m_way(way), m_unit(unit), m_unprinted(unprinted)
{
    setWindowTitle(QStringLiteral("打开拨款单"));
    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("&Y.时    间："), this), r, 0);
    auto* years = new QComboBox(this);
    KxSetControlId(years, 1235);
    auto* months = new QComboBox(this);
    KxSetControlId(months, 1236);
    grid->addWidget(years, r, 1);
    grid->addWidget(months, r++, 2);
    grid->addWidget(new QLabel(QStringLiteral("&D.单据类别："), this), r, 0);
    auto* ways = new QComboBox(this);
    KxSetControlId(ways, 1234);
    grid->addWidget(ways, r++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("&W.收款单位："), this), r, 0);
    auto* unitEdit = new CKxEdit(this);
    KxSetControlId(unitEdit, 1232);
    grid->addWidget(unitEdit, r, 1);
    auto* pick = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(pick, 1237);
    // Push buttons in a Qt dialog are auto-default, so Enter would press this one while it has the
    // focus. Switched off, Enter is left to the open button.
    pick->setAutoDefault(false);
    grid->addWidget(pick, r++, 2);
    auto* unprintedBox = new QCheckBox(QStringLiteral("&F.未 打 印："), this);
    KxSetControlId(unprintedBox, 1233);
    unprintedBox->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(unprintedBox, r++, 0, 1, 2);
    auto* unitLabel = new QLabel(this);
    KxSetControlId(unitLabel, 2000);
    grid->addWidget(unitLabel, r, 0);
    auto* unitBox = new QComboBox(this);
    KxSetControlId(unitBox, 2001);
    grid->addWidget(unitBox, r++, 1, 1, 2);
    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.关闭"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    connect(pick, &QPushButton::clicked, this, [this] { SelectUnit(); });
}

CYsBkOpenDlg::~CYsBkOpenDlg() = default;

bool CYsBkOpenDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    FillYearCombo(Item<QComboBox>(1235), m_year, GetAppEnvironment().m_nPY, 2, false);
    FillMonthCombo(Item<QComboBox>(1236), m_month, 0, false);
    auto* ways = Item<QComboBox>(1234);
    // The blank first entry stands for no way filter. It shifts the others by one, which is why
    // code i is selected at index i + 1.
    ways->addItem(QString());
    QList<int> codes;
    QStringList names;
    GetWayList(0, &codes, &names);
    for (int i = 0; i < codes.size(); ++i) {
        ways->addItem(names[i]);
        if (!m_way.isEmpty() && TextToInt(m_way) == codes[i])
            ways->setCurrentIndex(i + 1);
    }
    if (m_way.isEmpty())
        ways->setCurrentIndex(0);
    if (auto* unitEdit = qobject_cast<CKxEdit*>(GetDlgItem(1232)))
        unitEdit->SetValueSpec(QStringLiteral("STRING DIGIT"), 30, -1);
    // Cuts the leading 9 for display; an empty unit stays empty. This has to come before
    // UpdateData(false), which carries the text into the edit.
    m_unitText = m_unit.mid(1);
    if (!InitUnitSelector(-1, -1, -1, 2, QString(), QStringLiteral("全部")))
        HideUnitSelector();
    UpdateData(false);
    return true;
}

// Only the unit text and the unprinted mark travel here. The combos are read in CheckData, so
// UpdateData(true) alone does not bring year, month and way up to date.
bool CYsBkOpenDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    DDX_Text(save, 1232, m_unitText);
    DDX_Check(save, 1233, m_unprinted);
    return true;
}

bool CYsBkOpenDlg::CheckData()
{
    // The year is checked before the month, and a failure of either ends the check with way and
    // unit still at their old values.
    if (!GetComboYear(Item<QComboBox>(1235), m_year, false) || !GetComboMonth(Item<QComboBox>(1236), m_month, false))
        return false;
    // A text that matches no way gives a negative code, which is kept as an empty text and means
    // no filter.
    const int way = FindWayCode(0, TrimChars(GetComboSelText(Item<QComboBox>(1234))));
    m_way = way < 0 ? QString() : QString::number(way);
    // The 9 is added even when nothing was typed. The slip list filters by unit only from two
    // characters on, so a lone 9 lets all units through.
    m_unit = QStringLiteral("9") + m_unitText.trimmed();
    return true;
}

void CYsBkOpenDlg::SelectUnit()
{
    // Fetches the typed text first, so that the choice starts at it and a cancelled choice writes
    // the same text back instead of an older one.
    UpdateData(true);
    CCwPrjDlg dlg(m_pDatabase, 2, -1, 0, -1, QStringLiteral("9") + m_unitText, nullptr, 760, true, this);
    if (dlg.DoModal() == IDOK && dlg.GetTable())
        m_unitText = dlg.GetTable()->CodeValue().mid(1);
    UpdateData(false);
    if (QWidget* edit = GetDlgItem(1232))
        edit->setFocus();
}
