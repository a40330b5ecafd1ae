#pragma once
// The printer list (dialog 709, "打印机列表"): the suite's printers of the open data file, added,
// renamed by editing a row, deleted, pasted from another data file and made current. The main
// window opens it from its command 43168:
//
//   CPrinterListDlg dlg(mainWindow);
//   dlg.DoModal();

#include "KxListCtrl.h"
#include "KxVrkDlg.h"

class QWidget;

class CPrinterList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CPrinterList(QWidget* parent = nullptr);

    CKxDatabase* m_pDatabase = nullptr;

    void PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    int GetClipboardFormat() const override { return 546; }
    void GetIconIds(QList<int>& ids) const override { ids << 575; }
    void SetupColumns() override;
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override;
    void OnModify() override;
    void OnDelete() override;
    bool IsEditingName() const;

private:
    void StartEdit(QTreeWidgetItem* item);
    void EndEdit(QWidget* editor, bool cancelled);
    void Reload(const QString& select);

    bool m_adding = false;
    QString m_oldName;
    QMetaObject::Connection m_editConnection;
    bool m_editJustEnded = false;
};

class CPrinterListDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CPrinterListDlg(QWidget* parent = nullptr, CKxDatabase* db = nullptr);
    ~CPrinterListDlg() override;

    CKxListCtrl* GetMainList() const override { return m_list; }
    QWidget* GetMainView() const override;
    void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override;
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnInitDialog() override;

private:
    CPrinterList* m_list;
};

// The current printer between runs: read at start-up (empty when it cannot be read), written at
// exit.
void LoadCurrentPrinter();
bool SaveCurrentPrinter();
