#pragma once
// Dialog 723 "账务信息": for the module selected in the function box and a chosen unit, year
// and month, the module's lines of information about its data, each with its details and
// maybe an action. The module names the right needed to see the page (36 unless it says
// otherwise), which is checked before anything is filled or logged.

#include "DataInfoItem.h"
#include "KxListCtrl.h"
#include "KxVrkDlg.h"

#include <QList>

class CKxDataType;
class CDataInfoDlg;

class CDataInfoList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CDataInfoList(CDataInfoDlg* dialog);
    void GetIconIds(QList<int>& ids) const override { ids = {580, 581, 583}; }
    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void OnOpen() override;

private:
    CDataInfoDlg* m_dialog;
};

class CDataInfoDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `module` null: the module of the function box's selected item.
    explicit CDataInfoDlg(CKxDatabase* db = nullptr, CKxDataType* module = nullptr, QWidget* parent = nullptr);
    ~CDataInfoDlg() override;

    // Checks the page's right first: without it "你无数据信息查询权！" and IDCANCEL, nothing filled.
    int DoModal();
    void FillList();
    const QList<CDataInfoItem>& Items() const { return m_items; }
    // The selected line's action, when the operator may run it now.
    bool IsActionAvailable() const;
    // Runs the selected line's action; refilled and logged when the module did it.
    bool RunAction();

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void RefillUnitCombo() override;

private:
    void OnSelectorCloseUp();
    void OnListItemChanged();
    bool HoldsPageRight();

    CKxDataType* m_pModule;
    CDataInfoList* m_list;
    QList<CDataInfoItem> m_items;
    QString m_strYear, m_strMonth, m_strUnit;
    int m_nLogOperation = 22;
    QString m_strRight = QStringLiteral("36");
    QString m_strTitle;
};
