#pragma once
// The change statement (变动情况表, template 303): per asset or per group of a classification,
// the figures at the start of the period (期初), the period's new assets, changes,
// depreciation and retirements, and the figures at its end (期末), each as quantity,
// depreciation periods, original value, depreciation and net value. Forms 10-14 show one
// measure, forms 21-24 one business kind.
//
// Two hidden cells after the shown ones: the asset code (empty on group rows) and the code of
// the row classification.

#include "GdYeDoc.h"

class CGdFseDoc : public CGdBaseDoc
{
public:
    void LoadOpenParams() override;
    void LoadData() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    // 期初 | 本期变动 (新置 变更 折旧 退役) | 期末 over the measures.
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;

    // The measures of group g (0 期初 ... 5 期末) in the columns 60 + 5g + n.
    void AddFigureColumns(CFormDefinition& definition, int g);
};

// The change statement's view: 查明细账 and 图片, as the balance table's.
class CGdFseView : public CGdYeView
{
    Q_OBJECT

public:
    explicit CGdFseView(QWidget* parent = nullptr);
    ~CGdFseView() override;
};
