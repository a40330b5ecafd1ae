/*
 * Lets the user pick a folder from a tree or type its path, both ending in one path string.
 * Picking writes the string and the edit field together, while typed text reaches the string only
 * through the data exchange, which must therefore run before the check reads it. Start-up shows
 * the nearest existing folder without losing a path that is still to be made. The check then
 * decides whether the dialog may end and creates the folder if the user agrees.
 */
#include "FolderDlg.h"

#include "FileNameCheck.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

CFolderDlg::CFolderDlg(const QString& startFolder, const QString& title, int templateId, QWidget* parent)
    : CKxVrkDlg(templateId, nullptr, parent), m_strPath(startFolder), m_strTitle(title)
{
    setWindowTitle(QString::fromUtf8("文件夹浏览"));
    m_bPeriodGiven = 0;
    auto* grid = new QGridLayout(this);
    auto* unitLabel = new QLabel(this);
    KxSetControlId(unitLabel, 2000);
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(unitLabel, 0, 0);
    grid->addWidget(unit, 0, 1);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(this);
    KxSetControlId(m_tree, 1014);
    m_tree->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->header()->hide();
    m_tree->setMinimumSize(320, 260);
    grid->addWidget(m_tree, 1, 0, 1, 2);

    auto* pathLabel = new QLabel(QString::fromUtf8("文件夹："), this);
    auto* path = new QLineEdit(this);
    KxSetControlId(path, 1013);
    pathLabel->setBuddy(path);
    grid->addWidget(pathLabel, 2, 0);
    grid->addWidget(path, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QString::fromUtf8("&S.确定"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QString::fromUtf8("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Connected after setModel, because setModel gives the view a new selection model. The handler
    // also runs when code sets the current index, which is why ShowFolder has to restore the path.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        m_strPath = QDir::toNativeSeparators(m_model->filePath(index));
        Item<QLineEdit>(1013)->setText(m_strPath);
    });
}

CFolderDlg::~CFolderDlg() = default;

bool CFolderDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    // Called here and not in the constructor, where a virtual call would not reach a derived
    // class's override.
    SetupUnitSelector();
    if (!m_strTitle.isEmpty())
        setWindowTitle(m_strTitle);
    Item<QLineEdit>(1013)->setText(m_strPath);
    ShowFolder(m_strPath);
    return true;
}

void CFolderDlg::ShowFolder(const QString& path)
{
    QString existing = QDir::fromNativeSeparators(path);
    // Climbs to the nearest folder that exists: with only D:/a present, "D:/a/b/c" becomes
    // "D:/a/b" and then "D:/a". A root is its own parent, so a missing drive ends as an empty
    // string instead of looping for ever.
    while (!existing.isEmpty() && !QDir(existing).exists())
        existing = QFileInfo(existing).path() == existing ? QString() : QFileInfo(existing).path();
    if (existing.isEmpty())
        return;
    const QModelIndex index = m_model->index(existing);
    if (!index.isValid())
        return;
    const QString keep = m_strPath;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    // Selecting a parent of a folder that is still to be made keeps the typed path.
    m_strPath = keep;
    Item<QLineEdit>(1013)->setText(keep);
}

bool CFolderDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1013, m_strPath);
    return true;
}

bool CFolderDlg::CheckData()
{
    return CheckFolder();
}

bool CFolderDlg::CheckFolder()
{
    // Trims the member itself, so GetPathName later gives the trimmed path too.
    m_strPath = m_strPath.trimmed();
    if (m_strPath.isEmpty())
        return FailAt(1013, QString::fromUtf8("没有指定文件夹名！"));
    CFileNameCheck check(m_strPath);
    QString text;
    if (check.GetStatusText(text) != CFileNameCheck::StatusValid)
        return FailAt(1013, text);
    if (QFileInfo(QDir::fromNativeSeparators(m_strPath)).isDir())
        return true;
    switch (KxMessageBox(QString::fromUtf8("文件夹“%1”不存在，要创建它吗？").arg(m_strPath), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        if (check.CreateFolder() != CFileNameCheck::StatusValid)
            return FailAt(1013, QString::fromUtf8("创建文件夹“%1”失败！").arg(m_strPath));
        return true;
    // No also passes the check, so the caller may receive a path whose folder does not exist.
    case IDNO:
        return true;
    default:
        return false;
    }
}
