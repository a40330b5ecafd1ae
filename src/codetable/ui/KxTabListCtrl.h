#pragma once
// The list view of a coded table inside the table dialog: one level under a current parent
// (单级列表), every record under the root record (多级列表), or the records whose mnemonic
// contains a search text (助记码). It runs the editing commands of the dialog's buttons and of
// its context menu on the dialog's working record and says which of them apply. The fields
// point into the dialog's companion object and are read live. Lists of other modules derive
// from it and override its hooks.

#include "KxListCtrl.h"
#include "KxTabView.h"

class CKxTab;
class CKxTabArray;

class CKxTabList : public CKxListCtrl, public CKxTabView
{
    Q_OBJECT

public:
    explicit CKxTabList(QWidget* parent = nullptr);
    ~CKxTabList() override;

    int m_nRefilling = 0;
    int* m_pExtra = nullptr;
    int* m_pOpeningBalance = nullptr;
    QString m_strMnemonic;

    // Puts the selected codes into the working record (";"-joined). One code: the record is
    // loaded, `hasSubs` tells whether it has sub-records, the answer whether it exists.
    // Several: the number of codes.
    int TakeSelection(int* hasSubs = nullptr);
    // Selects the code or codes of the working record again (row 0 when none); the count.
    int RestoreSelection();
    // Rebuilds the columns and rows; the arguments go to the value texts and OnRecordsLoaded.
    virtual void Refill(int arg1 = 0, int arg2 = 0, void* arg3 = nullptr);
    void Reload();
    void ShowParentAndLevel();
    void ShowSelectionLevel();
    // 0 none, 1 make public, 2 make private; the text of the command.
    int GetPublicPrivateCommand(QString* text = nullptr) const;
    QString GetRearrangeCommand() const;
    void EnterLevel(int hasSubs);

    // --- the base's virtuals -------------------------------------------------------------
    QStringList CollectCopyRows() const override;
    void PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override { return CheckCommand(id); }
    int GetClipboardFormat() const override;
    void GetIconIds(QList<int>& ids) const override;
    bool GetOwnSettingsKey(int& number, QString& caption) const override;
    void Refresh() override { Reload(); }
    void OnAdd() override { AddRecord(); }
    void OnOpen() override { Open(); }
    void OnModify() override { ModifySelected(); }
    void OnDelete() override { DeleteSelected(); }
    void GoUp() override;
    void EnterSelected() override;

    // --- own virtuals --------------------------------------------------------------------
    virtual bool CheckCommand(int id) const;
    virtual void AddRecord();
    virtual void Open();
    virtual void ModifySelected();
    virtual void DeleteSelected();
    virtual void BuildColumns();
    virtual void OnColumnsBuilt(QStringList& captions, QList<int>& widths, QList<int>& formats, QList<int>& ids);
    virtual void OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2);
    // A list that loads its records itself answers true.
    virtual bool LoadOwnRecords(CKxTabArray& records);
    // Editing several records at once (base: none).
    virtual int BatchMode(int ask);

    bool IsSingleLevel() const;
    bool IsMultiLevel() const;
    bool IsMnemonicSearch() const { return !m_strMnemonic.isEmpty(); }
    // The current parent of the single-level list.
    QString CurrentParent() const;

protected:
    bool OnCommand(int id) override;

    QList<int> m_columnIds;
};
