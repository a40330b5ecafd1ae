#pragma once
// The list of fixed-asset businesses of a period (the business directory): one row per
// business of the current unit (and the units below it) whose date begins with the
// directory's date prefix. New acquisitions, changes and retirements are entered, and a
// business opened, in the asset-card dialog.

#include "KxListCtrl.h"

class CGdCategoryPane;
class CKxDatabase;

class CGdYwList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CGdYwList(QWidget* parent = nullptr);

    CKxDatabase* m_pDatabase = nullptr;
    // The directory's date prefix ("yyyy", "yyyymm" or "yyyymmdd") and its four filters.
    QString* m_psCondition = nullptr;
    bool* m_pbOnlyReviewed = nullptr;
    bool* m_pbOnlyUnreviewed = nullptr;
    bool* m_pbOnlyPosted = nullptr;
    bool* m_pbOnlyUnposted = nullptr;
    // The current unit has assets of a workload category (工作量 applies).
    const bool* m_pbWorkload = nullptr;
    // The navigator whose category filters the rows (none: every row).
    const CGdCategoryPane* m_pPane = nullptr;

    void SetupColumns() override;
    int GetColumnFormat(int column) const override;
    bool IsCommandAllowed(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    bool OnCommand(int id) override;
    // One grouped read of the businesses and one of the cards; FALSE when a read failed.
    bool Refill();
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    // 会计凭证: the selected businesses' voucher opened, or one made from them in 798.
    void OnVoucher();
    // 复核: the selected businesses reviewed, or their review cancelled, all or none.
    void OnReview();
    // 业务号从此后移: the numbers from the selected business's on moved by a chosen 1-100.
    void OnShiftNumbers();
    // 重排业务号: the year's businesses numbered afresh in date order.
    void OnRenumber();

    // Refilled, the rows of the same unit, time and number selected again.
    void RefillKeepingSelection();
    // The business unit of a row (rows of several units share numbers on a parent unit).
    QString RowUnit(int row) const;
    // The full date code of a row.
    QString RowDate(int row) const;

private:
    // Kind 5, 6 or 9 entered in the asset-card dialog; with `again` the dialog opens again
    // after each save.
    void EnterCardBusiness(int kind, bool again);
    // A filter inverted; the filters that exclude it switched off; the list refilled.
    void ToggleFilter(bool* flag);
    // The month end of `kind` (2 workload, 3 depreciation) in its dialog, entered or, with a
    // business's date and number, queried; then the business's table window.
    void RunMonthEnd(int kind, bool entry, const QString& date, const QString& number);
    // The text of `column` shared by every selected row; FALSE when they differ.
    bool SelectedCommonText(int column, QString& text) const;
    bool AnySelectedEmpty(int column) const;
    void FollowAndSelect(const QString& unit, const QString& date, const QString& number);
    QString Condition() const { return m_psCondition ? *m_psCondition : QString(); }
    QStringList m_units;
    QList<int> m_kinds;
};
