/*
 * Puts report documents on screen and answers the report engine's questions with dialogs.
 * InitReportWindows installs the prompt object, through which the engine asks for names,
 * passwords, files or a unit and hands over a document to show. The document gets a frame that
 * draws its cells into a read-only table. From then on the frame owns the document and deletes it
 * when a close is accepted.
 */
#include "KxbbChildFrm.h"

#include "AccountingApp.h"
#include "AskExportFile.h"
#include "BbDataType.h"
#include "KxContext.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "KxbbDoc.h"
#include "ReportPasswordDlg.h"
#include "ReportPrompts.h"
#include "ReportSaveDlg.h"
#include "SystemModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "KxNumber.h"

namespace {

// The report engine's questions, answered by the report dialogs.
class CReportDialogPrompts : public IKxReportPrompts
{
public:
    // The caller's two entries are overwritten only on OK, so a cancelled dialog leaves them as
    // they were.
    bool RunSaveDialog(int mode, int no, const QString& subNo, CReportCatalogueEntry& master,
                       CReportCatalogueEntry& sub) override
    {
        CReportSaveDlg dlg(mode, no, subNo, QApplication::activeWindow());
        if (dlg.DoModal() != IDOK)
            return false;
        master = dlg.m_master;
        sub = dlg.m_sub;
        return true;
    }
    bool AskPassword(const QString& name, const QString& stored, const QString& prompt) override
    {
        CReportPasswordDlg dlg(prompt.isEmpty() ? QString::fromUtf8("“%1”有密码保护").arg(name) : prompt, stored,
                               QApplication::activeWindow());
        return dlg.DoModal() == IDOK;
    }
    QString AskSaveReportFile(const QString& proposed) override
    {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromUtf8("另存为"), proposed,
                                            QString::fromUtf8("岚衡泰报表文件(*.VRK)"));
    }
    bool AskOpenReportFiles(QStringList& files, bool& readOnly) override
    {
        QFileDialog dlg(QApplication::activeWindow(), QString::fromUtf8("打开报表文件"));
        dlg.setFileMode(QFileDialog::ExistingFiles);
        // The check box below needs Qt's own dialog: a native one has no grid layout to add it to.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilters({QString::fromUtf8("岚衡泰报表文件(*.BSJ *.VRK)"), QString::fromUtf8("岚衡泰报表子表文件(*.BSJ)"),
                            QString::fromUtf8("岚衡泰报表文件(*.VRK)")});
        dlg.setDefaultSuffix(QStringLiteral("BSJ"));
        auto* box = new QCheckBox(QString::fromUtf8("以只读方式打开"), &dlg);
        box->setObjectName(QStringLiteral("1089"));
        // The box takes a new row below the existing ones and spans all columns (-1).
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
            grid->addWidget(box, grid->rowCount(), 0, 1, -1);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        files = dlg.selectedFiles();
        readOnly = box->isChecked();
        return !files.isEmpty();
    }
    // The leading :: is needed, since the plain name would find this method instead of the global
    // function.
    bool AskExportFile(QString& path, int& type) override { return ::AskExportFile(path, type, {0, 1}); }
    bool ChooseUnit(QString& unit) override
    {
        // The choice makes the unit the current one; nothing to choose confirms at once.
        if (!ShowUnitChoiceDialog(1, 2, KxContext().GetOperatorCode(), QString::fromUtf8("汇总表")))
            return false;
        unit = GetCurrentUnitCode();
        return true;
    }
    // The document must come from new, because the frame deletes it on closing. The frame has no
    // parent and frees itself through WA_DeleteOnClose.
    void ShowDocument(CKxbbDoc* doc) override
    {
        auto* frame = new CKxbbChildFrm(doc);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
    }
};

} // namespace

CKxbbChildFrm::CKxbbChildFrm(CKxbbDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc)
{
    m_pGrid = new QTableWidget(this);
    m_pGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pGrid);
    resize(720, 480);
    Refresh();
}

CKxbbChildFrm::~CKxbbChildFrm() = default;

void CKxbbChildFrm::Refresh()
{
    setWindowTitle(m_pDoc->GetTitle());
    const CKxbbData& s = m_pDoc->sheet;
    // Negative counts are shown as an empty grid. The column count must be set before the header
    // labels, which only reach existing columns.
    m_pGrid->setRowCount(qMax(0, s.nRowNum));
    m_pGrid->setColumnCount(qMax(0, s.nColNum));
    QStringList letters;
    for (int c = 0; c < s.nColNum; ++c)
        letters << GetColumnLetters(c);
    m_pGrid->setHorizontalHeaderLabels(letters);
    for (int r = 0; r < s.nRowNum; ++r)
        for (int c = 0; c < s.nColNum; ++c)
            m_pGrid->setItem(r, c, new QTableWidgetItem(m_pDoc->GetDisplayText(c, r, false, true)));
}

void CKxbbChildFrm::closeEvent(QCloseEvent* event)
{
    // A FALSE answer cancels the close: window and document both stay as they are.
    if (!m_pDoc->SaveModified()) {
        event->ignore();
        return;
    }
    delete m_pDoc;
    // The frame outlives this event until Qt deletes it, so Document() must not return the freed
    // pointer.
    m_pDoc = nullptr;
    event->accept();
}

void InitReportWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitReportLayer();
    // Static because the engine is handed only the address and uses it after this function has
    // returned.
    static CReportDialogPrompts prompts;
    SetKxReportPrompts(&prompts);
    AddKxDataTypeMaker(QStringLiteral("BB"), [] { return std::make_unique<CBbDataType>(); });
}
