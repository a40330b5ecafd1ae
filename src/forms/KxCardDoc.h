#pragma once
// The base of the card documents: one record shown as a card page (CCardPageLayout) instead
// of a grid. The module document owns the layout and returns it from GetPageLayout; a card
// form view on the document (CKxCardFrmView) answers for its read-only state, its unsaved
// changes and its saving.
//
// The page settings of a card are stored under its key: the view's page number plus ten
// times the document's template number.

#include "VrkDoc.h"

#include <QString>

class CCardPageLayout;

// What a card form view answers for its document.
class IKxCardFormView
{
public:
    virtual ~IKxCardFormView();
    virtual bool IsReadOnly() { return false; }
    virtual bool NeedsSave(QString& question)
    {
        question.clear();
        return false;
    }
    [[nodiscard]] virtual bool SaveData(int flag)
    {
        Q_UNUSED(flag);
        return true;
    }
};

class CKxCardDoc : public CVrkDoc
{
public:
    CKxCardDoc();
    ~CKxCardDoc() override;

    // The card page the module document owns; none in the base.
    virtual CCardPageLayout* GetPageLayout() { return nullptr; }
    // The title of page `page`: the name of the document's catalogue entry.
    virtual QString GetCardTitle(int page);
    // The title's height in design units.
    virtual int GetTitleHeight(int page);

    // Default page, margins and screen size on the layout, then the base's reset.
    void ResetDocument() override;
    // The card form view decides; without one the document is read-only and saves nothing.
    bool IsReadOnly() override;
    [[nodiscard]] bool SaveData(int flag) override;
    bool NeedsSave(QString& question) override;

    // The card form view among the document's views, if any.
    IKxCardFormView* GetCardFormView() const;
    int GetCardKey(int page) const { return page + 10 * m_nTemplate; }
    // Sets the layout's title and key for `page` and loads its stored page settings; false
    // when the document has no layout.
    bool SetCardTitle(int page);
};
