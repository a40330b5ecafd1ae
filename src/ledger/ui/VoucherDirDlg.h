#pragma once
// The voucher directory (dialog 768, "记账凭证目录"; kind 2 "单据目录"): the door through which
// the voucher, voucher-summary and bill windows choose the stored vouchers (bills) to open, or
// a new one. Kind 1 lists the vouchers of the double-entry ledger, kind 2 the bills of the
// single-entry ledger; the kind is also the module of every right check and the book number.
//
// The opener hands over its open parameters, a list of at least 20 texts kept for the run:
//   0 period filter (yyyymm, or yyyy for the whole year)   6 maker code filter
//   1 number text (passes through)                        7 reviewer code filter
//   2 date text (passes through)                          8 carry-over flag filter ("%d", -1 any)
//   3 flag 可复核 ("%d")                                   9 flag 未复核 ("%d")
//   4 flag 可取消复核 ("%d")                              10 flag 已复核 ("%d")
//   5 class filter                                        11-19 the document's own settings
//   20 on: the chosen keys, one per element ("yyyymm_CER[_unit]")
//
//   CVoucherDirDlg dlg(1, params, iconId, false, parent);
//   if (dlg.DoModal() == IDOK) {
//       params = dlg.GetOpenParams();
//       keys = dlg.GetSelectionText();   // ";"-separated keys
//       if (dlg.IsNewChosen()) ...       // open a new voucher instead
//   }
//
// RunVoucherDirectory does the same in one call.

#include "KxListCtrl.h"
#include "KxVrkDlg.h"
#include "VoucherBook.h"

#include <QColor>
#include <QHash>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPushButton;

// Indexes of the shared open parameters.
enum EVoucherOpenParam {
    VOP_PERIOD = 0,
    VOP_NUMBER = 1,
    VOP_DATE = 2,
    VOP_CAN_REVIEW = 3,
    VOP_CAN_CANCEL = 4,
    VOP_CLASS = 5,
    VOP_MAKER = 6,
    VOP_REVIEWER = 7,
    VOP_FLAG = 8,
    VOP_UNREVIEWED = 9,
    VOP_REVIEWED = 10,
    VOP_KEYS = 20
};

// Directory commands beside the list's own.
constexpr int ID_VD_REVIEW = 43527;
constexpr int ID_VD_CANCEL_REVIEW = 43528;
constexpr int ID_VD_CASH_FLOW = 43552;
constexpr int ID_VD_RENUMBER = 43553;
constexpr int ID_VD_SHIFT = 43555;

class CVoucherDirDlg;

class CVoucherDirList : public CKxListCtrl
{
    Q_OBJECT

public:
    CVoucherDirList(int kind, const QStringList& openParams, int iconId, bool hideNew, QWidget* parent = nullptr);

    // --- what the list control asks ---
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    int GetClipboardFormat() const override { return 528; }
    void GetIconIds(QList<int>& ids) const override;
    void SetupColumns() override;
    void LoadRows() override { FillRows(); }
    void OnAdd() override { OnNew(); }
    void OnOpen() override;
    void OnDelete() override;
    void Refresh() override;
    void OnSelectionChanged() override;
    QStringList CollectCopyRows() const override { return CollectRowsForCopy(); }
    void PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;

    // --- the directory's own ---
    void FillRows();
    void OnNew();
    // The selection keys of the selected rows, joined with ";" into the selection text and
    // stored in the open parameters from 20 on; their count.
    int CollectSelection();
    // Review (ID_VD_REVIEW) or cancel review (ID_VD_CANCEL_REVIEW) of the selected vouchers.
    void ReviewSelected(int command);
    void OnReview() { ReviewSelected(ID_VD_REVIEW); }
    void OnCancelReview() { ReviewSelected(ID_VD_CANCEL_REVIEW); }
    void OnCashFlow();
    void OnRenumber();
    void OnShiftNumbers();
    QStringList CollectRowsForCopy() const;
    // One copied voucher into this directory; TRUE with `key` replaced by the new row key.
    bool PasteVoucher(CKxDatabase* source, bool sameFile, const QString& sourceUnit, QString& key);

    // The header of a row key of the shown year ("MM_CER[_unit]").
    CVoucherHeader HeaderFromRowKey(const QString& rowKey) const;
    // "凭证" or "单据".
    QString Word() const;
    QString Year() const { return m_filter.TT.left(4); }
    // The common text of `column` over the selected rows; FALSE when they differ (or none).
    bool GetSelectedCommonText(int column, QString* text) const;
    QColor RowColor(int row) const { return GetRowColor(row); }
    // Selects exactly the rows of these row keys.
    void SelectKeys(const QStringList& rowKeys);

    CKxDatabase* m_pDatabase = nullptr;
    CVoucherHeader m_filter; // TT, OPP, OPN, bz (-1 any), T and CER pass through
    int m_nKind = 1;
    int m_bCanReview = 0;
    int m_bCanCancel = 0;
    int m_bUnreviewed = 0;
    int m_bReviewed = 0;
    QString m_strClass;
    bool m_bHideNew = false;
    int m_nIconId = 0;
    QStringList m_openParams;
    QString m_strSelection;

protected:
    bool OnCommand(int id) override;

private:
    CVoucherDirDlg* Dialog() const;
    bool IsCurrentUnitLeaf() const;
    QStringList SelectedKeys() const;
};

class CVoucherDirDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CVoucherDirDlg(int kind, const QStringList& openParams, int iconId, bool hideNew, QWidget* parent = nullptr);
    ~CVoucherDirDlg() override;

    // After IDOK (and IDCANCEL): the open parameters with the filters and keys written back.
    QStringList GetOpenParams() const { return m_list->m_openParams; }
    QString GetSelectionText() const { return m_list->m_strSelection; }
    bool IsNewChosen() const { return m_bNew; }
    int GetKind() const { return m_nKind; }

    CKxListCtrl* GetMainList() const override;
    QWidget* GetMainView() const override;
    void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override;
    void UpdateControlStates() override;
    void UpdateButtons() { UpdateControlStates(); }
    void OnOK() override;
    void OnCancel() override;

    // Fills the filter controls from the filters and reloads the rows.
    void ResetFilters();
    // Writes the filters back to open parameters 0-10.
    void SaveOpenParams();
    // Collects the selection; FALSE when nothing is chosen (no row, no New).
    bool CheckBeforeOK();
    CVoucherDirList* List() const { return m_list; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void RefillUnitCombo() override;

private:
    void BuildControls();
    void OnCheckBox(int id);
    void OnYearChanged();
    void OnMonthChanged();
    void OnClassChanged();
    void OnFlagChanged();
    void OnMakerChanged();
    void OnReviewerChanged();

    friend class CVoucherDirList;

    int m_nKind;
    bool m_bNew = false;
    CVoucherDirList* m_list;
};

// Runs the directory modally for an opener: FALSE on Cancel. On OK `openParams` takes the
// dialog's, `keys` its selection text and `newChosen` whether New was chosen.
bool RunVoucherDirectory(int kind, QStringList& openParams, int iconId, bool hideNew, QWidget* parent, QString* keys,
                         bool* newChosen);
