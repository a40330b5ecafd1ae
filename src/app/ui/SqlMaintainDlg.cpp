/*
 * Builds the console's controls in code and ties their ids to actions: OnCommand sends 1002 to
 * RunStatement and 1004 to NextPage. RunStatement checks the right, has the text classified
 * against the tables of the open database, then either opens a Select or takes the path of a
 * change. The two methods share m_query, which stays set only while a Select may have more rows,
 * and m_grid, which gathers the rows of the pages shown so far.
 */
#include "SqlMaintainDlg.h"

#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "SqlConsole.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString SqU(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

CSqlMaintainDlg::CSqlMaintainDlg(CKxDatabase* db, QWidget* parent) : CKxVrkDlg(719, db, parent, 128)
{
    setWindowTitle(SqU("SQL语言数据维护"));
    auto* edit = new QPlainTextEdit(this);
    KxSetControlId(edit, 1001);
    edit->setMaximumHeight(100);
    m_grid = new QTableWidget(this);
    KxSetControlId(m_grid, 1003);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumSize(520, 260);
    auto* status = new QLabel(this);
    KxSetControlId(status, 1005);
    auto* run = new QPushButton(SqU("&E.执行"), this);
    KxSetControlId(run, 1002);
    auto* more = new QPushButton(SqU("&N.下一页"), this);
    KxSetControlId(more, 1004);
    more->setEnabled(false);
    auto* leave = new QPushButton(SqU("&X.退出"), this);
    KxSetControlId(leave, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status, 1);
    buttons->addWidget(run);
    buttons->addWidget(more);
    buttons->addWidget(leave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(SqU("SQL语句："), this));
    layout->addWidget(edit);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

CSqlMaintainDlg::~CSqlMaintainDlg() = default;

bool CSqlMaintainDlg::OnCommand(int id)
{
    switch (id) {
    case 1002: RunStatement(); return true;
    case 1004: NextPage(); return true;
    default: return CKxVrkDlg::OnCommand(id);
    }
}

bool CSqlMaintainDlg::RunStatement()
{
    QString reason;
    // The right is asked at every run, not once when the dialog opens.
    if (!RequireRight(0, QStringLiteral("07"), &reason))
        return FailAt(1001, reason);
    const QString sql = Item<QPlainTextEdit>(1001)->toPlainText().trimmed();
    QStringList tables;
    if (m_pDatabase->ListTables(&tables) < 0)
        return FailAt(1001, m_pDatabase->LastError());
    const KxConsoleStatement kind = CheckConsoleStatement(sql, tables, &reason);
    if (kind == KxConsoleStatement::Refused)
        return FailAt(1001, reason);
    // The old Select goes before the grid is emptied and the button disabled; otherwise a later
    // NextPage could append its rows to the new result.
    m_query.reset();
    m_grid->clear();
    m_grid->setRowCount(0);
    m_grid->setColumnCount(0);
    GetDlgItem(1004)->setEnabled(false);
    if (kind == KxConsoleStatement::Select) {
        CKxBusyCursor busy;
        m_query = std::make_unique<QSqlQuery>(m_pDatabase->Connection());
        // A query that failed to open must not stay in m_query, since NextPage takes any set
        // pointer as a result to read.
        if (!m_pDatabase->OpenQuery(*m_query, m_pDatabase->TranslateSql(sql), QVariantList(), true)) {
            m_query.reset();
            return false;
        }
        const QSqlRecord record = m_query->record();
        QStringList headers;
        for (int c = 0; c < record.count(); ++c)
            headers.append(record.fieldName(c));
        m_grid->setColumnCount(int(headers.size()));
        m_grid->setHorizontalHeaderLabels(headers);
        NextPage();
        return true;
    }
    if (KxMessageBox(SqU("执行此语句将修改数据文件中的数据，真的要执行吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    if (!GetAppEnvironment().BackupBeforeOperation())
        return false;
    const int rows = RunConsoleChange(m_pDatabase, sql);
    // Only a negative count is a failure; a change that touches 0 rows still counts as run.
    if (rows < 0)
        return false;
    Item<QLabel>(1005)->setText(FormatString("执行完毕，共有%d行数据受到影响。", rows));
    KxInfo(FormatString("执行完毕，共有%d行数据受到影响。", rows));
    return true;
}

int CSqlMaintainDlg::NextPage()
{
    if (!m_query)
        return 0;
    int shown = 0;
    const int columns = m_grid->columnCount();
    // The page limit is tested before next(): the other way round, the row after a full page would
    // be fetched and lost.
    while (shown < kPageRows && m_query->next()) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        for (int c = 0; c < columns; ++c)
            m_grid->setItem(row, c, new QTableWidgetItem(m_query->value(c).toString().trimmed()));
        ++shown;
    }
    // A full page is taken to mean more rows. 450 rows come as 200, 200 and 50; exactly 200 leave
    // the button enabled, and the next call shows 0 rows and disables it.
    const bool more = shown == kPageRows;
    GetDlgItem(1004)->setEnabled(more);
    if (!more)
        m_query.reset();
    // The label gives the total in the grid, while the return value counts this page alone: after
    // the second page of 450 rows they are 400 and 200.
    Item<QLabel>(1005)->setText(FormatString("共显示%d行", m_grid->rowCount()));
    return shown;
}
