#pragma once
// Dialog 810 "将其他软件账务数据转换成岚衡泰软件数据": the account sets of other makers' products
// found in a folder of data files or among the databases of a server, listed one row per set,
// and the conversion of the selected set into a new book below the target folder. Converting
// never closes the dialog; the engine (CForeignConversion) checks the right and the target and
// does the work.

#include "ForeignSetFinder.h"
#include "KxConnectInfo.h"
#include "KxDatabase.h"
#include "KxListCtrl.h"
#include "KxVrkDlg.h"

class CDataConvertDlg;

class CDataConvertList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CDataConvertList(CDataConvertDlg* dialog);

    void GetIconIds(QList<int>& ids) const override { ids = {556}; }
    void AddContextMenuItems(QMenu* menu) override;
    // Open and modify convert: only with a row selected and right "37" of the ledger.
    bool IsCommandAllowed(int id) const override;
    void LoadRows() override { FillAccountSets(); }
    void OnOpen() override { ConvertSelected(); }
    void OnModify() override { ConvertSelected(); }

    // The sets of the dialog's source, one row each in the order found.
    void FillAccountSets();
    // Converts the set of the selected row into the dialog's target; TRUE when a book was made.
    bool ConvertSelected();
    const QList<CForeignAccountSet>& Sets() const { return m_finder.m_sets; }

private:
    CDataConvertDlg* m_dialog;
    CForeignSetFinder m_finder;
};

class CDataConvertDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    enum : int {
        IDC_LIST = 1025,
        IDC_SOURCE = 1026,
        IDC_BROWSE_SOURCE = 1027,
        IDC_TARGET = 1028,
        IDC_BROWSE_TARGET = 1029,
        IDC_KIND = 1030,
    };

    explicit CDataConvertDlg(QWidget* parent = nullptr);
    ~CDataConvertDlg() override;

    CDataConvertList* List() const { return m_list; }
    CKxListCtrl* GetMainList() const override { return m_list; }

    // 0 data files in a folder, 2 the databases of a server.
    int m_nKind = 0;
    // The remembered source of each kind: 0 the folder, 1 the server.
    QString m_sources[2];
    QString m_strTarget;
    // The server connection; its server field is the source text. No password is remembered.
    CKxConnectInfo m_info;
    // Connected to the server's maintenance database after a log-in; unused for folders.
    CKxDatabase m_source;

    void OnSourceKindCloseUp();
    void OnBrowseSource();
    void OnBrowseTarget();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    // Converts the selected set and keeps the dialog open.
    bool CheckData() override;
    void done(int result) override;

private:
    int SourceIndex() const { return m_nKind == 0 ? 0 : 1; }
    // Dialog 693 on the connection; TRUE when it connected the source database.
    bool LogIn();

    CDataConvertList* m_list = nullptr;
};
