#pragma once
// The folder choice dialog (704 "文件夹浏览"): a tree of folders (1014) and the chosen path
// (1013). Its check refuses an empty or malformed path and offers to create a missing folder.

#include "KxVrkDlg.h"

class QFileSystemModel;
class QTreeView;

class CFolderDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CFolderDlg(const QString& startFolder, const QString& title = QString(), int templateId = 704,
               QWidget* parent = nullptr);
    ~CFolderDlg() override;

    QString GetPathName() const { return m_strPath; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    // The unit row of derived dialogs; the base has none.
    virtual void SetupUnitSelector() { HideUnitSelector(); }
    // The folder check: an empty path ("没有指定文件夹名！"), a path that is no valid folder
    // name, and a folder that does not exist yet (created on Yes; Cancel keeps the dialog).
    bool CheckFolder();

private:
    void ShowFolder(const QString& path);

    QString m_strPath;
    QString m_strTitle;
    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
};
