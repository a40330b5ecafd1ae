/*
 * Imports rows of a tab-separated text file into a table after the user has matched file columns
 * to table columns. Initialisation fills the captions, which feed both the help text and the
 * choices in the grid. Reading a file then swaps the help for the grid, proposes headings and
 * enables the import button. On confirmation the headings are read back from the grid's first row
 * and checked, and only then does the derived dialog run the import. The import object is shared
 * by all these steps, so they depend on this order.
 */
#include "KxTextImportDlg.h"

#include "KxLayout.h"
#include "KxListCtrl.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "KxTab.h"
#include "KxUiSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ===== CTextImportGrid =====================================================================

CTextImportGrid::CTextImportGrid(QWidget* parent) : CGridCtrl(parent)
{
}

int CTextImportGrid::GetCellKind(int row, int) const
{
    // Row 0 is the mapping row and the only one for which GetCellChoices offers a list; from row 2
    // on the grid shows the file's own rows.
    return row == 0 ? 3 : row == 1 ? 7 : 0;
}

bool CTextImportGrid::GetCellChoices(int row, int, bool& withImages, QStringList& choices, QList<int>& images) const
{
    if (row != 0)
        return false;
    withImages = false;
    images.clear();
    // The empty first choice lets the user clear the heading of a file column.
    choices = QStringList{QString()} + m_captions;
    return true;
}

// ===== CTextImportDlg ======================================================================

CTextImportDlg::CTextImportDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(872, db, parent, 128)
{
    setWindowTitle(QString::fromUtf8("从文本文件中导入"));
    auto* label = new QLabel(QString::fromUtf8("&R.资源文件："), this);
    KxSetControlId(label, 1152);
    auto* path = new QLineEdit(this);
    KxSetControlId(path, 1153);
    // A path may be typed (or pasted) as well as chosen.
    connect(path, &QLineEdit::editingFinished, this, [this] { ReadTypedPath(); });
    auto* browse = new QPushButton(QString::fromUtf8("…"), this);
    KxSetControlId(browse, 1154);
    // Qt would otherwise let this button take over as the default one when it has the focus, and
    // Enter would open the file prompt instead of importing.
    browse->setAutoDefault(false);
    auto* help = new QPlainTextEdit(this);
    KxSetControlId(help, 1151);
    help->setReadOnly(true);
    m_pGrid = new CTextImportGrid(this);
    KxSetControlId(m_pGrid, 1155);
    m_pGrid->AddExtendedStyle(LVS_EX_GRIDLINES);
    // Help and grid take turns in the same part of the layout; the grid stays hidden until a file
    // has been read.
    m_pGrid->hide();
    auto* ok = new QPushButton(QString::fromUtf8("&S.导入"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(path, 1);
    top->addWidget(browse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(help, 1);
    layout->addWidget(m_pGrid, 1);
    layout->addLayout(buttons);
    resize(640, 400);
}

CTextImportDlg::~CTextImportDlg() = default;

bool CTextImportDlg::OnInitDialog()
{
    CKxVrkDlg::OnInitDialog();
    // This virtual call has to come before the help text and the grid captions below, since both
    // are taken from the lists it fills.
    FillCaptions();
    QString text = QString::fromUtf8(
        "    请首先选择资源文件。\r\n"
        "    资源文件为文本文档，由若干行组成，行与行之间以换行符（Enter键）分隔。"
        "每行由若干字段构成，字段间以横向制表符（Tab键）分隔。所有行的字段数应相同。\r\n"
        "    这就是说，资源文件事实上就是一个长方形表格文档，它的横表格线为换行符，"
        "竖表格线为横向制表符。\r\n"
        "    资源文件可以直接用Windows记事本制作，也可以直观地用Excel制作。\r\n"
        "    资源文件中不要有栏标题行。\r\n"
        "    资源文件的栏为：\r\n");
    // Lists the columns counting from 1, so the first one reads "1.caption(必有)" when it is
    // required. The three-argument form of arg substitutes in one pass, so a caption that itself
    // contains a percent mark and a digit is not expanded again.
    for (int i = 0; i < m_import.m_captions.size(); ++i)
        text += QStringLiteral("    %1.%2(%3)\r\n")
                    .arg(QString::number(i + 1), m_import.m_captions[i],
                         m_import.m_required.value(i) ? QString::fromUtf8("必有") : QString::fromUtf8("可选"));
    m_strHelp = text;
    m_pGrid->m_captions = m_import.m_captions;
    // There is nothing to import yet; ReadSourceFile enables the button after its first success.
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(false);
    UpdateData(false);
    return true;
}

bool CTextImportDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    DDX_Text(save, 1151, m_strHelp);
    DDX_Text(save, 1153, m_strSource);
    return true;
}

bool CTextImportDlg::OnCommand(int id)
{
    if (id == 1154) {
        LoadSourceFile();
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

bool CTextImportDlg::OnEnterKey()
{
    // Enter in the path field reads the file instead of importing.
    if (QWidget* path = GetDlgItem(1153); path && path->hasFocus()) {
        ReadTypedPath();
        return true;
    }
    return CKxVrkDlg::OnEnterKey();
}

bool CTextImportDlg::ReadTypedPath()
{
    // Returns false both when there is nothing new to read and when reading fails. An empty path,
    // the file already loaded and the path tried last are all skipped.
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(1153));
    const QString path = edit ? edit->text().trimmed() : QString();
    if (path.isEmpty() || path == m_strSource || path == m_strTyped)
        return false;
    // Remembered before the read, so a path that fails is not tried again when editingFinished
    // follows the Enter key or the field loses the focus.
    m_strTyped = path;
    return ReadSourceFile(path);
}

bool CTextImportDlg::LoadSourceFile()
{
    const QString last = KxReadUiSetting(QString(), QStringLiteral("ImportFromFile"));
    const QString path = KxPrompt().AskOpenFile(QString::fromUtf8("资源文件"), last,
                                                QString::fromUtf8("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return false;
    // Saved before the file is read, so the next prompt starts from this choice even if the read
    // fails.
    KxWriteUiSetting(QString(), QStringLiteral("ImportFromFile"), path);
    return ReadSourceFile(path);
}

bool CTextImportDlg::ReadSourceFile(const QString& path)
{
    // A failed read leaves the grid and m_strSource as they were.
    if (!m_import.ReadFile(path))
        return false;
    m_strSource = path;
    // Rows and columns are both rebuilt, because the new file may have a different number of
    // columns.
    m_pGrid->DeleteAllItems();
    m_pGrid->DeleteAllColumns();
    QList<int> widths;
    QStringList titles;
    for (int c = 0; c < m_import.m_columns; ++c) {
        widths.append(120);
        titles.append(QString::fromUtf8("第%1栏").arg(c + 1));
    }
    m_pGrid->InsertColumns(widths, titles);
    // Two empty rows go in ahead of the data, the first of them for the headings. File row 0
    // therefore lands in grid row 2, and code that goes from a grid row to m_rows must subtract 2.
    m_pGrid->AddRow(QStringList());
    m_pGrid->AddRow(QStringList());
    for (const QStringList& row : m_import.m_rows)
        m_pGrid->AddRow(row);
    ShowHeadings(m_import.DefaultHeadings());
    ShowControl(GetDlgItem(1151), SW_HIDE);
    ShowControl(m_pGrid, SW_SHOW);
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(true);
    UpdateData(false);
    return true;
}

void CTextImportDlg::ShowHeadings(const QStringList& headings)
{
    // A list of headings shorter than the column count is allowed: value() gives an empty string
    // past its end, which leaves those columns without a heading.
    for (int c = 0; c < m_import.m_columns; ++c)
        m_pGrid->SetItemText(0, c, headings.value(c));
}

QStringList CTextImportDlg::GetHeadings() const
{
    QStringList headings;
    for (int c = 0; c < m_import.m_columns; ++c)
        headings.append(m_pGrid->GetItemText(0, c));
    return headings;
}

bool CTextImportDlg::CheckAndSave()
{
    if (!m_import.CheckMapping(GetHeadings())) {
        m_pGrid->setFocus();
        return false;
    }
    return true;
}

// ===== CTableTextImportDlg =================================================================

CTableTextImportDlg::CTableTextImportDlg(CKxDatabase* db, QWidget* parent) : CTextImportDlg(db, parent)
{
}

void CTableTextImportDlg::FillCaptions()
{
    // Without a record the captions stay empty, so the caller must set m_pRecord before the dialog
    // opens.
    if (m_pRecord)
        m_import.FillCaptions(m_pDatabase, *m_pRecord, m_nVariant, m_nImportOption);
}

bool CTableTextImportDlg::LoadSourceFile()
{
    // DefaultHeadings already starts a text first column at the second caption.
    return CTextImportDlg::LoadSourceFile();
}

bool CTableTextImportDlg::CheckAndSave()
{
    // The mapping check comes first, so Import is not started with headings that CheckMapping has
    // refused.
    if (!m_pRecord || !CTextImportDlg::CheckAndSave())
        return false;
    // The import checks the right to change the table where it writes.
    const bool done = m_import.Import(m_pDatabase, *m_pRecord, m_nVariant, m_nImportOption,
                                      [] { return KxBackupBeforeOperation(); });
    // An import can succeed as a whole and still leave rows out. The user is told how many, and
    // the function still returns true.
    if (done && m_import.FailedCount() > 0)
        KxMessageBox(QString::fromUtf8("有%1行没有导入。").arg(m_import.FailedCount()), MB_OK | MB_ICONEXCLAMATION);
    if (!done)
        m_pGrid->setFocus();
    return done;
}
