#pragma once
// The panes of the appropriation slip window (template 201): the list of one period's slips
// with the row "新单" on the left, and on the right the slip's card with its entry controls laid
// over the cells. The form only asks; SaveYsSlip, DeleteSlip and the review refuse.

#include "FormChildFrm1.h"
#include "KxCardView.h"
#include "KxListView.h"

#include <QString>

class CYsBkDoc;
class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;

class CYsBkListView : public CKxListView
{
    Q_OBJECT

public:
    explicit CYsBkListView(CYsBkDoc* doc, QWidget* parent = nullptr);
    ~CYsBkListView() override;

    static QString NewRowText() { return QStringLiteral("新单"); }

    void SetupColumns() override;
    void LoadRows() override;
    void GetIconIds(QList<int>& ids) const override;
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void OnSelectionChanged() override;
    void OnDelete() override;

    void ReviewSelected(bool cancel);
    void GenerateVouchers();
    void PrintSlips();

protected:
    bool OnCommand(int id) override;

private:
    bool FormModified() const;
    CYsBkDoc* m_pDoc;
};

class CYsBkFrmView : public CKxCardFrmView
{
    Q_OBJECT

public:
    explicit CYsBkFrmView(CYsBkDoc* doc, QWidget* parent = nullptr);
    ~CYsBkFrmView() override;

    void ExchangeData(int direction) override;
    bool IsReadOnly() override;
    bool NeedsSave(QString& question) override;
    [[nodiscard]] bool SaveData(int flag) override;
    void OnUpdate() override;
    void OnEnterKey() override;
    // Sets which controls take input; TRUE when the slip is read-only.
    bool UpdateControlStates();
    bool IsSlipModified();
    [[nodiscard]] bool SaveSlip();
    // Controls into the document, the card rebuilt, the states and the list's state updated.
    void RefreshAfterChange();
    void SelectPayee();
    void SelectAccount();
    void SelectAuxItem(int position);

protected:
    void OnInitialUpdate() override;
    bool OnCommand(int id) override;

private:
    void FillPayerCombo();
    CYsBkListView* List() const;

    CYsBkDoc* m_pDoc;
    QLineEdit* m_date[3] = {};
    QLineEdit* m_number = nullptr;
    QComboBox* m_payer = nullptr;
    QPushButton* m_payee = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_purpose = nullptr;
    QLabel* m_accountCaption = nullptr;
    QLineEdit* m_accountCode = nullptr;
    QPushButton* m_accountButton = nullptr;
    QLineEdit* m_accountName = nullptr;
    QLabel* m_auxCaption[5] = {};
    QLineEdit* m_auxCode[5] = {};
    QLineEdit* m_auxName[5] = {};
    QString m_amountText;
    bool m_exchanging = false;
};

class CYsBkChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CYsBkChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CYsBkChildFrm() override;

    void InitialUpdateFrame(bool visible) override;
    CYsBkListView* GetListView() const { return m_pList; }
    CYsBkFrmView* GetFormView() const { return m_pForm; }

protected:
    bool OnCommand(int id) override;

private:
    CYsBkListView* m_pList = nullptr;
    CYsBkFrmView* m_pForm = nullptr;
};
