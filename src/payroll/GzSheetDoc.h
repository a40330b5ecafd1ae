#pragma once
// Payslips (工资条, template 172): one small framed table per employee of the items of the
// chosen sheet style and their amounts for the period, several item-and-amount pairs to a
// line (the open dialog's repeat count). The document loads the values; the view lays the
// payslips out on pages. Of a stored form only the two columns are used: item (variable 1)
// and amount (variable 2) give width in characters, title and alignment.

#include "GzDoc.h"

struct CGzSlip
{
    QString code;
    QString name;
    // One text per item of the payslip, in the items' order.
    QStringList values;
};

// Width (characters), title and alignment ("LEFT", "MID", "RIGHT") of a payslip column.
struct CGzSlipColumn
{
    int nWidth = 0;
    QString sTitle;
    QString sAlign;
};

class CGzSheetDoc : public CGzDoc
{
public:
    void InitDocument() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    bool UseStoredFormat(int part) override;
    bool CanOpen(int mode) override;
    void LoadData() override;
    void GetCommandText(int command, bool& remove, QString& text) override;

    // Item-and-amount pairs on one line (the repeat count, at least 1).
    int PairsPerLine() const;
    // Body lines of one payslip (the column heading line not counted).
    int LinesPerSlip() const;
    // "2005年03月工资单".
    QString SlipTitle() const;

    // The payslip's items in the style's order.
    QList<CGzXm> m_slipItems;
    QList<CGzSlip> m_slips;
    CGzSlipColumn m_itemColumn;
    CGzSlipColumn m_amountColumn;
};
