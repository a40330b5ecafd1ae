#pragma once
// The book tree of the log-in dialog (control 1050): the year files below the book root
// folder, or the books and years of a server, for the kind the dialog shows.

#include "KxTreeCtrl.h"

class COperatingEnvironment;

class CBookDirTree : public CKxTreeCtrl
{
    Q_OBJECT

public:
    CBookDirTree(COperatingEnvironment& env, QString& root, int& kind, QWidget* parent = nullptr);

    // The data file (path or database name) and server of the selected item; TRUE only when
    // a year is selected (an existing file on the file kind).
    bool GetSelection(QString& dataFile, QString& server);
    // TRUE when a server item is selected.
    bool IsServerSelected() const;
    // Rebuilds the tree for the kind and selects the stored path.
    void Refill() override;
    void Refresh() override;

    QStringList m_path;

    // The servers listed: the sources of those drivers (ODBC), or the saved server (direct).
    QStringList ListServers() const;

protected:
    void GetIconIds(QList<int>& ids) const override;
    bool CheckCommand(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    void AddRecord() override;
    void Open() override;
    void DeleteSelected() override;

signals:
    void NewRequested();
    void OpenRequested();
    void DeleteServerRequested();

private:
    void FillServerBooks(const QString& server, QTreeWidgetItem* item);
    void SelectStoredPath();

    COperatingEnvironment& m_env;
    QString& m_root;
    int& m_kind;
};
