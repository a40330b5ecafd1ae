/*
 * Finds account sets of other software in a folder or on a database server, lists them one per
 * row, and converts the selected one into the target folder. The kind in m_nKind decides which
 * source slot, which finders and which connection are used. A change of kind or source goes
 * through the dialog fields, then for a server through the log-in, and ends in FillAccountSets,
 * which rebuilds the rows. Converting reads the selected row back as an index into the finder's
 * sets, so rows and sets have to be filled together. Sources and target are read from the registry
 * at opening and written back in done.
 */
#include "DataConvertDlg.h"

#include "BusyWindow.h"
#include "ForeignConversion.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxPath.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "SqlUserDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Index 0 gives "CwChgDlg_Rsd0" and index 1 "CwChgDlg_Rsd1". OnInitDialog reads and done writes
// through these same names.
QString SourceValueName(int index)
{
    return QStringLiteral("CwChgDlg_Rsd%1").arg(index);
}

// A value that cannot be read and one stored empty both give the fallback.
QString Remembered(const QString& name, const QString& fallback)
{
    QString value;
    if (!CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), name, value) || value.isEmpty())
        return fallback;
    return value;
}

void Remember(const QString& name, const QString& value)
{
    // A setting that cannot be stored only means the next opening does not remember it.
    if (!CRegistryKey::SetString(HKEY_CURRENT_USER, GetAppRegistryKey(), name, value))
        qWarning("Cannot remember %s", qPrintable(name));
}

QString WithoutTrailingSeparators(const QString& path)
{
    return TrimTrailingChars(path, QStringLiteral("/\\"));
}

} // namespace

// ===== The list ===============================================================================

CDataConvertList::CDataConvertList(CDataConvertDlg* dialog) : CKxListCtrl(dialog), m_dialog(dialog)
{
    KxSetControlId(this, CDataConvertDlg::IDC_LIST);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CDataConvertList::AddContextMenuItems(QMenu* menu)
{
    // The rows are found, not edited: only converting, finding and the list's look stay.
    for (int id : {ID_KX_NEW, ID_KX_OPEN, ID_KX_DELETE, ID_EDIT_CUT, ID_EDIT_PASTE})
        KxRemoveMenuItem(menu, id);
    // The entry keeps its modify id, so choosing it ends in OnModify and thus in ConvertSelected;
    // only the text changes.
    if (QAction* convert = KxFindMenuItem(menu, ID_KX_MODIFY))
        convert->setText(QStringLiteral("转换(&M)\tCtrl+M"));
}

bool CDataConvertList::IsCommandAllowed(int id) const
{
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
        return GetSelectedIndex() >= 0 && HasModuleRight(1, QStringLiteral("37"));
    case ID_KX_NEW:
    case ID_KX_DELETE:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
        return false;
    default:
        return true;
    }
}

void CDataConvertList::FillAccountSets()
{
    CBusyWindow busy;
    DeleteAllRows();
    // Cleared together with the rows, because a row number is later used as an index into m_sets.
    m_finder.m_sets.clear();
    if (m_dialog->m_nKind != 0) {
        CKxDatabase* server = &m_dialog->m_source;
        // After a cancelled log-in the connection may be closed; the list then simply stays empty.
        if (server->IsOpen()) {
            m_finder.FindR9AccountSets(server);
            m_finder.FindU8AccountSets(server);
            m_finder.FindK3AccountSets(server);
        }
    } else {
        const QString folder = m_dialog->m_sources[0];
        if (!folder.isEmpty()) {
            m_finder.FindKisAccountSets(folder);
            m_finder.Find7xAccountSets(folder);
        }
    }
    for (const CForeignAccountSet& set : std::as_const(m_finder.m_sets))
        AddRow(CForeignSetFinder::RowTexts(set), 0);
}

bool CDataConvertList::ConvertSelected()
{
    const int row = GetSelectedIndex();
    // The dialog's convert button reaches this through CheckData and not through the list's menu,
    // so the selection and the command's permission are tested here as well.
    if (row < 0 || row >= m_finder.m_sets.size() || !IsCommandEnabled(ID_KX_MODIFY))
        return false;
    // Brings a target typed by hand into m_strTarget, which Convert receives below.
    m_dialog->UpdateData(true);
    if (QWidget* target = m_dialog->GetDlgItem(CDataConvertDlg::IDC_TARGET))
        target->setFocus();
    bool made = false;
    {
        // The inner block ends the busy state before the focus goes back to the list.
        CBusyWindow busy;
        CForeignConversion conversion(m_dialog->m_nKind, m_dialog->m_info);
        made = conversion.Convert(m_finder.m_sets[row], m_dialog->m_strTarget);
    }
    setFocus();
    return made;
}

// ===== The dialog =============================================================================

CDataConvertDlg::CDataConvertDlg(QWidget* parent) : CKxVrkDlg(810, nullptr, parent, 128), m_source(0)
{
    setWindowTitle(QStringLiteral("将其他软件账务数据转换成岚衡泰软件数据"));
    auto* grid = new QGridLayout;
    auto* kindLabel = new QLabel(QStringLiteral("数据库："), this);
    auto* kind = new QComboBox(this);
    KxSetControlId(kind, IDC_KIND);
    kindLabel->setBuddy(kind);
    grid->addWidget(kindLabel, 0, 0);
    grid->addWidget(kind, 0, 1, 1, 2);
    auto* sourceLabel = new QLabel(QStringLiteral("数据源："), this);
    auto* source = new QLineEdit(this);
    KxSetControlId(source, IDC_SOURCE);
    source->setReadOnly(true);
    auto* browseSource = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(browseSource, IDC_BROWSE_SOURCE);
    grid->addWidget(sourceLabel, 1, 0);
    grid->addWidget(source, 1, 1);
    grid->addWidget(browseSource, 1, 2);
    m_list = new CDataConvertList(this);
    m_list->setMinimumSize(540, 240);
    grid->addWidget(m_list, 2, 0, 1, 3);
    auto* targetLabel = new QLabel(QStringLiteral("目标位置："), this);
    auto* target = new QLineEdit(this);
    KxSetControlId(target, IDC_TARGET);
    targetLabel->setBuddy(target);
    auto* browseTarget = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(browseTarget, IDC_BROWSE_TARGET);
    grid->addWidget(targetLabel, 3, 0);
    grid->addWidget(target, 3, 1);
    grid->addWidget(browseTarget, 3, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* convert = new QPushButton(QStringLiteral("&S.转换"), this);
    KxSetControlId(convert, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(convert);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // activated fires only when the user picks an entry, so UpdateData setting the index from code
    // does not start the handler again.
    connect(kind, qOverload<int>(&QComboBox::activated), this, [this] { OnSourceKindCloseUp(); });
    connect(browseSource, &QPushButton::clicked, this, [this] { OnBrowseSource(); });
    connect(browseTarget, &QPushButton::clicked, this, [this] { OnBrowseTarget(); });
}

CDataConvertDlg::~CDataConvertDlg() = default;

bool CDataConvertDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    HideUnitSelector();
    m_sources[0] = Remembered(SourceValueName(0), GetDefaultDataFolder());
    m_sources[1] = Remembered(SourceValueName(1), QStringLiteral("(local)"));
    m_strTarget = Remembered(QStringLiteral("CwChgDlg_Opt"), GetDefaultDataFolder());
    auto* kind = Item<QComboBox>(IDC_KIND);
    kind->clear();
    kind->addItems({QStringLiteral("MS Access 97"), QStringLiteral("MS SQL Server")});
    // Each opening starts with the folder kind, so no log-in is asked for before the user chooses
    // the server.
    m_nKind = 0;
    m_info = CKxConnectInfo(2);
    m_info.user.clear();
    m_info.server = m_sources[0];
    // Needs the combo entries and m_sources filled first, since it selects an entry and shows the
    // source of the current kind.
    UpdateData(false);
    m_list->ApplySavedLook();
    m_list->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list->SetColumns({QStringLiteral("数据文件"), QStringLiteral("核算单位名称"), QStringLiteral("年度"),
                        QStringLiteral("原软件")},
                       {150, 150, 120, 200});
    m_list->FillAccountSets();
    return true;
}

bool CDataConvertDlg::DoDataExchange(bool save)
{
    // Kind 2 is shown as entry 1. When saving, the index read back is dropped: m_nKind changes
    // only in OnSourceKindCloseUp, which needs the old value for comparison, and the source text
    // still goes to the slot of the old kind.
    int index = m_nKind == 0 ? 0 : 1;
    DDX_CBIndex(save, IDC_KIND, index);
    QString source = m_sources[SourceIndex()];
    DDX_Text(save, IDC_SOURCE, source);
    DDX_Text(save, IDC_TARGET, m_strTarget);
    if (save)
        m_sources[SourceIndex()] = source;
    return true;
}

bool CDataConvertDlg::LogIn()
{
    // The log-in works on a copy of the connection data, so cancelling leaves m_info and the
    // remembered server as they were. The password is blanked in the copy, so it has to be entered
    // each time.
    CSqlUserDlg login(this);
    login.m_nMode = 2;
    login.m_info = m_info;
    login.m_info.password.clear();
    login.m_pDatabase = &m_source;
    if (login.DoModal() != IDOK)
        return false;
    m_info = login.m_info;
    m_sources[1] = m_info.server;
    return true;
}

void CDataConvertDlg::OnSourceKindCloseUp()
{
    // Has to run before m_nKind changes, or the text of the old source would be stored in the slot
    // of the new kind.
    UpdateData(true);
    const int kind = Item<QComboBox>(IDC_KIND)->currentIndex() > 0 ? 2 : 0;
    // Picking the current entry again keeps the open connection and the list.
    if (kind == m_nKind)
        return;
    m_nKind = kind;
    m_source.Close();
    m_source.SetType(kind);
    m_info.server = m_sources[SourceIndex()];
    UpdateData(false);
    if (kind != 0)
        LogIn();
    // A successful log-in may have changed the server name, so the source is shown a second time.
    // The list is refilled even after a cancelled log-in, which removes the rows of the previous
    // kind.
    UpdateData(false);
    m_list->FillAccountSets();
}

void CDataConvertDlg::OnBrowseSource()
{
    UpdateData(true);
    m_source.Close();
    if (m_nKind == 0) {
        const QString start = m_sources[0].isEmpty() ? GetDefaultDataFolder() : m_sources[0];
        const QString folder = KxPrompt().AskFolder(QStringLiteral("选择待转换数据文件存放位置"), start);
        // A cancelled choice keeps the old folder, which is then searched again.
        if (!folder.isEmpty())
            m_sources[0] = WithoutTrailingSeparators(folder);
        m_info.server = m_sources[0];
    } else {
        m_info.server = m_sources[1];
        if (!LogIn())
            return;
    }
    UpdateData(false);
    m_list->FillAccountSets();
}

void CDataConvertDlg::OnBrowseTarget()
{
    UpdateData(true);
    const QString folder = KxPrompt().AskFolder(QString(), m_strTarget);
    if (folder.isEmpty())
        return;
    m_strTarget = WithoutTrailingSeparators(folder);
    UpdateData(false);
}

bool CDataConvertDlg::CheckData()
{
    m_list->ConvertSelected();
    // False even after a successful conversion, so that further sets can be converted in the same
    // dialog.
    return false;
}

void CDataConvertDlg::done(int result)
{
    // Runs for every result, so a target typed but never used is remembered too.
    UpdateData(true);
    for (int i = 0; i < 2; ++i) {
        // An empty source leaves the earlier stored value in place. An empty target is stored, and
        // Remembered then turns it into the default folder at the next opening.
        if (!m_sources[i].isEmpty())
            Remember(SourceValueName(i), m_sources[i]);
    }
    Remember(QStringLiteral("CwChgDlg_Opt"), m_strTarget);
    CKxVrkDlg::done(result);
}
