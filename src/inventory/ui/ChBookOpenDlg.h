#pragma once
// Dialog 827 "打开存货明细账": the catalogue dialog with the item ledger's conditions below the
// list: the period (check 1124, boxes 2004-2012, "至" 2013), the ledger kind 2015, the amount
// basis 2014 and, for the tracking modes the catalogue uses, the batch 1042, expiry 1044 and
// identity number 1039 (editable, filled from the lines when they drop down). OK turns the
// choice into the book's pages: one item, or several for batch opening (only those with
// lines, after a question), or the item holding the identity number given.

#include "ChCatalogueDialogs.h"
#include "ChCodeTableDialogs.h"

#include "VoucherBook.h"

#include <QList>
#include <QString>

class QComboBox;
class QLayout;

class CChBookOpenDlg : public CChDlg
{
    Q_OBJECT

public:
    CChBookOpenDlg(CKxDatabase* db, const QString& warehouse, const QString& item, const QString& batch,
                   const QString& expiry, const QString& identity, int ledgerKind);
    ~CChBookOpenDlg() override;

    int m_nLedgerKind = 0;
    int m_nAmountBasis = 0;
    int m_nTracking = 0;
    QString m_strBatch;
    QString m_strExpiry;
    QString m_strIdentity;
    // The pages of the book, filled by a passing OK.
    QList<CVoucherLine> m_pages;

    // The item code (several joined by ";") of the list's selection.
    QString SelectedCodes() const;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    void FillAttributeCombo(int id, int column);
    void FocusList();
    bool Refuse(const QString& message, int focusId);

    QComboBox* m_pLedgerKind = nullptr;
    QComboBox* m_pAmountBasis = nullptr;
};

// Dialog 831 "打开应付货款明细账" / "打开应收货款明细账": the supplier or customer dialog with the
// period, the ledger kind (radios 1041 业务账, 1043 核后账, 1044 会计账, the last only with the
// ledger link), 下级 1130, 类组 1129, 货单 1131 and 仅未结清 1132. OK gives one page for one
// partner; several partners, or 下级, go through the count of partners with lines and a question.
class CChJsBookOpenDlg : public CChKhDlg
{
    Q_OBJECT

public:
    // Kind 0 suppliers, 1 customers.
    CChJsBookOpenDlg(CKxDatabase* db, int kind, const QString& code);
    ~CChJsBookOpenDlg() override;

    int m_nKind = 0;
    int m_bSubCustomers = 0;
    int m_bClassGroup = 0;
    int m_bDocLines = 0;
    int m_bUnsettledOnly = 0;
    int m_nLedgerKind = 0;
    QList<CVoucherLine> m_pages;

    QString SelectedCodes() const;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
};

// The period row of an inventory book's open dialog: check 1124 "&T.指定时段：", year 2004 (the
// open year and the next), month 2008, day 2009, "至" 2013, month 2011 and day 2012, wired to
// `OnTimeRangeCheck`.
QLayout* AddBookPeriodRow(CKxVrkDlg* dlg);
