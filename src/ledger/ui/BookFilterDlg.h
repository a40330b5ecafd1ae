#pragma once
// Dialog 772 "请筛选活动账簿记录": the record filter of the activity book. Main accounts,
// up to five auxiliary positions (group combo, codes, "…"), the summary text, the amount
// range, the period and two flags. Several codes of one position or several main accounts
// are joined by ";" and may hold the back end's wildcards.
//
// The request line comes in and goes out with the group digit in front of every auxiliary
// code; while the dialog is open the edits show the codes without it and the groups live in
// m_groups. Which groups a position may take follows what the voucher lines carry.

#include "KxVrkDlg.h"
#include "VoucherBook.h"

class CKxEdit;
class QComboBox;

class CBookFilterDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CBookFilterDlg(CKxDatabase* db, int book, CVoucherLine line, const QString& summary, const QString& amountFrom,
                   const QString& amountTo, const QString& year, const QString& month1, const QString& month2,
                   const QString& day1, const QString& day2, int includeUnreviewed, int auxRecords, int periodGiven,
                   QWidget* parent = nullptr);
    ~CBookFilterDlg() override;

    static constexpr int kGroupIds[5] = {1041, 1054, 1184, 1185, 1186};
    static constexpr int kCodeIds[5] = {1034, 1035, 1187, 1188, 1189};
    static constexpr int kPickIds[5] = {1037, 1038, 1190, 1191, 1192};

    int m_nBook = 1;
    CVoucherLine m_line;
    QString m_strSummary;
    QString m_strAmounts[2];
    int m_bIncludeUnreviewed = 0;
    int m_bAuxRecords = 0;
    int m_groups[5] = {-1, -1, -1, -1, -1};

    void OnPickMainAccount();
    void OnPickAuxAccount(int position);
    void OnGroupCloseUp(int position);

    // ";"-separated codes: each part with `digit` put in front, or with its first character
    // taken off when `digit` is negative; empty and repeated parts dropped.
    static QString ConvertCodes(const QString& codes, int digit);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    void EnableRow(int position);
};
