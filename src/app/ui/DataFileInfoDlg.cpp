/*
 * Builds the form for the data file's texts, log switch and backup schedule, and carries its
 * values from storage to the controls and back. Controls are created under numeric ids, which the
 * rest of the code uses to find them. Opening loads a private environment, copies its values into
 * members and shows them through DoDataExchange; saving works from the members that the exchange
 * filled. The data file is written first, and the per-user settings follow only when that write
 * succeeded.
 */
#include "DataFileInfoDlg.h"

#include "FolderDlg.h"
#include "KxApp.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLogTask.h"
#include "KxPath.h"
#include "KxText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString DfiU(const char* text)
{
    return QString::fromUtf8(text);
}

// The default id of -1 leaves a fixed caption without a control id; a label whose text is filled
// in later needs one, as 1147 and 1009 do.
QLabel* Label(QWidget* parent, const char* text, int id = -1)
{
    auto* label = new QLabel(DfiU(text), parent);
    if (id >= 0)
        KxSetControlId(label, id);
    return label;
}

// The id is set at creation because the constructor itself already looks controls up with Item,
// before the dialog is initialised.
template <class T> T* Control(QWidget* parent, int id)
{
    auto* control = new T(parent);
    KxSetControlId(control, id);
    return control;
}

} // namespace

CDataFileInfoDlg::CDataFileInfoDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(716, db, parent, 128)
{
    setWindowTitle(DfiU("数据文件信息"));
    auto* grid = new QGridLayout;
    // The counter moves on with the last widget of a line, so the order of these calls is the
    // order on screen: file in row 0, year in 1, the four edits in 2 to 5, the log group in 6.
    int row = 0;
    grid->addWidget(Label(this, "文件："), row, 0);
    grid->addWidget(Label(this, "", 1147), row++, 1, 1, 3);
    grid->addWidget(Label(this, "年度："), row, 0);
    grid->addWidget(Label(this, "", 1009), row++, 1);
    const struct
    {
        const char* label;
        int id;
    } edits[] = {{"单位名称：", 1105}, {"法人代表：", 1152}, {"主    管：", 1150}, {"标 识 码：", 1151}};
    for (const auto& e : edits) {
        grid->addWidget(Label(this, e.label), row, 0);
        grid->addWidget(Control<CKxEdit>(this, e.id), row++, 1, 1, 3);
    }

    auto* log = new QGroupBox(DfiU("日志开关"), this);
    // Qt makes radio buttons exclusive among those with the same parent. The log pair belongs to
    // this group box and the backup pair to another, so a choice in one leaves the other alone.
    auto* logRow = new QHBoxLayout(log);
    logRow->addWidget(Control<QRadioButton>(log, 1067));
    logRow->addWidget(Control<QRadioButton>(log, 1068));
    Item<QRadioButton>(1067)->setText(DfiU("开"));
    Item<QRadioButton>(1068)->setText(DfiU("关"));
    grid->addWidget(log, row++, 0, 1, 4);

    grid->addWidget(Label(this, "框架右健菜单常用功能菜单项数："), row, 0, 1, 2);
    grid->addWidget(Control<QComboBox>(this, 1114), row++, 2);
    auto* ime = Control<QCheckBox>(this, 1146);
    ime->setText(DfiU("根据编辑框属性自动切换中西文输入法"));
    grid->addWidget(ime, row++, 0, 1, 4);
    grid->addWidget(Label(this, "操作提示显示等待时间："), row, 0, 1, 2);
    grid->addWidget(Control<CKxEdit>(this, 1153), row, 2);
    grid->addWidget(Label(this, "毫秒"), row++, 3);

    auto* backup = new QGroupBox(DfiU("数据备份"), this);
    auto* backupGrid = new QGridLayout(backup);
    backupGrid->addWidget(Control<QRadioButton>(backup, 1069), 0, 0);
    backupGrid->addWidget(Control<QRadioButton>(backup, 1070), 0, 1);
    Item<QRadioButton>(1069)->setText(DfiU("自动"));
    Item<QRadioButton>(1070)->setText(DfiU("手动"));
    backupGrid->addWidget(Control<QComboBox>(backup, 1113), 0, 2);
    backupGrid->addWidget(Label(backup, "位置："), 1, 0);
    backupGrid->addWidget(Control<CKxEdit>(backup, 1097), 1, 1, 1, 2);
    auto* browse = Control<QPushButton>(backup, 1099);
    browse->setText(DfiU("…"));
    backupGrid->addWidget(browse, 1, 3);
    grid->addWidget(backup, row++, 0, 1, 4);

    auto* ok = Control<QPushButton>(this, IDOK);
    ok->setText(DfiU("&S.确认"));
    ok->setDefault(true);
    auto* cancel = Control<QPushButton>(this, IDCANCEL);
    cancel->setText(DfiU("&X.取消"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    // A radio is as wide as its text: a click beside it is no choice.
    for (int id : {1067, 1068, 1069, 1070})
        GetDlgItem(id)->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Listening to one button of the pair is enough: choosing 1070 unchecks 1069, which emits
    // toggled as well.
    connect(Item<QRadioButton>(1069), &QRadioButton::toggled, this, [this] { OnBackupModeClicked(); });
}

CDataFileInfoDlg::~CDataFileInfoDlg() = default;

bool CDataFileInfoDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    Item<CKxEdit>(1105)->SetValueSpec(QStringLiteral("MDBSTRING"), 40);
    Item<CKxEdit>(1152)->SetValueSpec(QStringLiteral("MDBSTRING"), 8);
    Item<CKxEdit>(1150)->SetValueSpec(QStringLiteral("MDBSTRING"), 8);
    Item<CKxEdit>(1151)->SetValueSpec(QStringLiteral("MDBSTRING"), 10);
    Item<CKxEdit>(1153)->SetValueSpec(QStringLiteral("NUMBER 0"), 5);
    Item<CKxEdit>(1097)->SetValueSpec(QStringLiteral("STRING NOT *?\"<>|"), 260);

    // The year stands in the name: the last four characters of a server database, the base
    // name of a year file.
    const QString name = m_pDatabase ? m_pDatabase->GetDatabaseName() : QString();
    const int kind = m_pDatabase ? m_pDatabase->GetType() : 0;
    m_env.AttachDatabase(m_pDatabase);
    m_env.m_nKind = kind;
    // For kind 0 a name such as "D:/data/2023.mdb" gives base name "2023" and year 2023; for other
    // kinds "book2023" gives its last four characters, again 2023. Text that is not a number makes
    // toInt return 0.
    m_env.m_nPY = (kind == 0 ? QFileInfo(name).completeBaseName() : name.right(4)).toInt();
    m_env.m_strDataName = name;
    // A failed read is reported, but the dialog still opens with what the environment holds.
    if (!m_env.LoadSystemTable(m_pDatabase, false, false))
        KxError(m_pDatabase ? m_pDatabase->LastError() : QString());
    m_strYear = QString::number(m_env.m_nPY);
    m_strKJ = m_env.m_strKJ;
    m_strNA = m_env.m_strNA;
    m_strAN = m_env.m_strAN;
    m_strFile = name;
    m_strT1 = m_env.m_strT1;
    m_nLogOn = m_env.IsLogOn() ? 1 : 0;
    // Each radio button has a member of its own in the exchange, so the two must be kept opposite
    // here.
    m_nLogOff = 1 - m_nLogOn;
    m_env.LoadBackupSettings(&m_nBackupAuto, &m_nBackupPeriod, &m_strBackupFolder);
    // Reduced to 0 or 1 before the other member is derived: a stored 2 would otherwise give 1 - 2
    // = -1 for the manual button.
    m_nBackupAuto = m_nBackupAuto ? 1 : 0;
    m_nBackupManual = 1 - m_nBackupAuto;

    auto* period = Item<QComboBox>(1113);
    period->clear();
    // The position in this list is the value loaded and saved as the period: 0 daily, 1 weekly, 2
    // monthly. Reordering the entries would change the meaning of settings already stored.
    period->addItems({DfiU("每天一次"), DfiU("每周一次"), DfiU("每月一次")});
    auto* count = Item<QComboBox>(1114);
    count->clear();
    for (int i = 0; i <= 20; ++i)
        count->addItem(QString::number(i));
    // Entry i of the combo reads i, so its index is the count itself. The bound keeps the index
    // within the 21 entries; a count of 25 shows as 20.
    m_nRecentCount = qBound(0, KxApp().m_nRecentMenuCount, 20);
    m_nImeAutoChange = KxApp().m_nImeAutoChange ? 1 : 0;
    m_strToolTipWait = QString::number(KxApp().m_nToolTipWaitTime);
    // The combos must have their entries by now, since the exchange selects them by index.
    UpdateData(false);
    // Called outright because toggled is emitted on a change only: with manual backup 1069 stays
    // unchecked as created, and the folder and period would remain enabled.
    OnBackupModeClicked();
    return true;
}

bool CDataFileInfoDlg::DoDataExchange(bool save)
{
    // File name and year are for display, so they travel in one direction and are never read back.
    if (!save) {
        Item<QLabel>(1147)->setText(m_strFile);
        Item<QLabel>(1009)->setText(m_strYear);
    }
    DDX_Text(save, 1105, m_strNA);
    DDX_Text(save, 1152, m_strT1);
    DDX_Text(save, 1150, m_strKJ);
    DDX_Text(save, 1151, m_strAN);
    DDX_Check(save, 1067, m_nLogOn);
    DDX_Check(save, 1068, m_nLogOff);
    DDX_CBIndex(save, 1114, m_nRecentCount);
    DDX_Check(save, 1146, m_nImeAutoChange);
    DDX_Text(save, 1153, m_strToolTipWait);
    DDX_Check(save, 1069, m_nBackupAuto);
    DDX_Check(save, 1070, m_nBackupManual);
    DDX_CBIndex(save, 1113, m_nBackupPeriod);
    DDX_Text(save, 1097, m_strBackupFolder);
    return true;
}

void CDataFileInfoDlg::OnBackupModeClicked()
{
    // Reads the button and not m_nBackupAuto, which keeps its old value until the next exchange.
    const bool automatic = Item<QRadioButton>(1069)->isChecked();
    GetDlgItem(1113)->setEnabled(automatic);
    GetDlgItem(1097)->setEnabled(automatic);
    ShowItem(1099, SW_SHOW, automatic ? 1 : 0);
}

void CDataFileInfoDlg::OnBrowseBackupFolder()
{
    // Takes in what the user has typed so far. Without it the UpdateData(false) below would put
    // the older member values back over unsaved entries in the whole form.
    UpdateData(true);
    CFolderDlg dlg(m_strBackupFolder, DfiU("选择备份件存放位置"), 704, this);
    if (dlg.DoModal() == IDOK) {
        m_strBackupFolder = dlg.GetPathName();
        UpdateData(false);
    }
}

bool CDataFileInfoDlg::OnCommand(int id)
{
    if (id == 1099) {
        OnBrowseBackupFolder();
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

bool CDataFileInfoDlg::CheckAndSave()
{
    // The identity code 1151 is not in this table, so it may stay empty. Trimming serves the test
    // alone: a name of blanks is refused, while an accepted name is stored with its blanks as
    // typed.
    const struct
    {
        const char* label;
        int id;
        const QString* text;
    } names[] = {{"主体", 1105, &m_strNA}, {"法人代表", 1152, &m_strT1}, {"业务主管", 1150, &m_strKJ}};
    for (const auto& n : names) {
        if (n.text->trimmed().isEmpty())
            return FailAt(n.id, FormatString("%s名不能为空！", DfiU(n.label)), MB_OK | MB_ICONSTOP);
    }
    bool number = false;
    // " 800 " is accepted as 800; an empty text, "abc" and "0" are refused.
    const int delay = m_strToolTipWait.trimmed().toInt(&number);
    if (!number || delay < 1)
        return FailAt(1153, DfiU("显示提示等待时间(毫秒)应为一个正数！"), MB_OK | MB_ICONSTOP);

    m_env.m_strNA = m_strNA;
    m_env.m_strKJ = m_strKJ;
    m_env.m_strT1 = m_strT1;
    m_env.m_strAN = m_strAN;
    m_env.m_nLogSwitch = m_nLogOn ? 1 : 0;
    // A failed write ends the save here, before the log entry, the application's environment or a
    // per-user setting has been touched, and the dialog reports failure.
    if (!m_env.WriteSystemTable(m_pDatabase)) {
        KxError(m_pDatabase->LastError());
        return false;
    }
    CKxLogTask(0, 2, DfiU("修改了数据文件信息"));
    COperatingEnvironment& app = GetAppEnvironment();
    CKxDatabase* appDb = app.GetDatabase();
    // When the edited file is the one the application works with, its own environment is loaded
    // again; otherwise it would go on with the texts read earlier. Names are compared without
    // regard to case.
    if (m_pDatabase->IsOpen() && appDb
        && m_pDatabase->GetDatabaseName().compare(appDb->GetDatabaseName(), Qt::CaseInsensitive) == 0
        && !app.LoadSystemTable(appDb, false, false))
        KxError(appDb->LastError());

    // Per-user settings that cannot be written are told; the book's texts are already stored.
    QStringList unsaved;
    if (!m_env.SaveBackupSettings(m_nBackupAuto ? 1 : 0, m_nBackupPeriod, m_strBackupFolder))
        unsaved.append(DfiU("数据备份"));
    CKxApp& kx = KxApp();
    // Both comparisons need the application's old values, so they stand before the assignments
    // below; after them no change would ever be logged.
    if (m_nRecentCount != kx.m_nRecentMenuCount)
        CKxLogTask(0, 2, DfiU("修改了常用功能菜单控制数目"));
    if (m_nImeAutoChange != (kx.m_nImeAutoChange ? 1 : 0))
        CKxLogTask(0, 2, DfiU("修改了中英文自动切换模式"));
    kx.m_nRecentMenuCount = m_nRecentCount;
    kx.m_nImeAutoChange = m_nImeAutoChange;
    if (!m_env.SaveInterfaceSettings(m_nRecentCount, m_nImeAutoChange))
        unsaved.append(DfiU("界面设置"));
    // The delay is stored only when it differs, unlike the backup and interface settings, which
    // are written on each save.
    if (delay != kx.m_nToolTipWaitTime) {
        kx.m_nToolTipWaitTime = delay;
        if (!m_env.SaveToolTipWaitTime(delay))
            unsaved.append(DfiU("操作提示显示等待时间"));
    }
    // Failures are gathered into one message, and the result is still true because the data file's
    // part has been saved.
    if (!unsaved.isEmpty())
        KxWarning(FormatString("下列设置未能保存：%s", unsaved.join(DfiU("、"))));
    return true;
}

QString CDataFileInfoDlg::GetControlTip(int id) const
{
    switch (id) {
    case 1067: return DfiU("置成开时，系统会对以后的数据操作留下日志，建议置成“开”。");
    case 1068: return DfiU("置成关时，系统将关闭日志，建议置成“开”。");
    case 1069: return DfiU("建议设成自动方式，系统会按时为你作数据备份。");
    case 1070: return DfiU("如果设成手动方式，数据备份由用户择时进行。");
    case 1097: return DfiU("如果设成自动方式，在这里指定备份件存放位置。");
    case 1099: return DfiU("在这里查找备份件存放位置。");
    case 1113: return DfiU("如果设成自动方式，在这里选择备份周期，建议设置成按周、或按月。");
    case 1151: return DfiU("对外报送数据时的身份码。不需要可以不设置。");
    default: return CKxVrkDlg::GetControlTip(id);
    }
}
