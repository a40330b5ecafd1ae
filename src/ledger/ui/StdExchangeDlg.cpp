// The exchange dialog runs nothing itself: it checks the choices, asks, and hands the folder
// and choices to the data functions, which refuse on their own what the dialog lets through.

#include "StdExchangeDlg.h"

#include "CwDataType.h"
#include "KxContext.h"
#include "KxLogTask.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "LedgerExchangeFiles.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"
#include "TextFile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

namespace {

// Touches no dialog state, so the constructor can call it for the folder while the base class is
// still being built.
QString Remembered(const char* name)
{
    QString value;
    CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), QString::fromLatin1(name), value);
    return value;
}

// Accepts nothing but 0 and 1, the two indexes both combo boxes have: "1" gives 1, while an empty
// entry, "2" or "abc" gives 0.
int RememberedIndex(const char* name)
{
    const QString text = Remembered(name);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && (value == 0 || value == 1) ? value : 0;
}

} // namespace

// The base class has laid out its own grid by the time this body runs. The rows for standard and
// encoding are fitted in between its fields and its buttons; if the layout is not a grid, the
// controls exist but are not placed.
CStdExchangeDlg::CStdExchangeDlg(bool exportMode, CCwDataType* module, QWidget* parent)
    : CUnitFolderDlg(Remembered("CwDataExchange_Dir"),
                     QStringLiteral("导%1标准接口数据").arg(exportMode ? QStringLiteral("出") : QStringLiteral("入")), 0,
                     exportMode ? 2 : 0, QString(), QStringLiteral("全部"), 793, parent),
      m_bExport(exportMode), m_pModule(module)
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // The buttons leave row 3 and return at row 6, which frees rows 3 to 5 for the unit, the
    // standard and the encoding. removeItem does not delete the item, so it has to be added again
    // below.
    QLayoutItem* buttons = grid ? grid->itemAtPosition(3, 0) : nullptr;
    if (buttons)
        grid->removeItem(buttons);
    auto* standardLabel = new QLabel(QStringLiteral("数据接口标准："), this);
    KxSetControlId(standardLabel, 1206);
    m_pStandard = new QComboBox(this);
    KxSetControlId(m_pStandard, 1213);
    auto* encodingLabel = new QLabel(QStringLiteral("文件编码方法："), this);
    KxSetControlId(encodingLabel, 1207);
    m_pEncoding = new QComboBox(this);
    KxSetControlId(m_pEncoding, 1214);
    if (grid) {
        // The unit row stands just above the standard, so that when it is hidden the standard
        // and encoding rows close up into its place.
        for (int id : {2000, 2001}) {
            if (QWidget* w = GetDlgItem(id)) {
                grid->removeWidget(w);
                grid->addWidget(w, 3, id == 2000 ? 0 : 1);
            }
        }
        grid->addWidget(standardLabel, 4, 0);
        grid->addWidget(m_pStandard, 4, 1);
        grid->addWidget(encodingLabel, 5, 0);
        grid->addWidget(m_pEncoding, 5, 1);
        if (buttons)
            grid->addItem(buttons, 6, 0, 1, 2);
    }
    // Import alone follows the tree, since its files already exist and decide the standard. The
    // slot reads the folder from edit 1013 and not from the tree, so that edit must hold the new
    // path by the time it runs.
    if (auto* tree = findChild<QTreeView*>()) {
        connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            if (!m_bExport)
                ChooseStandardOfFolder();
        });
    }
}

// Import recognises a set by this name and export asks about overwriting it, so both depend on the
// same mapping. A value other than 1, even -1, gives GSSM.TXT.
QString CStdExchangeDlg::DescriptionFile(int standard)
{
    return standard == 1 ? QStringLiteral("Format.ini") : QStringLiteral("GSSM.TXT");
}

// The order matters: the lists are filled first, the folder may then replace the remembered
// standard on import, and the members go into the combo boxes last, because an index set on an
// empty combo box is lost.
bool CStdExchangeDlg::OnInitDialog()
{
    m_nStandard = RememberedIndex("CwDataExchange_LB");
    m_nEncoding = RememberedIndex("CwDataExchange_Code");
    m_pStandard->clear();
    // The position in each list is the value kept in the registry and tested elsewhere, so
    // reordering the entries would change the meaning of what is stored.
    m_pStandard->addItems({QStringLiteral("国标GB/T 19581 2004"), QStringLiteral("协标CSTA/ABM 98001")});
    m_pEncoding->clear();
    m_pEncoding->addItems({QStringLiteral("国标码(Unicode)"), QStringLiteral("美国码(ANSI)")});
    // Import does not ask for an encoding. The hidden box still carries the remembered one, so a
    // successful import stores it again unchanged.
    if (!m_bExport) {
        GetDlgItem(1207)->hide();
        m_pEncoding->hide();
    }
    CUnitFolderDlg::OnInitDialog();
    if (!m_bExport)
        ChooseStandardOfFolder();
    DoDataExchange(false);
    return true;
}

// An index of -1 passes both ways: it empties the combo box, and an empty combo box gives -1 back,
// which CheckData turns away for the standard.
bool CStdExchangeDlg::DoDataExchange(bool save)
{
    CUnitFolderDlg::DoDataExchange(save);
    if (save) {
        m_nStandard = m_pStandard->currentIndex();
        m_nEncoding = m_pEncoding->currentIndex();
    } else {
        m_pStandard->setCurrentIndex(m_nStandard);
        m_pEncoding->setCurrentIndex(m_nEncoding);
    }
    return true;
}

void CStdExchangeDlg::ChooseStandardOfFolder()
{
    QString folder = Item<QLineEdit>(1013)->text();
    // "D:/out//" becomes "D:/out". A bare "/" becomes empty, and the standard then stays as it
    // was.
    while (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    if (folder.isEmpty())
        return;
    // Starts from no standard, so a folder with neither file empties the choice. The loop does not
    // stop at a match: with both files present, standard 1 wins.
    m_nStandard = -1;
    for (int standard : {0, 1}) {
        if (QFileInfo(QDir(folder).filePath(DescriptionFile(standard))).isFile())
            m_nStandard = standard;
    }
    m_pStandard->setCurrentIndex(m_nStandard);
}

// Checks, runs the exchange and only then stores the choices; a false from any step leaves the
// registry as it was.
bool CStdExchangeDlg::CheckData()
{
    if (!CheckFolder())
        return false;
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(GetPathName()));
    // A folder the user declined to create: nothing is written anywhere else.
    if (!QFileInfo(folder).isDir())
        return false;
    // On import this is the case of a folder holding neither description file.
    if (m_nStandard != 0 && m_nStandard != 1) {
        KxMessageBox(QStringLiteral("未选择接口标准！"), MB_OK | MB_ICONHAND);
        m_pStandard->setFocus();
        return false;
    }
    if (m_bExport && m_nEncoding != 0 && m_nEncoding != 1) {
        KxMessageBox(QStringLiteral("未选导出的目标文件的编码方法！"), MB_OK | MB_ICONHAND);
        m_pEncoding->setFocus();
        return false;
    }
    if (!(m_bExport ? ExportFiles(folder) : ImportFiles(folder)))
        return false;
    if (m_bExport)
        KxMessageBox(QStringLiteral("数据导出完毕！"), MB_OK | MB_ICONINFORMATION);
    const QString key = GetAppRegistryKey();
    // The first write that fails stops the chain, leaving the later values as they were. The
    // exchange is already done by then, so the user is warned but the result stays true.
    const bool remembered =
        CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("CwDataExchange_Dir"), QDir::toNativeSeparators(folder))
        && CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("CwDataExchange_LB"), QString::number(m_nStandard))
        && CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("CwDataExchange_Code"),
                                   QString::number(m_nEncoding));
    if (!remembered)
        KxMessageBox(QStringLiteral("不能保存本次选择的文件夹和接口标准。"), MB_OK | MB_ICONEXCLAMATION);
    CKxLogTask(1, 23, windowTitle());
    return true;
}

// The overwrite question looks at the description file only, not at the set's other files. No and
// Cancel both stop the export.
bool CStdExchangeDlg::ExportFiles(const QString& folder)
{
    const QString name = DescriptionFile(m_nStandard);
    if (QFileInfo(QDir(folder).filePath(name)).isFile()
        && KxMessageBox(QStringLiteral("格式文件：“%1/%2”已存在，要覆盖它吗？").arg(QDir::toNativeSeparators(folder), name),
                        MB_YESNOCANCEL | MB_ICONQUESTION)
               != IDYES)
        return false;
    // Folder and encoding travel in one string with a newline between them, such as "D:/out" and
    // "0".
    const QString target = folder + u'\n' + QString::number(m_nEncoding);
    return m_pModule && m_pModule->HandleRequest(m_nStandard == 0 ? 4 : 6, target, nullptr, QString());
}

// Reads the description file, shows what the set is, asks, backs up and only then lets the module
// replace the year. Each failure returns before the open year is touched.
bool CStdExchangeDlg::ImportFiles(const QString& folder)
{
    const QString name = DescriptionFile(m_nStandard);
    QFile file(QDir(folder).filePath(name));
    if (!file.exists()) {
        KxMessageBox(QStringLiteral("当前位置下，格式文件：“%1/%2”不存在！").arg(QDir::toNativeSeparators(folder), name),
                     MB_OK | MB_ICONHAND);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        KxMessageBox(QStringLiteral("打开格式文件：“%1/%2”失败！").arg(QDir::toNativeSeparators(folder), name),
                     MB_OK | MB_ICONHAND);
        return false;
    }
    QString text = KxDecodeText(file.readAll());
    // Pairs go first: replacing the single \r first would turn one \r\n into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // The same number tells ReadStandardSet which format to expect and HandleRequest which
    // function to run.
    const int standard = m_nStandard == 0 ? 10 : 11;
    // The set is read once to show what it is; the data function reads and checks it again.
    CStandardSet set;
    QString message;
    if (!ReadStandardSet(folder, standard, text, GetAppEnvironment().m_nPY, &set, &message)) {
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return false;
    }
    if (KxMessageBox(set.question + QStringLiteral("导入此数据时,将先删除当前年度数据文件中的数据,继续吗?"),
                     MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES)
        return false;
    // The year as it was is backed up before it is replaced.
    if (!KxBackupBeforeOperation())
        return false;
    // The folder comes first because the text has newlines of its own; the first newline is the
    // one that separates the two.
    return m_pModule && m_pModule->HandleRequest(standard, folder + u'\n' + text, nullptr, QString());
}
