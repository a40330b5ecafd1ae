#pragma once
// A card page printed from outside a view: the module fills the layout (cells, margins, title
// with its key) and prints.

#include "CardPageLayout.h"
#include "PrintJob.h"

// Sets up the printer for the layout's paper, margins and orientation and its print scales;
// false after the reason was shown.
bool KxPrepareCardPrinting(CCardPageLayout& layout, KxPrintInfo& info);

class CCardPrintJob : public CPrintJobBase
{
public:
    explicit CCardPrintJob(int overprint = 0) : m_overprint(overprint) {}

    bool OnPreparePrinting(KxPrintInfo& info) override;
    void OnPrint(QPainter& painter, KxPrintInfo& info) override;
    virtual int GetPenStyle() const { return 0; }

    CCardPageLayout m_layout;

private:
    int m_overprint;
};
