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

// The classified summary (二重分类汇总表, template 304): rows by one classification (down to
// single assets on request), columns generated from the items of another, one per item and
// measure (数量, 原值, 折旧, 净值) with a formula of the measure's initial and the item code
// (原0101), and one figure (期初 ... 期末). The stored columns belong to the column kind they
// were made for: a new kind asks whether to make them again.
class CGdRptDoc : public CGdFseDoc
{
public:
    void LoadOpenParams() override;
    bool AskOpenConditions() override;
    void LoadData() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override { CGdBaseDoc::MakeDefaultDefinition(definition); }
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    // After the filters' notes: the stored columns deleted and made again when so agreed.
    void AdjustFormat(CFormDefinition& definition) override;
    QString ChooseColumnFormula(QString& text, void* context, const QString& formula) override;

    // Deletes the stored columns and heading blocks of the form in one transaction; FALSE
    // (nothing deleted) when a statement failed.
    [[nodiscard]] bool DeleteStoredColumns(int form);

    int m_nDesignColClass = -1;
    int m_bRegenerate = 0;
};

// The change statement's view: 查明细账 and 图片, as the balance table's.
class CGdFseView : public CGdYeView
{
    Q_OBJECT

public:
    explicit CGdFseView(QWidget* parent = nullptr);
    ~CGdFseView() override;
};
