#pragma once
// The cash-flow statement (template 117): every cash-flow item with its amount over a period
// or a range of days, summed by the engine from the vouchers' cash-flow rows; a parent item
// shows its sub-items' sum, an outflow item (third code character "2") its sum turned
// positive. Command 43029 rebuilds the stored cash-flow rows and refreshes the statement.
//
// The open choices are kept in the template's seven open-mode texts: year, first and last
// month, first and last day, range flag, include unreviewed.

#include "KxDoc.h"
#include "KxVrkDlg.h"

#include <QString>

#include <functional>

constexpr int ID_LEDGER_REGENERATE = 43029;

class CCashFlowSheetDoc : public CKxDoc
{
public:
    CCashFlowSheetDoc();
    ~CCashFlowSheetDoc() override;

    void InitDocument() override;
    // Runs the open dialog 792; FALSE (cancelled) abandons the opening.
    bool CanOpen(int mode) override;
    void LoadData() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    bool OnCommand(int command) override;
    bool IsCommandEnabled(int command) override;

    // What the opening asks; the dialog unless a test installed a stand-in. Returns the one
    // installed before.
    using OpenAsker = std::function<bool(CCashFlowSheetDoc* doc)>;
    static OpenAsker SetOpenAsker(OpenAsker asker);

    int m_bUnreviewed = 0;
    int m_bRange = 0;
    QString m_strYear;
    QString m_strMonth1, m_strMonth2;
    QString m_strDay1, m_strDay2;
};

// Dialog 792 "打开现金流量表": unit, period, include unreviewed.
class CCashFlowOpenDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CCashFlowOpenDlg(CKxDatabase* db, const QString& year, const QString months[2], const QString days[2],
                     int unreviewed, int range, QWidget* parent = nullptr);
    ~CCashFlowOpenDlg() override;

    int m_bUnreviewed = 0;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
};
