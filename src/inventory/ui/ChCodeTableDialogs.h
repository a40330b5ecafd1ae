#pragma once
// The table dialogs (760) of the inventory code tables and their record dialogs: reasons and
// purposes (868), warehouses and departments (817), price kinds (817 without the manager,
// phone and remarks rows), categories (847), tax rates (846), fund accounts (819) and trading
// partners (818). The framework does the rest.

#include "KxTabDlg.h"
#include "KxTabListCtrl.h"
#include "KxTabModifyDlg.h"

class CChFunModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CChFunModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
};

class CChLbModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    // Without `contacts` (the price kinds) the manager, phone and remarks rows are left out.
    explicit CChLbModifyDlg(bool contacts, CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;

private:
    bool m_bContacts;
};

class CChdModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CChdModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
};

class CChTaxRateModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CChTaxRateModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
};

class CChFunDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CChFunDlg(CKxDatabase* db, int kind, int selectMode, const QString& code = QString());
};

class CChLbDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CChLbDlg(CKxDatabase* db, int kind, int selectMode, const QString& code = QString());
};

class CChxDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CChxDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};

class CChdDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CChdDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};

class CChTaxRateDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CChTaxRateDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};

// Record dialog 819 of a fund account: code, name and remarks.
class CChDeshModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CChDeshModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
};

class CChDeshDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CChDeshDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};

// Record dialog 818 of a trading partner: contact and bank data, the credit limit and, for a
// partner without sub-items while an opening balance may be entered, the opening balance,
// saved with the partner in one transaction. A group shows only code, name and remarks.
class CChKhModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CChKhModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    bool MayEnterBalance() const { return m_bBalance; }

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
    bool CheckAndSave() override;

private:
    void ShowRow(int id, bool show);
    QString m_strLimit;
    QString m_strBalance;
    bool m_bBalance = false;
};

// The partner list: in the opening-balance view code, name, credit limit and opening balance.
class CChKhList : public CKxTabList
{
    Q_OBJECT

public:
    using CKxTabList::CKxTabList;

protected:
    void OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids) override;
    void OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2) override;

private:
    bool IsOpeningView() const { return m_pOpeningBalance && *m_pOpeningBalance; }
};

class CChKhDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CChKhDlg(CKxDatabase* db, int kind, int selectMode, const QString& code = QString());
};
