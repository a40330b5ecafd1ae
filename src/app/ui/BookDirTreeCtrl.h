#pragma once
// The book tree of the log-in dialog (control 1050): the year files below the book root
// folder, or the books and years of a server, for the kind the dialog shows.

#include "KxTreeCtrl.h"

class COperatingEnvironment;

class CBookDirTree : public CKxTreeCtrl
{
    Q_OBJECT

public:
    // The tree's own context commands.
    enum : int { kCarryForward = 43182, kConvertOld = 43160, kConvertKind = 43161, kNewFromTemplate = 43170 };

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
    // A year item is selected (no other check).
    bool IsYearSelected() const;

    // ----- Data files of older programs ------------------------------------------------------
    // Offered on the first five fills of each kind, then only through the context command.
    void OfferOldFileConversion();
    // Asks once whether the old files found are to be converted, and converts them.
    void OnConvertOldFiles();
    // Check mode: whether old files of that extension exist; convert mode: converts them
    // (each asked) and answers FALSE.
    bool ConvertOldFiles(bool check, const QString& oldExt);
    bool ConvertFolderFiles(bool check, const QString& oldExt, const QString& folder);
    bool ConvertServerDatabases(bool check, const QString& oldExt, const QString& server);

protected:
    void GetIconIds(QList<int>& ids) const override;
    bool CheckCommand(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    void AddRecord() override;
    void Open() override;
    void ModifySelected() override;
    void DeleteSelected() override;
    bool OnCommand(int id) override;

signals:
    void NewRequested();
    void OpenRequested();
    void DeleteServerRequested();
    // A command the dialog carries out: 43182 carry-forward, 43161 conversion to the other
    // kind, 43170 a new file from this one, 43006 configure, 43005 the connection of a server
    // item, 43007 the deletion of a year.
    void DialogCommand(int id);

private:
    void FillServerBooks(const QString& server, QTreeWidgetItem* item);
    void SelectStoredPath();

    COperatingEnvironment& m_env;
    QString& m_root;
    int& m_kind;
};
