#pragma once
// Dialog 773 "打开余额及发生额表": the open dialog of the balance tables (kinds 0 余额及发生额表,
// 1 余额表) and of the current-account tables (3 往来账余额表, 4 往来账账龄表): the accounts
// (one code or several of one level, ";"-separated), the style the accounts support, the
// auxiliary filters, the period and the flags. OK checks the accounts first; every refusal
// keeps the dialog open with the focus on the account field.

#include "CwPrj.h"
#include "KxVrkDlg.h"

#include <QString>

class QComboBox;

class CBalanceOpenDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CBalanceOpenDlg(CKxDatabase* db, int kind, int module, const QString& account, const QString aux[5],
                    const QString& year, const QString months[2], const QString days[2], int style,
                    int includeUnreviewed, int includeAux, int allSubAccounts, QWidget* parent = nullptr);
    ~CBalanceOpenDlg() override;

    // The checks of OK on the account text (without the dialog's focus and box): FALSE with the
    // message. `representative` gets the account the totals follow; `familyCount` the family
    // count of a single code.
    static bool CheckAccounts(CKxDatabase* db, int module, int kind, const QString& root, QString& text,
                              CCwPrj& representative, int* familyCount, QString* message);
    // Reloads the account of the typed text, the accounting modes and the style choices.
    void RefreshAccount();

    int m_nKind = 0;
    int m_nModule = 1;
    CCwPrj m_account;
    CCwPrj m_representative;
    QString m_strAux[5];
    int m_nStyle = 0;
    int m_bIncludeUnreviewed = 0;
    int m_bIncludeAux = 0;
    int m_bAllSubAccounts = 0;
    int m_nFamilyCount = 0;
    int m_bHasAux = 0;
    int m_nCarryFlag = -1;
    QString m_strRoot;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;

private:
    void FillStyles(int modes);
    void FillAuxRows();
    QComboBox* m_pStyle = nullptr;
    QComboBox* m_pRoot = nullptr;
    QComboBox* m_pCarry = nullptr;
    QComboBox* m_pClass[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};
