#pragma once
// The list of fixed-asset businesses of a period (the business directory): one row per
// business of the current unit (and the units below it) whose date begins with the
// directory's date prefix. New acquisitions, changes and retirements are entered, and a
// business opened, in the asset-card dialog.

#include "KxListCtrl.h"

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
    void FollowAndSelect(const QString& unit, const QString& date, const QString& number);
    QString Condition() const { return m_psCondition ? *m_psCondition : QString(); }
    QStringList m_units;
    QList<int> m_kinds;
};
