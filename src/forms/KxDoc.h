#pragma once
// The grid form document: the form's definition, the working arrays derived from it per
// column, the body rows as texts (one cell per shown column, then the module's hidden cells),
// one flag text per row ("0" accepted, "1" refused, per shown column) and the editable value
// notes of the header and footer lines. It loads its stored or default format, evaluates the
// calculated columns row by row, scales and rounds numbers, checks typed cells, blanks repeated
// texts in the abbreviated format and saves after its checks.
//
// Shown column n (nType 100 or more, counted in definition order) is "#c" with n + 1 in column
// formulas; "#kxorder" is the row number from 1.

#include "FormDefinition.h"
#include "VrkDoc.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CCaculateChild;

class CKxDoc : public CVrkDoc
{
public:
    CKxDoc();
    ~CKxDoc() override;

    // ----- Hooks and operations, in slot order ------------------------------------------------
    virtual void MakeDefaultDefinition(CFormDefinition& definition) { Q_UNUSED(definition); }
    virtual int GetFormId() { return m_entry.nForm; }
    // Modules add their columns and end by calling the base, which marks the shown columns.
    virtual void MakeDefaultColumns(CFormDefinition& definition) { MarkValueColumns(definition); }
    virtual bool HasRequiredColumns();
    virtual void AdjustFormat(CFormDefinition& definition) { Q_UNUSED(definition); }
    virtual void MarkValueColumns(CFormDefinition& definition);
    // 0 never shown, 1 required and shown, 2 the user decides.
    virtual int GetColumnKind(const CFormDefinition& definition, int position);
    virtual void MakeDefaultHeadNotes(CFormDefinition& definition) { Q_UNUSED(definition); }
    virtual bool HasRequiredHeadNotes();
    virtual void Refresh();
    virtual bool EvaluateColumnFormulas(CCaculateChild& calc, QList<int>& columns, QStringList& formulas);
    virtual int EvaluateRowFormulas(CCaculateChild& calc, const QList<int>& columns, const QStringList& formulas,
                                    QStringList& row, int index);
    virtual void RecalcFormulaColumns();
    virtual void NormalizeNumberCells();
    virtual int MakeEmptyRow(QStringList& row, QString& flags);
    virtual void AppendEmptyRow();
    virtual void OnNote(int position, QString& text, void* argument);
    virtual void MakeDefaultHeadingBlocks(CFormDefinition& definition);
    virtual void SetHeadingVariables(CFormDefinition& definition) { Q_UNUSED(definition); }
    virtual void AddColumnHeadingBlocks(CFormDefinition& definition, const QList<int>& identities);
    virtual bool IsYes() { return true; }
    virtual void GetCellInfo(int row, int cell, const QString& area, QString& text, QString& type, int& editWidth,
                             int& decimals);
    virtual void SetCellText(int row, int cell, const QString& area, const QString& text);
    virtual void AddRows(int count);
    virtual void MoveRows(int first, int last, int count);
    virtual bool ApproveFormatChange(int flag, int part, int count, const CFormDefinition& before,
                                     const CFormDefinition& after);
    virtual void GetLabelColumns(int& first, int& last);
    virtual QString GetTotalsCountText(QString& text, int rows);
    virtual int GetPairedCell(int column);
    [[nodiscard]] virtual bool StoreCellInput(int row, int column, const QString& text);
    virtual bool ValidateCellInput(int row, int column, QString& text, QString& pairedText);
    virtual bool CheckCells(bool showMessage);
    virtual void ApplyCompactFormat(bool on);
    virtual bool UseStoredFormat(int part);
    virtual QString ChooseColumnFormula(QString& text, void* context, const QString& formula);
    virtual bool CanExport(const QString& target, int kind);
    virtual int AddRowToTotals(const QStringList& row, QList<double>& sums);
    virtual int CountNonEmptyRows(int first, int limit);
    virtual QString GetCellTip(QString& text, void* view, int row, int column, const QString& area);
    virtual void ToggleCompactFormat();

    // ----- Overrides of the base document -----------------------------------------------------
    void ResetDocument() override;
    void LoadFormat() override;
    // While a format is made: the form stamp its stored form was read under (at set-up for the
    // opening's first format), for what the format reads besides the form (see
    // KeptUnderFormStamp); nullptr otherwise, or without a stamp.
    const CFormVersion* OpeningStamp() const { return m_openingStamp.read ? &m_openingStamp : nullptr; }
    // Drops what set-up read for the opening's first format (the form and the stamp), as before
    // a dialog during which another connection may change them: the format reads afresh.
    void ForgetOpeningReads();
    // Reads the stored form for the opening's first format and the stamp it is read under: at
    // set-up, or, for a kind that ReadsFormWithItsData, where that kind reads its opening's data.
    void ReadOpeningForm();
    // A kind that reads its opening's data in one read of the file (a read scope) reads the
    // form there too, through ReadOpeningForm, so that form, stamp and data share one lock of
    // the file and one state of it. Set-up then reads nothing.
    virtual bool ReadsFormWithItsData() const { return false; }
    void Rebuild() override;
    void PrepareNew() override { AppendEmptyRow(); }
    bool NeedsSave(QString& question) override;
    bool SaveModified() override;
    [[nodiscard]] bool DoFileSave() override;
    bool OnCommand(int command) override;
    bool IsCommandEnabled(int command) override;
    bool IsCompactFormatChecked() const { return m_bRemembered != 0; }

    // ----- Other operations -------------------------------------------------------------------
    // What command 43030 opens: the format sheet (文档属性), which the form windows install.
    // Returns the one installed before.
    using FormatSheetRunner = std::function<void(CKxDoc* doc)>;
    static FormatSheetRunner SetFormatSheetRunner(FormatSheetRunner runner);
    void ClearContents();
    // Position among the shown columns of the first shown column of that identity (last two
    // digits of `identity`); -1 when none.
    int FindValueColumn(int identity, const CFormDefinition* definition = nullptr) const;
    // Position among all columns; -1 when none.
    int FindColumn(int identity, const CFormDefinition* definition = nullptr) const;
    bool FindNoteByName(const QString& name, int& line, int& position, int& footer) const;
    // Reads the head and foot notes again as the format's loading does (stored, or the defaults
    // when the stored ones lack a required note); the notes' texts are emptied.
    void ReloadHeadNotes();
    void ForEachNote(void* argument);
    void ResetRows(int count);
    static void AddSequenceColumn(CFormDefinition& definition);
    static void SetShownColumns(CFormDefinition& definition, const QList<int>& identities);
    static void SetColumnsShown(CFormDefinition& definition, bool shown, const QList<int>& identities);
    void ShowColumnsInOrder(CFormDefinition& definition, const QList<int>& identities) const;
    bool CheckColumnsByList(const CFormDefinition& definition, int& first, QList<int>& found,
                            const QList<int>& identities) const;
    // "#cA:B" becomes "(#cA+...+#cB)".
    static QString ExpandColumnRanges(const QString& formula);
    bool IsRowEmpty(int row, bool inputOnly) const;
    bool IsDocumentEmpty(bool inputOnly) const;
    bool IsRowZero(int row) const;
    void RemoveBlankRows();
    // Whether the shown column is summed, or is a fixed text column.
    bool IsSummedColumn(int column) const;
    bool IsLabelColumn(int column) const;
    // The error text of the last CheckCells.
    const QString& GetCheckMessage() const { return m_strCheckMessage; }

    // ----- Members ----------------------------------------------------------------------------
    int m_nShownColumns = 0;
    int m_nExtraCells = 0;
    int m_nTotalRows = 0;
    int m_bPlainNumbers = 0;
    CFormDefinition m_def;
    QList<int> m_displayWidths;
    QList<int> m_columnPositions;
    QList<int> m_pairedCells;
    QStringList m_aligns;
    QStringList m_types;
    QList<int> m_editWidths;
    QList<int> m_maxDecimals;
    QList<int> m_minDecimals;
    QList<int> m_kinds;
    QList<int> m_scales;
    QList<int> m_totals;
    QStringList m_formulas;
    QList<int> m_wraps;
    QList<int> m_abbreviates;
    QList<QStringList> m_rows;
    QStringList m_rowFlags;
    QList<QList<int>> m_headNotePositions;
    QList<QList<int>> m_footNotePositions;
    QList<QStringList> m_headNoteTexts;
    QList<QStringList> m_footNoteTexts;
    QStringList m_headNoteFlags;
    QStringList m_footNoteFlags;

private:
    // The definition position of shown column n.
    int Position(int column) const { return m_columnPositions.value(column, -1); }
    bool IsNumberColumn(int column) const;
    void FillNoteLines(int side);

    QString m_strCheckMessage;
    // The stored form read at set-up, for the first format of the same opening; its list rows
    // (-1: none kept) and the database it came from.
    CFormDefinition m_openingForm;
    int m_nOpeningFormRows = -1;
    CKxDatabase* m_pOpeningFormDb = nullptr;
    CFormVersion m_openingStamp;
};
