#pragma once
// The voucher window (记账凭证): the frame split into the entry grid above and the auxiliary
// detail pane below, both on one voucher document, with the carry-over flag selector on the
// tool bar.
//
// The entry grid adds to the ledger entry view what is particular to a voucher: the head and
// foot fields (class word, number, date, attachments, cashier), the totals row with the
// debit-minus-credit difference and the balancing amount on F2, the rules for accounts with
// auxiliary accounting (their amounts come from the pane), keeping the pane on the current
// line, the voucher category colour, review, browsing, printing with the attachment tables,
// entry templates and the voucher's cash-flow items.
//
// Hidden cells of a row (n = the number of shown columns): n the account's name, n+1 its
// column bits (1 quantity, 2 foreign currency), n+4 its kind (1 special role, 2 auxiliary
// accounting, 0 ordinary).

#include "CwDoc.h"
#include "FormChildFrm1.h"

#include <QHash>
#include <QList>

class CCkView;
class CCwpzDoc;
class CVoucherLine;
class QComboBox;

constexpr int ID_PZ_SAVE_AS_TEMPLATE = 43532;
constexpr int ID_PZ_REVIEW = 43527;
constexpr int ID_PZ_CARRY_FLAG_COMBO = 1100;

class CCwpzView : public CCwView
{
    Q_OBJECT

public:
    explicit CCwpzView(QWidget* parent = nullptr);
    ~CCwpzView() override;

    CCwpzDoc* GetCwpzDoc() const;
    void SetPane(CCkView* pane) { m_pPane = pane; }
    CCkView* GetPane() const { return m_pPane; }
    void SetCarryFlagCombo(QComboBox* combo) { m_pCarryCombo = combo; }
    QComboBox* GetCarryFlagCombo() const { return m_pCarryCombo; }

    // ----- Voucher behaviour ---------------------------------------------------------------
    // The kind and bits of a row's account in its hidden cells.
    QString HiddenCell(int row, int offset) const;
    void SetHiddenCell(int row, int offset, const QString& text);
    // Applies the colour of the voucher's category.
    void ApplyCategoryColour();
    // A typed account in row `row`, column `column`.
    void OnAccountEntered(int row, int column, const QString& text);
    // The quantity/foreign columns follow the accounts of the lines.
    void SyncColumnMode();
    // The balancing amount of the current debit or credit cell (F2).
    void FillBalancingAmount();
    // The debit minus credit over all rows, each row's difference rounded into the sum.
    double BalanceDifference() const;
    // The pane's sum written into the current line (the pane calls it).
    void TakePaneAmount(const QString& text);
    // The carry-over flag chosen in the combo box.
    void OnCarryFlagChosen();
    // Selects the combo entry of the header's flag.
    void SelectCarryFlag();
    // The name of the note under the cursor; empty in the grid.
    QString CurrentNoteName() const;
    // The text being typed into the current cell is taken as input now.
    void CommitEdit();
    // Moves the cursors to the cells of the last refused save.
    void ShowSaveFailure();
    // The totals of the debit and credit columns over the rows [from, to).
    void SumAmounts(int from, int to, double& debit, double& credit) const;
    // "借-贷=" and the difference of the rows [from, to); empty when they balance.
    QString DifferenceText(int from, int to) const;
    // The page suffix "(p/n)" of a printed voucher number; empty on one page.
    QString PageSuffix(int firstRow) const;

    // Templates and cash flow.
    void OnVoucherFromTemplate();
    void OnSaveAsTemplate();
    void OnVoucherCashFlow();
    // Writes account lines into the grid as new rows at the current row.
    void InsertTemplateLines(QList<CVoucherLine>& lines);
    // Collects and checks the lines as the save does, marking the faulty cell; FALSE when refused
    // (the message shown).
    bool CollectCheckedLines(QList<CVoucherLine>& lines, QList<CVoucherLine>& details, bool* empty);

    // Review, browse, page setup.
    void OnReview();
    void OnBrowse(int direction);
    void OnPageSetup();

    int m_bTemplateFilling = 0;
    // The text the grid shows for the account of `row` ("1002 银行存款/工商银行"); empty when
    // the row has no known account.
    QString ShownAccountText(int row) const;

    // ----- Overrides -----------------------------------------------------------------------
    void ResetView() override;
    void GetCellInfo(int row, int column, const QString& area, QString& text, QString& spec, int& width,
                     int& decimals) override;
    bool IsCellEditable(int row, int column, const QString& area) override;
    void OnCellChanged(const QString& text, int row, int column, const QString& area) override;
    void OnCurrentCellChanged(int row, int column, const QString& area) override;
    void OnLeaveCell(int row, int column, const QString& area) override;
    void OnPrepareContextMenu(QMenu* menu) override;
    bool GetCellChoices(int mode, int& handled, QSize& size, int row, int column, const QString& area) override;
    int ShowCurrentCellChoices() override;
    void PrepareNote(CFormHeadNote& note, KxFormPaint& dc) override;
    bool DrawCellCustom(KxFormPaint& dc, int row, int column, const QString& area) override;
    void DrawTotalColumnLines(KxFormPaint& dc) override;
    void DrawTotals(KxFormPaint& dc) override;
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;
    void OnInitialUpdate() override;

    bool IsModuleCommandEnabled(int id) override;
    bool OnEnterKey() override;
    bool AfterBatchPrint(int overprint) override { return PrintVoucherAttachments(overprint != 0); }
    // After a voucher of a batch print: the attachment tables of its auxiliary lines.
    bool PrintVoucherAttachments(bool overprint);

    // Lays the notes out again when the book gained its first voucher category or lost its last
    // while the window was open; the typed header is kept.
    void FollowVoucherCategories();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The note (of the head or foot) at a cell; null when none.
    const CFormHeadNote* NoteAt(int row, int column, const QString& area) const;
    // The notes read back into the header, then the header into the notes.
    void ReadNotesIntoHeader();
    void WriteHeaderIntoNotes();
    void FillNumber(int mode);
    // A new line's summary cell offers the summary of the line above, selected so that typing
    // replaces it; at the save, lines holding nothing but the summary above are emptied.
    void OfferSummaryAbove(int row, int column);
    void WithdrawUntouchedOffer();
    // The shown accounts as code and full name ("1002 银行存款/工商银行"), read in one statement
    // for the codes not yet known; an unknown code keeps an empty text.
    void ReadAccountTexts();

    CCkView* m_pPane = nullptr;
    QHash<QString, QString> m_accountTexts;
    QComboBox* m_pCarryCombo = nullptr;
    int m_bColourOverridden = 0;
};

class CCwpzChild : public CFormChildFrm1
{
    Q_OBJECT

public:
    CCwpzChild(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CCwpzChild() override;

    bool Create() override;
    void InitialUpdateFrame(bool visible) override;
    void OnDocumentShown() override;

    CCwpzView* GetVoucherView() const { return m_pView; }
    CCkView* GetPane() const { return m_pPane; }
    QComboBox* GetCarryFlagCombo() const { return m_pCombo; }

    static KxFrameFactory Factory();
    // Installs the document and frame makers of the voucher window (template 101).
    static void Install();

protected:
    bool OnCommand(int id) override;
    void DetachViews() override;

private:
    // Creates the splitter and both panes; FALSE when a pane cannot be made.
    bool CreateClient();
    void AddCarryFlagCombo();
    // Once the document holds its voucher: the room between the lines and the pane below.
    void SizePanes();

    CCwpzView* m_pView = nullptr;
    CCkView* m_pPane = nullptr;
    QComboBox* m_pCombo = nullptr;
    bool m_bPanesSized = false;
};
