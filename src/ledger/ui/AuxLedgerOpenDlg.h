#pragma once
// Dialog 779 "打开辅助账明细表": the open dialog of the auxiliary-ledger detail report. Six rows:
// the auxiliary positions K0-K4 (rows 0-4, group combo, codes, "…") and the main row (5: the
// ledger book and main account). Each row may become an output column of the report (栏序),
// positions with their bottom level (底级); "去空" drops empty entries, "枚举" lists one report per
// item of a position that is not an output column. The caller hands the groups in apart from
// the codes; the edits show codes without their group digit, several joined by ";".
//
// A passing OK fills the six result lists: the unit of each report and its codes of K0-K4.

#include "KxVrkDlg.h"

#include <QString>
#include <QStringList>

class QComboBox;

class CAuxReportOpenDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CAuxReportOpenDlg(CKxDatabase* db, QWidget* parent = nullptr);
    ~CAuxReportOpenDlg() override;

    // Rows 0-4 the positions, 5 the main row.
    static constexpr int kGroupIds[6] = {1041, 1054, 1184, 1185, 1186, 1057};
    static constexpr int kCodeIds[6] = {1034, 1035, 1187, 1188, 1189, 1031};
    static constexpr int kPickIds[6] = {1037, 1038, 1190, 1191, 1192, 1036};
    static constexpr int kOrderIds[6] = {1042, 1052, 1053, 1194, 1195, 1202};
    static constexpr int kBottomIds[5] = {1043, 1045, 1196, 1197, 1198};
    static constexpr int kDropIds[6] = {1044, 1046, 1199, 1200, 1201, 1056};
    static constexpr int kEnumerateIds[5] = {1060, 1061, 1203, 1204, 1205};

    QString m_strTitle;
    // Rows 0-4: group digit 0-9, -1 none; row 5: 0 the double-entry ledger, 1 the single-entry
    // ledger, -1 none.
    int m_groups[6] = {-1, -1, -1, -1, -1, -1};
    QString m_strCodes[6];
    // Output column of each row counted from 0, -1 when the row is not one.
    int m_columnOrder[6] = {-1, -1, -1, -1, -1, -1};
    int m_bottomLevel[5] = {0, 0, 0, 0, 0};
    int m_dropEmpty[6] = {0, 0, 0, 0, 0, 0};
    // 0-6: "分" to "亿元".
    int m_nAmountUnit = 1;
    int m_bIncludeUnreviewed = 0;
    int m_bBookRecords = 1;
    int m_bReportedRecords = 0;
    // Unit codes the units must also match, and unit codes to exclude.
    QString m_strUnitFilters[2];
    int m_bEnumerateUnits = 0;
    int m_enumerate[5] = {0, 0, 0, 0, 0};
    int m_bDynamicHeading = 1;
    // List 0 the unit of each report, lists 1-5 its codes of K0-K4.
    QStringList m_results[6];

    void OnPickMainAccount();
    void OnPickAuxAccount(int row);
    void OnGroupCloseUp(int row);
    void OnColumnOrderCloseUp(int row);
    void OnScopeCheck();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    void EnableRowControls(int row);
    void ApplyScopeRule(int previousBook, int previousReported);

    // What the lines carry in each row: "" nothing, "=" several groups, else the one group.
    QString m_usage[6];
};

// Puts dialog 779 behind the auxiliary-ledger detail report's opening.
void InstallAuxLedgerOpenDialog();
