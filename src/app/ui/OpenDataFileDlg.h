#pragma once
// The log-in dialog (715): the back-end kind, a year of a book in the book tree, an operator
// of that file and his password. "&O.打开" opens the file on a working copy of the environment,
// proves the password and the file's data version and closes only when all passed; the caller
// takes the working copy over. "&N.新建" makes a new data file and opens it at once.

#include "KxDlg.h"
#include "OperatingEnvironment.h"

class CBookDirTree;

class COpenDataFileDlg : public CKxDlg
{
    Q_OBJECT

public:
    COpenDataFileDlg(const COperatingEnvironment& env, QWidget* parent = nullptr);
    ~COpenDataFileDlg() override;

    // The working environment: after IDOK the file, operator and SysTab values of the log-in.
    COperatingEnvironment& Environment() { return m_env; }
    CBookDirTree* Tree() const { return m_tree; }
    // Set when the file was created in the dialog a moment ago.
    int m_nNewFile = 0;

    QString GetControlTip(int id) const override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;
    // The right-click menu: the surface choice and the recent book roots (file kind only).
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnKindChanged();
    void OnTreeSelChanged();
    void OnOperatorChanged();
    void OnRootFolder();
    void NewOrCarryForward(int mode);
    void CreateOdbcDataSource();
    void OnDeleteServer();
    void UpdateOperatorTip();
    void UpdateRootButton();
    // Makes sure the server kinds have a connection that works, asking in dialog 693.
    bool EnsureServerConnection();
    void BuildSelectionPath(const QString& dataFile, const QString& server);
    void SelectAndRefill(const QString& dataFile, const QString& server);
    // The data-version questions of the open file; FALSE refuses the log-in.
    bool CheckDataVersion();

    // ----- The book tree's context commands and the server items --------------------------
    void OnDialogCommand(int id);
    // A server item's connection in dialog 693 (`flag` 0: tried first), saved on OK.
    void OnConnectionSettings(int flag);
    // Configures the selected ODBC source, or the direct server's connection.
    void OnModifyConnection();
    // Deletes the selected year, proved by the administrator's password.
    void OnDeleteYear();
    // Converts the selected year to the other back-end family.
    void OnConvertKind();
    // A new data file with the selected one as its template.
    void OnNewFromTemplate();
    // The connection of a server kind for `server`: the kind's defaults, the saved connection
    // of that server over them.
    CKxConnectInfo ServerConnection(int kind, const QString& server) const;
    // Opens the recent root `index` with its recent file selected (43200 + index).
    bool OnRecentRoot(int index);
    void OnChooseSurface();
    void RefillTree();

    COperatingEnvironment m_env;
    CBookDirTree* m_tree = nullptr;
    int m_nKind = 0;
    QString m_strOperatorCode;
    QString m_strRootDir;
    QString m_strPassword;
    // The operator logged in when the dialog was made.
    QString m_strRememberedCode;
    QString m_strRememberedName;
    QString m_strRememberedPassword;
    bool m_bFilling = false;
};
