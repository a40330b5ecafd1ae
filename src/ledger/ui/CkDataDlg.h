#pragma once
// Dialog 781 "外部单位辅助账数据": the external units (items of auxiliary group 9) with a mark
// where the book holds their reported rows of the chosen month, and the commands on their data:
// deleting it by month, year or all, importing it from the units' set addresses, a folder of
// report files or one file, writing the book's own report file, and backing up and restoring
// the units' data files. The engine (CUnitReportData) checks the right and does the work.

#include "CwPrjDlg.h"

#include <QSet>

class CCkDataList : public CCwPrjList
{
    Q_OBJECT

public:
    static constexpr int kMarkColumn = 3000;

    explicit CCkDataList(QWidget* parent = nullptr) : CCwPrjList(parent) {}

    // The chosen month (yyyymm) and the book whose rows are marked.
    QString m_strMonth;
    int m_nLineBook = 1;

    void BuildColumns() override;
    void OnRecordsLoaded(int arg1, CKxTabArray& records, int arg2) override;
    QString ValueText(const CCwPrj& record, int id) const override;

private:
    QSet<QString> m_marked;
};

class CCkDataDlg : public CCwPrjDlg
{
    Q_OBJECT

public:
    enum : int {
        IDC_YEAR = 1167,
        IDC_MONTH = 1168,
        IDC_DELETE_MONTH = 1169,
        IDC_DELETE_YEAR = 1170,
        IDC_DELETE_ALL = 1171,
        IDC_FROM_ADDRESSES = 1172,
        IDC_BACKUP = 1173,
        IDC_RESTORE = 1174,
        IDC_FROM_FOLDER = 1177,
        IDC_EXPORT = 1178,
        IDC_FROM_FILE = 1179,
    };

    // `book`: the ledger kind that opens it (1 or 2).
    CCkDataDlg(CKxDatabase* db, int book, QWidget* parent = nullptr);

    QString Month() const { return m_strMonth; }
    CCkDataList* DataList() const;

    void OnMonthChanged();
    // 0 the month, 1 the year, 2 all periods.
    void OnDeleteReported(int scope);
    void OnImportFromAddresses();
    void OnImportFromFolder();
    void OnImportFile();
    void OnExportReport();
    void OnBackupUnits(bool restore);

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    // The selected units' codes; empty when none.
    QStringList SelectedCodes();
    void ReloadKeepingSelection();
    QString AskRememberedFolder(const char* value, const QString& title);

    int m_nBook;
    QString m_strMonth;
};
