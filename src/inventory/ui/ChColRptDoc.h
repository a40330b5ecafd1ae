#pragma once
// The column summary 栏分类汇总表 of one stock document type (template 352): one row per
// catalogue item with movements and one group of columns (数量, 单价, 金额 as chosen) per
// code of the group element, after the total columns over all codes. The value columns are
// spread over column pages of the chosen width, a group never split; Ctrl+← and Ctrl+→
// (43026, 43027) turn the pages and a print prints every page from the current one round to
// it. The open parameters, the dialog (in column mode), title and notes are the grouped
// summary's. One key cell a row: the item code.

#include "ChGrpRptDoc.h"
#include "KxTabArray.h"

class CChColRptDoc : public CChGrpRptDoc
{
public:
    CChColRptDoc();
    ~CChColRptDoc() override;

    bool RunOpenDialog() override;
    // The codes of the column groups: those directly under the element's condition value (the
    // top codes without one), else the value and its descendants. FALSE when none is found.
    bool LoadGroupCodes();
    void LoadData() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void Refresh() override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    // Columns and heading blocks always follow the codes, the flags and the page.
    bool UseStoredFormat(int part) override { return part == 0 || part == 3; }
    int AddRowToTotals(const QStringList& row, QList<double>& sums) override;
    QString GetCellTip(QString& text, void* view, int row, int column, const QString& area) override;

    CKxTabArray m_groupCodes;
    int m_nPage = 0;
    int m_nPageCount = 1;
    int m_nSubColumns = 0;
    // Per column of the definition: its page (-1 on every page) and its group code (empty for
    // the item, unit and total columns).
    QList<int> m_columnPages;
    QStringList m_columnCodes;
};

class CChColRptView : public CPchView
{
    Q_OBJECT

public:
    explicit CChColRptView(QWidget* parent = nullptr);
    ~CChColRptView() override;

    CChColRptDoc* GetColDoc() const;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool IsCommandEnabled(int command) override;
    bool OnCommand(int id) override;
    void OnPrevColumnPage();
    void OnNextColumnPage();
    // Prints (or overprints) every column page from the current one, the print dialog asked
    // once; ends on the page it started from. FALSE when the first print was not carried out.
    bool PrintAllPages(bool overprint);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
