#pragma once
// The banks' table dialog (760) with its editor 811 "银行操作", and the fund accounts'
// dialog 795 "银行账户" with a tab per category and its editor 794 "设置银行账户". The
// editors ask first; the tables' own checks decide.

#include "KxTabDlg.h"
#include "KxTabListCtrl.h"
#include "KxTabModifyDlg.h"

class QComboBox;
class QTabBar;

class CXmBankModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CXmBankModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
};

class CXmBankDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    explicit CXmBankDlg(CKxDatabase* db = nullptr, int mode = 0, const QString& code = QString(),
                        QWidget* parent = nullptr);
};

class CBkModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CBkModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    // The category a new account starts with (below 0: own bank).
    int m_nCategory = -1;

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
    bool CheckAndSave() override;

private:
    // Enables the fields the chosen category keeps.
    void OnCategoryChanged();
    int ChosenCategory() const;

    QComboBox* m_pCategory = nullptr;
    QComboBox* m_pWay = nullptr;
    QComboBox* m_pBank = nullptr;
};

// The list of the dialog: the accounts of the chosen category.
class CBkList : public CKxTabList
{
    Q_OBJECT

public:
    using CKxTabList::CKxTabList;
    int m_nCategory = -1;

protected:
    void OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2) override;
};

class CBkDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CBkDlg(CKxDatabase* db, int mode, int unitFilter, const QString& code, int category, QWidget* parent = nullptr);
    // Categories that get no tab (filled before the dialog is shown).
    QList<int> m_excluded;
    int Category() const { return m_nCategory; }
    void OnRecordSaved() override;
    QTabBar* CategoryTabs() const { return m_pTabs; }

protected:
    bool OnInitDialog() override;

private:
    void OnTabChanged(int index);
    void FollowEditedCategory();

    QTabBar* m_pTabs = nullptr;
    QList<int> m_tabCategories;
    int m_nCategory = -1;
};
