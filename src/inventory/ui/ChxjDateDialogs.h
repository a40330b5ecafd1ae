#pragma once
// The effective dates of the sales price (kind 0) and planned stock-level (kind 1) tables:
// dialog 840 "指定…启用日期" asks the date of a new table or moves the newest one; dialog 849
// lists the dates with maker and reviewer and offers 新增, 修改 (the newest only), 删除 (the
// newest only), 复核 (review or its cancellation) and 打开 for the chosen dates. The engine
// checks and writes each change in one logged transaction under the table's write lock.

#include "KxListCtrl.h"
#include "KxVrkDlg.h"

#include <QStringList>

class CChxjDateDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `isNew`: the date of a new table (today's, kept within the book's years, proposed);
    // otherwise the newest table of `oldDate` is moved to the date chosen.
    CChxjDateDlg(CKxDatabase* db, int kind, bool isNew, const QString& oldDate, QWidget* parent = nullptr);
    // After OK: year, month and day.
    QString Date() const { return m_strYear + m_strMonth + m_strDay; }

protected:
    bool OnInitDialog() override;
    bool CheckData() override;

private:
    int m_nKind;
    bool m_bNew;
    QString m_strOldDate;
};

class CChxjDateList : public CKxListCtrl
{
    Q_OBJECT

public:
    CChxjDateList(CKxDatabase* db, int kind, QWidget* parent = nullptr);

    // 1 when the user asked for a new table.
    int m_bNew = 0;

    // FALSE with the database's message when the dates could not be read.
    bool FillDates();
    bool IsCommandEnabled(int id) const override;
    bool OnCommand(int id) override;

private:
    bool MayOperate() const;
    bool NewestSelected() const;
    void ChangeDate();
    void DeleteDate();
    void Review();
    void Refuse(const QString& message);

    CKxDatabase* m_pDatabase;
    int m_nKind;
};

class CChxjOpenDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CChxjOpenDlg(CKxDatabase* db, int kind, QWidget* parent = nullptr);

    // In: the dates to select; out: the chosen ones, in list order.
    QStringList m_dates;
    // In and out: the accounting-class code and the category codes of the price window.
    QString m_strItemClass;
    QString m_strItemCategory;
    CChxjDateList* List() const { return m_pList; }
    CKxListCtrl* GetMainList() const override;
    void GetCommandButtons(QList<int>& commands, QList<int>& buttons) const override;

protected:
    bool OnInitDialog() override;
    // 打开 needs a chosen date (or 新增).
    bool CheckData() override;

private:
    int m_nKind;
    CChxjDateList* m_pList = nullptr;
};
