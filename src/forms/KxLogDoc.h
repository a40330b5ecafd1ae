#pragma once
// The document of the operation-log window (template 990): the work sessions of the data
// file that match five filters (start date, computer, operator, function, module) and, as a
// grid form, the operations of the session chosen among them. The filters and the session
// shown are kept in the form's open-mode lines between openings (lines 0-4 the filters, line 5
// the session number).
//
// The window's session list reads its rows here (LoadSessionRows) and deletes through
// DeleteSessions, which checks the log right itself and never removes the running session.

#include "KxDoc.h"
#include "KxDocTemplate.h"
#include "KxLogTask.h"

#include <QList>
#include <QString>
#include <QStringList>

class CKxLogDoc : public CKxDoc
{
public:
    CKxLogDoc();
    ~CKxLogDoc() override;

    // ----- Hooks ------------------------------------------------------------------------------
    void InitDocument() override;
    // Refused with "日志开关未打开！" while the data file's log switch is off.
    bool CanOpen(int mode) override;
    void LoadData() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;

    // ----- The session list -------------------------------------------------------------------
    // The sessions that match the filters and have at least one matching operation, in
    // session order: number, start "yyyy.MM.dd HH:mm:ss", computer, user. The count; a query
    // that failed has been reported by the database layer and lists nothing.
    int LoadSessionRows(QList<QStringList>& rows) const;
    // Deletes the sessions of `tasks`, each with its operations in one transaction, except the
    // running one, which is only noted in `keptRunning`. The deletion is logged (operation 11,
    // "清除任务：" followed by each number and a blank) and the operators no row uses any more
    // are forgotten. The count deleted; -1 when the operator lacks the log right (told) or a
    // deletion failed after the earlier ones were done (those are logged).
    int DeleteSessions(const QList<int>& tasks, bool* keptRunning = nullptr);

    // ----- Texts ------------------------------------------------------------------------------
    // "2005.03.15 14:30:05" of a "yyyyMMddHHmmss" time.
    static QString SessionStartText(const QString& time);
    // "#op_time": "2005年03月15日14:30:05至" and the end's time of day, or " ?" when the end
    // is not later than the start.
    static QString OperationTimeText(const QString& start, const QString& end);
    // The number before the first blank of a combo text ("7 管理" gives 7); -1 when there is none.
    static int LeadingNumber(const QString& text);

    // ----- Members ----------------------------------------------------------------------------
    // The session shown (nTask 0: none).
    CKxLogTask m_task;
    QString m_strDateFilter;     // "", "yyyy", "yyyyMM" or "yyyyMMdd"
    QString m_strComputerFilter;
    QString m_strOperatorFilter;
    QString m_strFunctionFilter; // "735 name"
    QString m_strModuleFilter;   // "7 name"
};

// The frames of the log window come with the window layer, which installs their maker at
// start-up; without one the template opens nothing.
void SetKxLogFrameFactory(KxFrameFactory factory);
KxFrameFactory KxLogFrameFactory();
