#pragma once
// The detail ledger of fixed assets (template 301, 固定资产明细账): the account book turned to
// assets. A page is an asset of the document's unit; its rows are the asset's businesses in
// date order with life, value, depreciation, remaining life and net value (without
// depreciation: increase, decrease and balance). Opened with (unit, asset) from a report's
// drill-down, or from the function tree for the assets chosen in the asset directory.
//
// The hidden cells are the account book's; the row's business kind (yw) is in the seventh.

#include "CwBookDoc.h"
#include "CwBookView.h"
#include "Gd.h"
#include "GdBusinessRecord.h"
#include "KxTab.h"

#include <functional>

class CGdBookDoc : public CCwBookDoc
{
public:
    CGdBookDoc();
    ~CGdBookDoc() override;

    // The choice of the function tree's opening: year (empty: every year), unreviewed
    // businesses included, and the chosen asset codes. FALSE when cancelled. The default runs
    // the asset directory in its ledger mode.
    using AssetChooser = std::function<bool(CGdBookDoc& doc, QString& year, int& withUnreviewed, QStringList& codes)>;
    static AssetChooser SetAssetChooser(AssetChooser chooser);

    void LoadOpenParams() override;
    // Exactly two texts: unit and asset code.
    bool OpenWithParameters(const QStringList& parameters) override;
    bool AskOpenParams() override;
    void BuildBook() override;
    void LoadData() override;
    void Refresh() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    bool IsCommandEnabled(int command) override;
    bool OnCommand(int command) override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    int GetFormId() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    void MakeDefaultHeadingBlocks(CFormDefinition& definition) override;
    void SetHeadingVariables(CFormDefinition&) override {}
    bool UseStoredFormat(int) override { return true; }
    bool MoveToAdjacentAccount(int direction) override;
    void FormatRow(const QList<int>& positions, const CBookRow& source, QStringList& cells, QString& flags) override;

    // 图片: the pictures of the page's asset; FALSE when it has none (or no asset).
    bool OnShowPicture();
    QString PageAsset() const { return CurrentPage().KNO; }

    CKxTabArray m_Categories;
    CKxTabArray m_NationalCategories;
    CKxTabArray m_AcquisitionWays[2];
    CKxTabArray m_UsageStates;
    CKxTabArray m_Uses;
    CKxTabArray m_Departments;
    CGd m_Card;
    int m_nMethod = -1;
    CGdBusinessRecord m_State;
    CGdBusinessArray m_WayShares;
    CGdBusinessArray m_DeptShares;

private:
    bool Depreciating() const;
    QString PageText(int kind, QString CGdBusinessRecord::*member, const CGdBusinessArray& list,
                     const CKxTabArray& records) const;
};

class CGdBookView : public CCwBookView
{
    Q_OBJECT

public:
    explicit CGdBookView(QWidget* parent = nullptr);

    bool IsCommandEnabled(int command) override;
    bool OnCommand(int id) override;
    // 查单据: a month-end business opens its table, any other the card dialog to look at.
    void FindVoucherOrDocument() override;

    // How a business other than a month-end one is shown (default: the asset-card dialog
    // read-only); returns the viewer installed before.
    using BusinessViewer = std::function<void(CKxDatabase*, const QString& unit, const QString& date,
                                              const QString& number)>;
    static BusinessViewer SetBusinessViewer(BusinessViewer viewer);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
