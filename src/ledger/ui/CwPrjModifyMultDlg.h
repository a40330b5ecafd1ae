#pragma once
// The batch change of account properties (763 "成批修改科目属性"): every control starts at the
// value all chosen accounts share or at "keep as is", and only what the user sets is written,
// account by account, through the chart's modify rules.

#include "CwPrj.h"
#include "KxAppDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class CKxEdit;

class CCwPrjModifyMultDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    // `codes` the chosen accounts joined by ";".
    CCwPrjModifyMultDlg(CKxDatabase* db, const QString& codes, int book, QWidget* parent = nullptr);

    // After OK: the codes of the accounts changed.
    QString m_strCodes;
    int m_nBook;
    CCwPrj m_first;
    CCwPrj m_parent;
    int m_properties[20];
    int m_aux[5];
    int m_nDirection = 0;
    QString m_strUnit;
    QString m_strCurrency;

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    bool CheckAndSave() override;

private:
    void OnOptionsClicked();
    void ShowRow(QWidget* label, QWidget* control, bool shown);

    QComboBox* m_direction;
    QComboBox* m_category;
    QCheckBox* m_quantity;
    CKxEdit* m_unit;
    QCheckBox* m_foreign;
    QComboBox* m_currency;
    QComboBox* m_page;
    QCheckBox* m_keep;
    QComboBox* m_auxCombos[5];
    QLabel* m_categoryLabel;
    QLabel* m_auxLabel;
    QList<CCwPrj> m_accounts;
};
