#pragma once
// The table dialogs (760) of the inventory code tables and their record dialogs: reasons and
// purposes (868), warehouses and departments (817), price kinds (817 without the manager,
// phone and remarks rows), categories (847) and tax rates (846). The framework does the rest.

#include "KxTabDlg.h"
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
