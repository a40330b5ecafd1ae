#pragma once
// The units dialog (690) with its list and tree, which add the export, import and clearing of
// a unit's data; the unit record dialog (691); the unit import's file dialog.

#include "KxTabDlg.h"
#include "KxTabListCtrl.h"
#include "KxTabModifyDlg.h"
#include "KxTabTreeCtrl.h"
#include "KxUnitExchange.h"

class CKxDw;
class QCheckBox;

enum KxUnitCommandId : int {
    ID_KX_UNIT_EXPORT = 43165,
    ID_KX_UNIT_IMPORT = 43166,
    ID_KX_UNIT_CLEAR = 43167,
};

// The unit commands the units list and tree share.
class CKxDwCommands
{
public:
    virtual ~CKxDwCommands() = default;

protected:
    // Whether the unit command applies: one record selected and right "10" of module 0.
    static bool UnitCommandAllowed(int selected);
    static void AddUnitMenuItems(QMenu* menu);
    // Runs a unit command on `unit`; true when the view must reload.
    static bool RunUnitCommand(int id, CKxDw& unit, CKxDatabase* db, bool inTree);
};

class CKxDwList : public CKxTabList, protected CKxDwCommands
{
    Q_OBJECT

public:
    using CKxTabList::CKxTabList;
    // The application's unit list follows every refill.
    void Refill(int arg1 = 0, int arg2 = 0, void* arg3 = nullptr) override;
    void AddContextMenuItems(QMenu* menu) override;
    bool CheckCommand(int id) const override;

protected:
    bool OnCommand(int id) override;
};

class CKxDwTree : public CKxTabTree, protected CKxDwCommands
{
    Q_OBJECT

public:
    using CKxTabTree::CKxTabTree;
    void Refill() override;
    void AddContextMenuItems(QMenu* menu) override;
    bool CheckCommand(int id) const override;

protected:
    bool OnCommand(int id) override;
};

class CKxDwModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CKxDwModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
    bool CheckAndSave() override;
};

class CKxDwDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CKxDwDlg(int selectMode = 0, const QString& code = QString(), CKxDatabase* db = nullptr);
    void BuildCommandButtons(QList<int>& commands, QList<int>& buttons) const override;
    void UpdateControlStates() override;

protected:
    bool OnInitDialog() override;
};

// The choice of a data file and of the modules whose data an import brings.
class CKxDwImportDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CKxDwImportDlg(const QString& path, CKxDatabase* db = nullptr);
    KxUnitImportChoice m_choice;
    QList<int> m_moduleNumbers;
    QList<QCheckBox*> m_boxes;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool CheckAndSave() override;
};
