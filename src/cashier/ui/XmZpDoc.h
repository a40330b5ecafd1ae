#pragma once
// The register of one kind of cashier documents (template 202, forms 1-6: cheques, receipt and
// payment documents, cash and transfer deposit slips, remittance and payment-in forms): the
// documents of the current unit filtered by issue date, way and fund account, with a total
// row. 812 writes and changes them; the list deletes, reviews, prints and posts them. The list
// only asks first; DeleteYsNotes and ReviewYsNotes check every document and refuse.

#include "AppFormView.h"
#include "FormChildFrm1.h"
#include "KxListCtrl.h"
#include "VrkDoc.h"
#include "YsMoneyRecord.h"

#include <QStringList>

#include <functional>

class CXmZpView;
class QComboBox;

class CXmZpDoc : public CVrkDoc
{
public:
    CXmZpDoc();
    ~CXmZpDoc() override;

    bool CanOpen(int mode) override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    bool OnCommand(int command) override;
    // The bank-form positions of the kind, opened at the layout of the selected document.
    void OverlayPrintSetup();

    // The six remembered filter texts: year, month, day, way, fund account, note-count box.
    QStringList& OpenTexts();

    int m_kind = 1;
    CXmZpView* m_pView = nullptr;

    // The choice of the accounting unit before the window opens; FALSE abandons the opening.
    static std::function<bool()>& UnitChooser();

private:
    QStringList m_ownTexts;
};

class CXmZpList : public CKxListCtrl
{
    Q_OBJECT

public:
    CXmZpList(CXmZpView* view, QWidget* parent);

    bool GetOwnSettingsKey(int& number, QString& caption) const override;
    void GetIconIds(QList<int>& ids) const override;
    int GetColumnFormat(int column) const override;
    void SetupColumns() override;
    void LoadRows() override;
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    void OnReview();
    void OnMakeVouchers();
    // `depositSlip` prints the deposit slip made from the selected transfer cheque.
    void OverlayPrint(bool depositSlip);
    void OnPrintDocuments();

    // The column of the voucher link, -1 when the kind has none.
    int VoucherColumn() const;

protected:
    bool OnCommand(int id) override;

private:
    // The kind's right; without it the engine's call says so.
    bool HasRight() const;
    // The selected documents' number texts, in list order (the total row has none).
    QStringList SelectedNumbers() const;
    // The document of a number text as the register shows it; FALSE when it does not exist.
    bool LoadShown(const QString& shown, CYsMoneyRecord& doc) const;
    // Fills the list again and gives it the focus.
    void Reload();

    CXmZpView* m_pView;
};

class CXmZpView : public CAppFormView
{
    Q_OBJECT

public:
    CXmZpView(CXmZpDoc* doc, QWidget* parent = nullptr);
    ~CXmZpView() override;

    CXmZpDoc* GetDocument() const { return m_pDoc; }
    void DetachDocument() { m_pDoc = nullptr; }
    CKxDatabase* Database() const;
    QString UnitCode() const;
    int TranslateCommand(int id) const override;
    // Clears each filter part the document would not pass, so that it is listed.
    void ShowDocument(const CYsMoneyRecord& doc);

    CXmZpList* m_pList = nullptr;
    int m_kind = 1;
    int m_way = -1;
    QString m_account;
    int m_countNotes = 1;

protected:
    void InitPeriodControls() override;
    void OnPeriodChange(int id) override;
    bool OnCommand(int id) override;
    // Enter in a filter combo presses the hidden default button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnAccountCloseUp();
    void OnWayCloseUp();

    CXmZpDoc* m_pDoc;
};

class CXmZpChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CXmZpChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CXmZpChildFrm() override;

    void InitialUpdateFrame(bool visible) override;
    CXmZpView* GetView() const { return m_pView; }

protected:
    bool OnCommand(int id) override;

private:
    CXmZpView* m_pView = nullptr;
};
