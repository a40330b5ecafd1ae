#pragma once
// The exchange rates: dialog 764 "外币汇率..." with the rates of one currency at a time, and
// the editor 765 of one rate (its setting date and the pair of amounts). Storage is
// CExchangeRate's; the handlers check right "07" and the access to all units themselves.

#include "ExchangeRate.h"
#include "KxAppDlg.h"
#include "KxListCtrl.h"
#include "KxVrkDlg.h"

class QComboBox;

class CExchangeRateList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CExchangeRateList(QWidget* parent = nullptr);

    QString m_strCurrency;

    bool IsCommandAllowed(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    int GetColumnFormat(int column) const override { return column == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT; }
    void SetupColumns() override;
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;

private:
    void Reload(const QString& select, int ordered = 0);
};

// Right "07" of either ledger and the data of all units.
bool MayChangeExchangeRates();

class CExchangeRateDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CExchangeRateDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    ~CExchangeRateDlg() override;

    CKxListCtrl* GetMainList() const override { return m_list; }
    void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override;
    CExchangeRateList* List() const { return m_list; }
    QComboBox* Currencies() const { return m_currencies; }
    // Enter modifies the selected rate; the dialog stays open.
    void OnOK() override;
    // The currency of the combo's selected entry shown in the list (not reloaded when it is the
    // one shown already).
    void OnCurrencyChosen();

protected:
    bool OnInitDialog() override;

private:
    CExchangeRateList* m_list;
    QComboBox* m_currencies;
};

class CExchangeRateEditDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CExchangeRateEditDlg(CKxDatabase* db, const QString& currency, const QString& date, bool add,
                         QWidget* parent = nullptr);

    QString m_strCurrency;
    bool m_bAdd;
    QString m_strOldDate;
    CExchangeRate m_rate;
    QString m_strForeign;
    QString m_strBase;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
};
