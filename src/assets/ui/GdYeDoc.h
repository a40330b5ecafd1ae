#pragma once
// The balance table (明细表, template 300): at the report date every asset of the unit that
// still has a value, with its card data, quantity and life, its 原值 and 累计折旧 and both
// broken down by the items of every classification table.
//
// One hidden cell after the shown ones: the asset code.

#include "GdBaseDoc.h"

class CGdYeDoc : public CGdBaseDoc
{
public:
    void LoadData() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    // Above each shown run of breakdown columns a group heading on row 1, e.g.
    // 原值(按取得方式列示).
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
};

class CGdYeView : public CGdBaseView
{
    Q_OBJECT

public:
    explicit CGdYeView(QWidget* parent = nullptr);
    ~CGdYeView() override;

    void OnPrepareContextMenu(QMenu* menu) override { InsertMenuItems(menu, false); }
    int ShowCurrentCellChoices() override;
    bool OnCommand(int id) override;
};
