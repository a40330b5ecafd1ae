#pragma once
// The business detail report (业务明细表, template 302): one row per use line of each business
// of the period, with its date and number on the business's first line only, its kind and
// summary, the asset's card data, quantity, life, values and classifications.
//
// Hidden cells after the shown ones: asset code, business date, number and kind ("%d").

#include "GdBaseDoc.h"

class CGdYwDoc : public CGdBaseDoc
{
public:
    enum { CELL_ASSET = 0, CELL_DATE, CELL_NUMBER, CELL_KIND, HIDDEN_CELLS };

    void LoadOpenParams() override;
    void LoadData() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    bool IsCommandEnabled(int command) override;
};

class CGdYwView : public CGdBaseView
{
    Q_OBJECT

public:
    explicit CGdYwView(QWidget* parent = nullptr);
    ~CGdYwView() override;

    void OnPrepareContextMenu(QMenu* menu) override { InsertMenuItems(menu, true); }
    // A double click opens the asset's detail ledger instead of the cell choices.
    int ShowCurrentCellChoices() override;
    bool OnCommand(int id) override;
};
