/*
 * Answers for a card document by passing each question to the first card form view found among its
 * views, and prepares the page layout that a derived document supplies. The layout may be null, so
 * the code that uses it tests it first.
 */
#include "KxCardDoc.h"

#include "CardPageLayout.h"

IKxCardFormView::~IKxCardFormView() = default;

CKxCardDoc::CKxCardDoc() = default;

CKxCardDoc::~CKxCardDoc() = default;

QString CKxCardDoc::GetCardTitle(int page)
{
    Q_UNUSED(page);
    return m_entry.sName;
}

int CKxCardDoc::GetTitleHeight(int page)
{
    Q_UNUSED(page);
    return 30;
}

void CKxCardDoc::ResetDocument()
{
    if (CCardPageLayout* layout = GetPageLayout()) {
        layout->SetMargins(200, 200, 200, 200, 1);
        layout->paperWidth = 2100;
        layout->paperLength = 2970;
        layout->bounds = QRect();
        layout->SetMargins(10, 10, 10, 10, 0);
        layout->screenSize = QSize(790, 470);
    }
    CVrkDoc::ResetDocument();
}

IKxCardFormView* CKxCardDoc::GetCardFormView() const
{
    for (IKxDocView* view : GetViews())
        if (auto* card = dynamic_cast<IKxCardFormView*>(view))
            return card;
    return nullptr;
}

bool CKxCardDoc::IsReadOnly()
{
    IKxCardFormView* view = GetCardFormView();
    return view ? view->IsReadOnly() : true;
}

bool CKxCardDoc::SaveData(int flag)
{
    IKxCardFormView* view = GetCardFormView();
    // With no view there is nothing to save, which counts as success and not as a failed save.
    return view ? view->SaveData(flag) : true;
}

bool CKxCardDoc::NeedsSave(QString& question)
{
    question.clear();
    IKxCardFormView* view = GetCardFormView();
    return view ? view->NeedsSave(question) : false;
}

bool CKxCardDoc::SetCardTitle(int page)
{
    CCardPageLayout* layout = GetPageLayout();
    if (!layout)
        return false;
    // Template 7 and page 2 give key 72, so keys stay distinct while page numbers are 0 to 9.
    layout->SetTitle(GetCardKey(page), GetTitleHeight(page), GetCardTitle(page), m_pDb);
    return true;
}
