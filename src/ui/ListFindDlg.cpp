/*
 * Asks for a text to find and remembers such texts per owner window in the user's settings. On
 * opening, the history is loaded into the combo box; on OK, the data exchange moves the box's text
 * into m_strFind, and CheckData then stores it if the box does not list it yet. History entries
 * are values named by their number, which gives them their order.
 */
#include "ListFindDlg.h"

#include "KxUiSettings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMaxFindHistory = 50;

QString FindHistoryPath(const QString& name)
{
    return QStringLiteral("KxListCtrl\\") + name;
}

} // namespace

CListFindDlg::CListFindDlg(QWidget* owner, const QString& text) : CKxDlg(703, owner), m_owner(owner), m_strFind(text)
{
    setWindowTitle(QString::fromUtf8("在列表框中查找"));
    auto* label = new QLabel(QString::fromUtf8("查找目标"), this);
    auto* combo = new QComboBox(this);
    // The controls are made in code, so they need these numbers for Item and DDX_Text to find
    // them.
    KxSetControlId(combo, 1000);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(240);
    label->setBuddy(combo);
    auto* find = new QPushButton(QString::fromUtf8("查找(&S)"), this);
    KxSetControlId(find, IDOK);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    KxSetControlId(cancel, IDCANCEL);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(combo, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addLayout(buttons);
}

QString CListFindDlg::GetHistoryName() const
{
    // The caption comes from the owner's top-level window, so lists in windows with the same
    // caption share one history.
    const QString caption = m_owner ? m_owner->window()->windowTitle() : QString();
    return caption.isEmpty() ? QString::fromUtf8("岚衡泰列表框") : caption;
}

void CListFindDlg::LoadHistory(QStringList& history) const
{
    history.clear();
    QStringList names, values;
    KxReadUiSettingValues(FindHistoryPath(GetHistoryName()), names, values);
    // Names and values are parallel lists, so a list of indexes is sorted instead of either one.
    // Names "10", "2", "1" give the order 2, 1, 0 and thus the entries 1, 2, 10; a comparison as
    // text would put "10" before "2".
    QList<int> order(names.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Entries are numbered 1, 2, ... in the order they were stored.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return names[a].toInt() < names[b].toInt(); });
    for (int i : order)
        history << values[i];
}

void CListFindDlg::SaveHistory() const
{
    QStringList history;
    LoadHistory(history);
    // With three texts stored, the new one becomes entry 4: entries 1 to 3 read back unchanged and
    // are skipped, and only 4 is written. The last entry is exempt from the skip, so it is written
    // even when the stored value equals it.
    history << m_strFind;
    const QString path = FindHistoryPath(GetHistoryName());
    for (int i = 1; i <= std::min<int>(kMaxFindHistory, history.size()); ++i) {
        const QString name = QString::number(i);
        // Entries already stored under their number stay as they are.
        if (KxReadUiSetting(path, name, QString()) == history[i - 1] && i < history.size())
            continue;
        if (!KxWriteUiSetting(path, name, history[i - 1]))
            break;
    }
}

bool CListFindDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    QStringList history;
    LoadHistory(history);
    auto* combo = Item<QComboBox>(1000);
    combo->addItems(history);
    // Set after the items are added, because adding to an empty box can put the first item into
    // the edit.
    combo->setEditText(m_strFind);
    combo->lineEdit()->selectAll();
    combo->setFocus();
    return true;
}

bool CListFindDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1000, m_strFind);
    return true;
}

bool CListFindDlg::CheckData()
{
    if (m_strFind.isEmpty())
        return false;
    auto* combo = Item<QComboBox>(1000);
    bool known = false;
    // Case is ignored, so searching for "ABC" when "abc" is listed adds no second entry.
    for (int i = 0; i < combo->count() && !known; ++i)
        known = combo->itemText(i).compare(m_strFind, Qt::CaseInsensitive) == 0;
    if (!known)
        SaveHistory();
    return true;
}
