/*
 * Lets the user edit a copy of a document's form definition on up to four tabs and stores it when
 * it is confirmed. The pages share m_def through a pointer, while m_initial keeps the state at
 * opening, so the difference between the two tells what has to be approved and stored. Confirming
 * runs in a fixed order: collect the fields, check them, compare, ask the document about the
 * changed parts, store, then refresh the module and write the log.
 */
#include "KxPublicSheet.h"

#include "FormDataType.h"
#include "FormatStore.h"
#include "KxDoc.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPublicPage.h"
#include "KxPublicPage2.h"
#include "KxPublicPage3.h"
#include "KxPublicPage4.h"
#include "SpinButtonCtrl.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CKxPublicSheet::CKxPublicSheet(CKxDoc* doc, const QString& caption, QWidget* parent)
    : CKxDlg(0, parent), m_pDoc(doc)
{
    setWindowTitle(caption);
    m_pTabs = new QTabWidget(this);
    m_pPage1 = new CKxPublicPage1;
    m_pPage2 = new CKxPublicPage2;
    m_pPage3 = new CKxPublicPage3;
    m_pPage4 = new CKxPublicPage4;
    // The pages get the address of m_def before it is filled below; the object stays in place, so
    // they see the later contents.
    for (CKxPublicPage* page : std::initializer_list<CKxPublicPage*>{m_pPage1, m_pPage2, m_pPage3, m_pPage4}) {
        page->m_pDoc = doc;
        page->m_pDef = &m_def;
    }
    m_pTabs->addTab(m_pPage1, m_pPage1->windowTitle());
    m_def = doc->m_def;
    m_def.Bind(doc->m_pDb, doc->m_def.nFlag, doc->m_def.nForm);
    // Copied only after Bind, so both definitions start equal and CompareFormats finds just the
    // user's edits.
    m_initial = m_def;
    // A part the module always builds in code has no page.
    for (const auto& [part, page] : {std::pair<int, CKxPublicPage*>{1, m_pPage2}, {2, m_pPage3}, {3, m_pPage4}}) {
        // Pages were created without a parent. addTab hands a page to the tab widget; one that is
        // not added has no owner and must be deleted here.
        if (doc->UseStoredFormat(part))
            m_pTabs->addTab(page, page->windowTitle());
        else
            delete page;
    }
    // The members still point at the pages deleted above. These tests must match the loop's, part
    // 1 to page 2, 2 to 3 and 3 to 4, or a dangling pointer would remain.
    if (!doc->UseStoredFormat(1))
        m_pPage2 = nullptr;
    if (!doc->UseStoredFormat(2))
        m_pPage3 = nullptr;
    if (!doc->UseStoredFormat(3))
        m_pPage4 = nullptr;

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    KxSetControlId(ok, IDOK);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addLayout(buttons);
    resize(720, 460);
}

CKxPublicSheet::~CKxPublicSheet() = default;

void CKxPublicSheet::FocusGeneral(int id)
{
    // The tab is switched first, because a control on a hidden page cannot take the focus at once.
    m_pTabs->setCurrentWidget(m_pPage1);
    if (QWidget* control = m_pPage1->GetDlgItem(id))
        control->setFocus();
}

bool CKxPublicSheet::CheckAndSave()
{
    // Brings the general page's fields into m_def; name and heading row count are then settled
    // before CompareFormats runs, so trailing spaces in the name do not count as a change.
    m_pPage1->DoDataExchange(true);
    while (m_def.sName.endsWith(QLatin1Char(' ')))
        m_def.sName.chop(1);
    if (m_def.sName.isEmpty()) {
        KxMessageBox(QStringLiteral("标题名称不能为空，返回修改。"), MB_OK | MB_ICONERROR);
        FocusGeneral(1004);
        return false;
    }
    const int top = TextToInt(m_pPage1->m_pTopSpin->GetBuddy()->text());
    if (!m_pPage1->m_pTopSpin->InRange(top)) {
        KxMessageBox(QStringLiteral("栏头行数不合适，返回修改。"), MB_OK | MB_ICONERROR);
        FocusGeneral(1005);
        return false;
    }
    m_def.nTopNum = top;
    QString reason;
    // Faulty heading blocks do not forbid storing: the user sees the reason, and only Yes goes on.
    if (!m_def.ValidateHeadingBlocks(reason)
        && KxMessageBox(reason + QStringLiteral("\n存盘吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;

    const KxFormatChanges changes = CompareFormats(m_initial, m_def);
    CKxDoc* doc = m_pDoc;
    // The document can veto a change. Part -1 asks about the change as a whole; 0, 1 and 2 stand
    // for columns, blocks and notes with the first changed index, 3 for the name, 4 for the
    // heading row count, 5 for the form number, 6 for the print flags. The first refusal ends the
    // save.
    const auto approve = [&](int part, int index) { return doc->ApproveFormatChange(1, part, index, m_initial, m_def); };
    if (changes.any && !approve(-1, 0))
        return false;
    if (changes.form) {
        bool read = true;
        if (IsFormNumberFree(doc, m_def.nForm, &read)) {
            if (!approve(5, 0))
                return false;
        } else {
            // A number that could not be checked is not taken for free; the database layer said why.
            if (read)
                KxMessageBox(QStringLiteral("文档模板的序号已被使用，返回修改！"), MB_OK | MB_ICONERROR);
            FocusGeneral(1011);
            return false;
        }
    }
    if ((changes.name && !approve(3, 0)) || (changes.topNum && !approve(4, 0))
        || (changes.printFlags && !approve(6, 0)) || (changes.columns && !approve(0, changes.firstColumn))
        || (changes.blocks && !approve(1, changes.firstBlock)) || (changes.notes && !approve(2, changes.firstNote)))
        return false;

    // A failed store was reported by the database layer and left every stored row as it was.
    if (!StoreFormFormat(doc, m_def, m_initial))
        return false;
    if (changes.form || changes.name) {
        // The cast gives null when no such module data type is found, and the refresh is then
        // skipped.
        if (auto* module = dynamic_cast<CFormDataType*>(FindModuleDataType(doc->m_nModule, false)))
            module->RefreshAndSelect(m_def.nFlag, m_def.nForm);
    }
    // Logs the flag with the old and new form number: flag 2 changed from 5 to 7 reads
    // 设置：2(5--->7).
    CKxLogTask(15, QStringLiteral("设置：%1(%2--->%3)")
                       .arg(QString::number(m_initial.nFlag), QString::number(m_initial.nForm),
                            QString::number(m_def.nForm)));
    return true;
}
