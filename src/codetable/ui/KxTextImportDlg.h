#pragma once
// The import of records from a text file (dialog 872): the user picks the file, sees it in a
// grid and maps each file column to a column of the table in the grid's first row; the
// coded-table form carries the import out at the working record's position.

#include "GridCtrl.h"
#include "KxTextImport.h"
#include "KxVrkDlg.h"

class CKxTab;

class CTextImportGrid : public CGridCtrl
{
    Q_OBJECT

public:
    explicit CTextImportGrid(QWidget* parent = nullptr);
    QStringList m_captions;
    int GetCellKind(int row, int column) const override;
    bool GetCellChoices(int row, int column, bool& withImages, QStringList& choices,
                        QList<int>& images) const override;
};

class CTextImportDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CTextImportDlg(CKxDatabase* db, QWidget* parent = nullptr);
    ~CTextImportDlg() override;

    CTextImportGrid* GetGrid() const { return m_pGrid; }
    // The captions with their ids, required flags and an empty mapping (base: none).
    virtual void FillCaptions() {}
    // Asks for the file and reads it into the grid.
    virtual bool LoadSourceFile();
    // Reads `path` into the grid; false after a message.
    bool ReadSourceFile(const QString& path);
    // Reads the path typed into the path field when it names another file than the one read.
    bool ReadTypedPath();
    bool IsDigitColumn(int column) const { return m_import.IsDigitColumn(column); }
    bool HasEmptyCell(int column) const { return m_import.HasEmptyCell(column); }
    // The headings of the mapping row.
    QStringList GetHeadings() const;

    QString m_strHelp;
    QString m_strSource;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;
    bool OnEnterKey() override;
    void ShowHeadings(const QStringList& headings);

    CKxTextImport m_import;
    QString m_strTyped; // the typed path tried last
    CTextImportGrid* m_pGrid = nullptr;
};

class CTableTextImportDlg : public CTextImportDlg
{
    Q_OBJECT

public:
    CTableTextImportDlg(CKxDatabase* db, QWidget* parent = nullptr);

    CKxTab* m_pRecord = nullptr;
    int m_nVariant = 0;
    int m_nImportOption = 0;
    // The rows the last import did not insert.
    int FailedCount() const { return m_import.FailedCount(); }

    void FillCaptions() override;
    bool LoadSourceFile() override;

protected:
    bool CheckAndSave() override;
};
