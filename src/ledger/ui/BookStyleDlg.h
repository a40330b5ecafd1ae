#pragma once
// Dialog 771 "打开账簿": the chart of accounts with the choices of an account book beside it.
// One or several main accounts, an auxiliary account for each auxiliary position of the main
// account, the period, the style (with the options of a multi-column book) and the filters.
// OK turns the choice into book requests: one for a single book; for a batch (several
// accounts, or with sub-accounts) one per book that the engine finds, after a question.

#include "CwPrj.h"
#include "CwPrjDlg.h"
#include "VoucherBook.h"

#include <QList>

class CBookStyleDlg : public CCwPrjDlg
{
    Q_OBJECT

public:
    // `unused` is kept for callers that pass a fourth value.
    CBookStyleDlg(CKxDatabase* db, int book, const QString& code, int unused = 0, QWidget* parent = nullptr);
    ~CBookStyleDlg() override;

    static constexpr int kLabelIds[5] = {1104, 1108, 1112, 1116, 1120};
    static constexpr int kCodeIds[5] = {1105, 1109, 1113, 1117, 1121};
    static constexpr int kNameIds[5] = {1106, 1111, 1115, 1119, 1123};
    static constexpr int kPickIds[5] = {1107, 1110, 1114, 1118, 1122};

    // Filled by the OK check; read by the caller.
    QList<CVoucherLine> m_requests;
    // The auxiliary groups 0-9 of the book (code and name), set by the caller.
    QList<CCwPrj> m_auxGroups;
    CCwPrj m_aux[5];
    QString m_strLabels[5];
    // The codes of the positions without their group digit.
    QString m_strAuxCodes[5];
    int m_bAuxBook = 0;
    int m_bWithSubAccounts = 0;
    int m_bIncludeUnreviewed = 0;
    int m_bHideEmptyColumns = 0;
    int m_bRepeatDateSummary = 0;
    // -1 each account's own style, else 0-6.
    int m_nStyle = -1;
    // -1 the main account's sub-accounts, else an auxiliary group.
    int m_nColumnSource = -1;
    int m_nFirstPageColumns = 4;
    int m_nCarryFlag = -1;
    int m_bInitialized = 0;
    int m_nAuxAccounts = 0;
    int m_nBook = 1;

    void UpdateControlStates() override;
    void RefreshAuxRow(int position);
    void OnPickAuxAccount(int position);
    // The main account whose positions are offered: the first of the chosen codes.
    CCwPrj MainAccount() const;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    void OnListItemChanged() override;

private:
    CCwPrj m_main;
    void LoadMainAccount();
    bool RunBatch(const CVoucherLine& request);
    // Sizes the dialog for the auxiliary positions shown, whether they are now or not.
    void FitAuxPositions();
};
