/*
 * Asks the user for one string of a list and returns its index. ChooseOption settles the starting
 * index from the stored setting or the default, Run shows the dialog modally, and OnInitDialog and
 * DoDataExchange carry the index into and out of the drop-down list.
 */
#include "ChooseOptionDlg.h"

#include "KxUiSettings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CChooseOptionDlg::CChooseOptionDlg(const QStringList& choices, const QString& title, const QString& label,
                                   int preselected, QWidget* parent)
    : CKxDlg(696, parent, 128), m_choices(choices), m_nPreselected(preselected)
{
    setWindowTitle(title.isEmpty() ? QString::fromUtf8("选择") : title);
    auto* text = new QLabel(label.isEmpty() ? QString::fromUtf8("&C.请选择：") : label, this);
    KxSetControlId(text, 1036);
    auto* combo = new QComboBox(this);
    KxSetControlId(combo, 1035);
    combo->setMinimumWidth(220);
    // A label's & shortcut works only through a buddy: Alt+C in the default label moves the focus
    // to the list.
    text->setBuddy(combo);
    auto* ok = new QPushButton(QString::fromUtf8("&S.确定"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QString::fromUtf8("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);

    auto* row = new QHBoxLayout;
    row->addWidget(text);
    row->addWidget(combo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

bool CChooseOptionDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    auto* combo = Item<QComboBox>(1035);
    combo->addItems(m_choices);
    // A remembered index may no longer fit the list. With three choices, 5 and -1 both fall back
    // to entry 0, not to the caller's default.
    combo->setCurrentIndex(m_nPreselected >= 0 && m_nPreselected < m_choices.size() ? m_nPreselected : 0);
    combo->setFocus();
    return true;
}

bool CChooseOptionDlg::DoDataExchange(bool save)
{
    DDX_CBIndex(save, 1035, m_nChosen);
    return true;
}

int CChooseOptionDlg::Run(const QStringList& choices, const QString& title, const QString& label, int preselected,
                          QWidget* parent)
{
    CChooseOptionDlg dlg(choices, title, label, preselected, parent);
    // Ending with anything but IDOK gives -1, so callers can test for a negative result alone.
    if (dlg.DoModal() != IDOK)
        return -1;
    return dlg.GetChosenIndex();
}

int ChooseOption(const QStringList& choices, const QString& caption, const QString& registryKey, int defaultIndex)
{
    static const QString group = QStringLiteral("ChooseOption");
    int preselected = defaultIndex;
    if (!registryKey.isEmpty()) {
        bool ok = false;
        const int remembered = KxReadUiSetting(group, registryKey).toInt(&ok);
        // A missing or non-numeric setting leaves ok false and the default stands; a stored "2"
        // wins over a default of 0.
        if (ok)
            preselected = remembered;
    }
    const int chosen = CChooseOptionDlg::Run(choices, caption, QString(), preselected);
    // Cancelling returns -1 and leaves the earlier remembered choice as it was.
    if (chosen >= 0 && !registryKey.isEmpty())
        KxWriteUiSetting(group, registryKey, QString::number(chosen));
    return chosen;
}
