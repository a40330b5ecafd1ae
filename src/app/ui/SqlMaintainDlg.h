#pragma once
// "SQL语言数据维护": the administrator's console for one statement at a time on the data
// file's own tables. A Select shows its rows in pages; a change runs only after a Yes and a
// backup of the data, in one transaction, and says how many rows it changed.

#include "KxVrkDlg.h"

#include <memory>

class QSqlQuery;
class QTableWidget;

class CSqlMaintainDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    explicit CSqlMaintainDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);
    ~CSqlMaintainDlg() override;

    static constexpr int kPageRows = 200;
    // Runs the statement of the edit; TRUE when it ran.
    bool RunStatement();
    // Shows the next page of the last Select's rows; the number shown.
    int NextPage();
    QTableWidget* Grid() const { return m_grid; }

protected:
    bool OnCommand(int id) override;

private:
    QTableWidget* m_grid;
    std::unique_ptr<QSqlQuery> m_query;
};
