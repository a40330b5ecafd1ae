/*
 * Gathers the location, the year and an example for a new data file, and leaves the work to m_job.
 * DoDataExchange moves the values between the fields and m_job; an edited location makes m_job
 * propose a year, which is then written back to the fields. CheckData creates the file, so a
 * failed creation counts as a failed check and sends the focus to the field concerned. Mode and
 * source have to be set through Job() before DoModal, since OnInitDialog arranges the fields by
 * them.
 */
#include "NewDataFileDlg.h"

#include "FolderDlg.h"
#include "KxComboBoxEx.h"
#include "KxEdit.h"
#include "KxOperaters.h"
#include "KxPath.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "PasswordPromptDlg.h"
#include "RegistryKey.h"
#include "SqlUserDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CNewDataFileDlg::CNewDataFileDlg(int kind, const QString& currentPath, const CKxConnectInfo& info, bool automatic,
                                 QWidget* parent)
    : CKxDlg(713, parent, 128), m_job(kind, currentPath, info, automatic)
{
    setWindowTitle(QString::fromUtf8("建立新年度数据文件"));
    // The callback keeps a pointer to this dialog, which is sound because m_job is a member and
    // cannot outlive it.
    m_job.SetPasswordCheck([this](const QString& prompt, const CKxOperaters& admin) {
        CPasswordPromptDlg dlg(QString(), prompt, admin, this);
        return dlg.DoModal() == IDOK;
    });

    auto* locationLabel = new QLabel(this);
    KxSetControlId(locationLabel, 1092);
    auto* location = new CKxEdit(this);
    KxSetControlId(location, 1155);
    locationLabel->setBuddy(location);
    auto* browse = new QPushButton(QStringLiteral("&B"), this);
    KxSetControlId(browse, 1074);
    auto* yearLabel = new QLabel(this);
    KxSetControlId(yearLabel, 1091);
    auto* year = new CKxEdit(this);
    KxSetControlId(year, 1105);
    yearLabel->setBuddy(year);

    auto* group = new QGroupBox(QString::fromUtf8("使用下列范例作为新建模板"), this);
    KxSetControlId(group, 1111);
    auto* folder = new CKxEdit(group);
    KxSetControlId(folder, 1156);
    auto* browseFolder = new QPushButton(QStringLiteral("&R"), group);
    KxSetControlId(browseFolder, 1075);
    auto* examples = new CKxComboBoxEx(group);
    KxSetControlId(examples, 1110);
    examples->SetIcons({580, 129});
    examples->setMinimumWidth(260);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(folder, 1);
    groupRow->addWidget(browseFolder);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(groupRow);
    groupLayout->addWidget(examples);

    auto* grid = new QGridLayout;
    grid->addWidget(locationLabel, 0, 0);
    grid->addWidget(location, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(yearLabel, 1, 0);
    grid->addWidget(year, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(group);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确认"), QString::fromUtf8("&X.关闭")));

    // Qt sends textEdited and activated only for the user's own input, not for setText or
    // setCurrentIndex. That is why BrowseLocation calls OnLocationChanged and FillExampleList
    // calls ShowExampleTip themselves.
    connect(location, &QLineEdit::textEdited, this, [this] { OnLocationChanged(); });
    connect(examples, qOverload<int>(&QComboBox::activated), this, [this] { ShowExampleTip(); });
}

CNewDataFileDlg::~CNewDataFileDlg() = default;

bool CNewDataFileDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    auto* location = Item<CKxEdit>(1155);
    auto* year = Item<CKxEdit>(1105);
    year->SetValueSpec(QStringLiteral("STRING DIGIT"), 4);
    Item<QLabel>(1091)->setText(QString::fromUtf8("&F.年  度："));
    // Kind 0 takes a path of up to 260 characters. The server kinds take a four-digit book number,
    // for which there is no folder to browse, so the button is hidden.
    if (m_job.m_nKind == 0) {
        location->SetValueSpec(QStringLiteral("MDBSTRING"), 260);
        Item<QLabel>(1092)->setText(QString::fromUtf8("&P.位  置："));
    } else {
        location->SetValueSpec(QStringLiteral("STRING DIGIT"), 4);
        Item<QLabel>(1092)->setText(QString::fromUtf8("&P.序  号："));
        ShowItem(1074, SW_HIDE);
    }
    // In a conversion the year cannot be edited, and OnLocationChanged proposes none either.
    year->setEnabled(m_job.m_nMode != CNewDataFile::ModeConvert);
    // Has to run before UpdateData(false), which shows the values of m_job in the fields.
    m_job.Initialise();
    if (m_job.m_nMode != CNewDataFile::ModeNew)
        GetDlgItem(1111)->hide();
    // While this flag is set OnLocationChanged returns at once, so filling the fields cannot set
    // off another proposal of the year.
    m_bFilling = true;
    UpdateData(false);
    m_bFilling = false;
    FillExampleList();
    adjustSize();
    // The zero timer fires from the event loop, after OnInitDialog has returned. The file is then
    // made without waiting for the user, and a failure closes the dialog with IDCANCEL instead of
    // leaving it open.
    if (m_job.m_bAutomatic)
        QTimer::singleShot(0, this, [this] {
            UpdateData(true);
            done(CheckData() ? IDOK : IDCANCEL);
        });
    return true;
}

bool CNewDataFileDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1155, m_job.m_strLocation);
    DDX_Text(save, 1105, m_job.m_strYear);
    DDX_Text(save, 1156, m_job.m_strExampleFolder);
    auto* examples = Item<QComboBox>(1110);
    // The choice is only read here. In the other direction the list belongs to FillExampleList,
    // and just the group's enabled state is set.
    if (save)
        m_job.m_nExample = examples->currentIndex();
    else
        GetDlgItem(1111)->setEnabled(m_job.m_bExamplesEnabled);
    return true;
}

void CNewDataFileDlg::OnLocationChanged()
{
    if (m_bFilling || m_job.m_nMode == CNewDataFile::ModeConvert)
        return;
    // The typed location must reach m_job before ProposeYear runs; the second UpdateData brings
    // the proposed year back.
    UpdateData(true);
    m_job.ProposeYear();
    m_bFilling = true;
    UpdateData(false);
    m_bFilling = false;
}

void CNewDataFileDlg::FillExampleList()
{
    auto* examples = Item<CKxComboBoxEx>(1110);
    examples->clear();
    for (int i = 0; i < m_job.m_exampleTexts.size(); ++i)
        examples->AddItem(m_job.m_exampleTexts[i], i == 0 ? 1 : 0);
    // With no examples the index stays at -1, and ShowExampleTip then clears the tip.
    examples->setCurrentIndex(0);
    ShowExampleTip();
}

void CNewDataFileDlg::ShowExampleTip()
{
    auto* examples = Item<QComboBox>(1110);
    const int i = examples->currentIndex();
    // Texts and paths are parallel lists, so the position in the box also picks the full path for
    // the tip.
    examples->setToolTip(i >= 0 && i < m_job.m_examplePaths.size() ? m_job.m_examplePaths[i] : QString());
}

void CNewDataFileDlg::BrowseLocation()
{
    GetDlgItem(1155)->setFocus();
    UpdateData(true);
    CFolderDlg dlg(m_job.m_strLocation, QString::fromUtf8("选择账套位置"), 704, this);
    if (dlg.DoModal() != IDOK)
        return;
    // Setting the text does not count as an edit, hence the direct call that follows.
    Item<QLineEdit>(1155)->setText(dlg.GetPathName());
    OnLocationChanged();
}

void CNewDataFileDlg::BrowseExampleFolder()
{
    GetDlgItem(1156)->setFocus();
    UpdateData(true);
    CFolderDlg dlg(m_job.m_strExampleFolder, QString::fromUtf8("选择模板范例位置"), 704, this);
    if (dlg.DoModal() != IDOK)
        return;
    const QString chosen = dlg.GetPathName();
    m_job.m_strExampleFolder = chosen;
    Item<QLineEdit>(1156)->setText(chosen);
    // The job collects the examples of the new folder first; the box is then rebuilt from them and
    // returns to the first entry.
    m_job.FillExamples();
    FillExampleList();
    const QString key = GetAppRegistryKey();
    // The old value goes first and a new one is written only for a folder other than the default.
    // Case and trailing slashes do not matter: "D:\Data\" equals a default of "d:\data", and then
    // nothing is stored.
    CRegistryKey::DeleteValue(HKEY_CURRENT_USER, key, QStringLiteral("ExamplePath"));
    if (TrimTrailingChars(chosen, QStringLiteral("/\\")).compare(GetDefaultDataFolder(), Qt::CaseInsensitive) != 0)
        // Only remembered for next time: the chosen folder is in use either way.
        static_cast<void>(CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("ExamplePath"), chosen));
}

bool CNewDataFileDlg::OnCommand(int id)
{
    if (id == 1074) {
        BrowseLocation();
        return true;
    }
    if (id == 1075) {
        BrowseExampleFolder();
        return true;
    }
    return CKxDlg::OnCommand(id);
}

bool CNewDataFileDlg::CheckData()
{
    if (m_job.Create())
        return true;
    // The job names the control that needs correcting; if the dialog has no such control, the
    // focus stays where it is.
    if (QWidget* focus = GetDlgItem(m_job.GetFocusControl()))
        focus->setFocus();
    return false;
}

QString CNewDataFileDlg::GetControlTip(int id) const
{
    switch (id) {
    case 1155:
        return m_job.m_nKind == 0 ? QString::fromUtf8("数据文件所在位置。")
                                  : QString::fromUtf8("账套序号，由四位数字构成，从0001开始编排。");
    case 1105:
        return QString::fromUtf8("数据文件所属年度。");
    case 1074:
        return QString::fromUtf8("查找数据文件所在位置。");
    case 1156:
        return QString::fromUtf8("拟将作为模板的范例数据文件所在位置。");
    case 1075:
        return QString::fromUtf8("查找模板数据文件所在位置。");
    default:
        return CKxDlg::GetControlTip(id);
    }
}
