#pragma once
// The document of the appropriation and remittance slip window (template 201): the slip shown
// and edited, the records looked up for it, the window's open parameters and the card on which
// the slip is drawn like the bank's form. The card follows the payee account's way, so it
// changes as soon as another payee is chosen.

#include "Bk.h"
#include "CardPageLayout.h"
#include "CwPrj.h"
#include "KxCardDoc.h"
#include "YsMoneyRecord.h"

#include <QStringList>

#include <functional>

class CYsBkDoc : public CKxCardDoc
{
public:
    CYsBkDoc();
    ~CYsBkDoc() override;

    CCardPageLayout* GetPageLayout() override { return &m_card; }
    QString GetCardTitle(int page) override;
    int GetTitleHeight(int page) override;
    void InitDocument() override;
    bool CanOpen(int mode) override;
    void LoadData() override;
    void SaveOpenMode() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    bool OnCommand(int command) override;

    // The eight open parameters: period, way filter, unprinted mark, payee unit filter, date of
    // a new slip, receiving and paying accounts last used, print-on-save mark.
    QStringList& OpenParameters();
    void LoadReceivingAccount();
    void LoadAuxItem(int position);
    void LoadFundAccount(int side);
    void BuildCardCells();
    // The chart of a new slip's receiving account: -1 none, 1 or 2.
    int GetDefaultAccountChart();
    // The way the card is drawn in: the payee account's.
    int GetWay() const;
    QString UnitCode() const { return GetUnitCode(); }

    CCardPageLayout m_card;
    CYsMoneyRecord m_slip;
    CYsMoneyRecord m_stored;
    CCwPrj m_account;
    CCwPrj m_aux[5];
    QList<CCwPrj> m_groups;
    QString m_accountCaption;
    QString m_auxCaptions[5];
    CBk m_funds[2];
    QString m_makerName;
    int m_editable = 1;
    int m_printOnSave = 0;

    // The open-slip dialog, asked before the window opens; FALSE abandons the opening.
    static std::function<bool(CYsBkDoc*)>& OpenDialog();

private:
    QStringList m_ownParameters;
};
