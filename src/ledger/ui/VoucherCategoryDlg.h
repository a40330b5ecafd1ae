#pragma once
// The voucher categories: the list dialog 766 "凭证类别" with one row per category drawn on its
// colour, and the editor 767 of one category (its word, description, the six account lists
// and the colour of its vouchers). The writes are CVoucherCategory's; the list dialog resets
// the voucher form layouts when categories were switched on or off while it was open.

#include "KxAppDlg.h"
#include "KxListCtrl.h"
#include "KxVrkDlg.h"
#include "VoucherBook.h"

class QComboBox;
class QLabel;

class CVoucherCategoryList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CVoucherCategoryList(QWidget* parent = nullptr);


    bool IsCommandAllowed(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    void SetupColumns() override;
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;

private:
    // Right "14" of the ledger and the data of all units.
    bool MayChange() const;
    void Reload(const QString& select, int ordered = 0);
};

class CVoucherCategoryDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CVoucherCategoryDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    ~CVoucherCategoryDlg() override;

    CKxListCtrl* GetMainList() const override { return m_list; }
    void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override;
    CVoucherCategoryList* List() const { return m_list; }
    // Enter modifies the selected category; the dialog stays open.
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnInitDialog() override;

private:
    CVoucherCategoryList* m_list;
    int m_nOpeningCount = 0;
};

class CVoucherCategoryEditDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CVoucherCategoryEditDlg(CKxDatabase* db, const QString& code, bool add, QWidget* parent = nullptr);

    bool m_bAdd;
    QString m_strOldCode;
    CVoucherCategory m_record;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;

private:
    void PickAccounts(int editId);
    void ChooseColour();
    void ShowColour();
    QLabel* m_colourBox = nullptr;
};

// Empties the combo and adds the category words in code order (an empty entry first with
// `addEmpty`); the number of categories. Selects nothing.
int FillVoucherCategoryCombo(CKxDatabase* db, QComboBox* combo, bool addEmpty);
