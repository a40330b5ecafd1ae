#pragma once
// The depreciation table (折旧明细表, template 309) and the workload table (工作量表, 308) of
// one month-end business of a unit. The depreciation table shows the business's stored lines
// (原单) or the month computed now (现提), filtered by message level; the workload table is
// where the month's workload of each workload-method asset is typed and saved. Both open
// only with three parameters: unit, business date and number.
//
// One hidden cell after the shown ones: the asset code.

#include "GdBaseDoc.h"

class CGdZjGzlDoc : public CGdBaseDoc
{
public:
    void LoadOpenParams() override;
    bool OpenWithParameters(const QStringList& parameters) override;
    // Never opened by itself: only with its parameters.
    bool AskOpenConditions() override { return false; }
    void LoadData() override;
    void SetModulePrintVariables() override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    bool IsCommandEnabled(int command) override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    void MakeDefaultHeadNotes(CFormDefinition& definition) override;
    // The notes are this table's own, not the filters'.
    void AdjustFormat(CFormDefinition& definition) override { Q_UNUSED(definition); }

    // The level mask of 现提: 1 error, 2 normal, 4 hint, 8 warning.
    int LevelMask() const;
    // 原单 on or off: the levels take the value 原单 had (off shows every level).
    void ToggleStored();
    // One level on or off; 原单 exactly when no level is left.
    void ToggleLevel(int command);

    CGdBusinessRecord m_Business;
    int m_bStored = 1;
    int m_bShowNormal = 0;
    int m_bShowHint = 0;
    int m_bShowWarning = 0;
    int m_bShowError = 0;

protected:
    // The business of the parameters into m_Business; FALSE when there is none.
    bool LoadBusinessOfParameters(const QStringList& parameters, bool* found);
};

class CGdZjGzlView : public CGdBaseView
{
    Q_OBJECT

public:
    explicit CGdZjGzlView(QWidget* parent = nullptr);
    ~CGdZjGzlView() override;

    CGdZjGzlDoc* GetZjGzlDoc() const;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int command) override;
};

class CGdGzlDoc : public CGdZjGzlDoc
{
public:
    void LoadOpenParams() override;
    bool IsReadOnly() override;
    bool OpenWithParameters(const QStringList& parameters) override;
    void LoadData() override;
    [[nodiscard]] bool SaveData(int flag) override;
    void GetCommandText(int command, bool& remove, QString& text) override;
    void MakeDefaultDefinition(CFormDefinition& definition) override;
    void MakeDefaultColumns(CFormDefinition& definition) override;

    // Where the last refused save stopped: the row, and its message.
    int m_nFailedRow = -1;
    QString m_strFailure;
};

class CGdGzlView : public CGdBaseView
{
    Q_OBJECT

public:
    explicit CGdGzlView(QWidget* parent = nullptr);
    ~CGdGzlView() override;

    void ResetView() override;
    // Only the 本月工作量 cells of asset rows.
    bool IsCellEditable(int row, int column, const QString& area) override;
    bool CanInsertRows() override { return false; }
    bool OnCommand(int id) override;
};
