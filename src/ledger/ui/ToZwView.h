#pragma once
// The accounting-link window (form 832): on the left the link kinds of a sub-ledger module with
// the state of their links, on the right the elements the kind's links are keyed by: up to
// three combos and, for the last element in use, the list of its records with their linked
// accounts. "设置连接" opens dialog 833 for the selected kind and codes, "删除连接" removes links
// and "生成复式账年初余额" writes the linked accounts' year-begin balances.
//
// A module derives its view from CToZwView and gives the list of its kinds (ListLinkKinds) and
// the definition of each (GetLinkSet); its document template pairs CToZwDoc with that view.

#include "AppFormView.h"
#include "KxListCtrl.h"
#include "ToZwLink.h"
#include "VrkDoc.h"

#include "FormChildFrm1.h"

#include <QList>
#include <QStringList>

#include <functional>

class CKxDatabase;
class CToZwView;
class QComboBox;
class QLabel;

// The five texts kept between openings: the selected kind row, then the codes of elements 0-3.
class CToZwDoc : public CVrkDoc
{
public:
    CToZwDoc();
    // The view stays without a document (its frame closes after it).
    ~CToZwDoc() override;

    void GetCommandText(int command, bool& remove, QString& text) override;
    void SaveOpenMode() override;
    bool OpenWithParameters(const QStringList& parameters) override;

    QStringList m_openTexts;
    CToZwView* m_pView = nullptr;
};

class CToZwKindList : public CKxListCtrl
{
    Q_OBJECT

public:
    CToZwKindList(CToZwView* view, QWidget* parent);

    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void GetIconIds(QList<int>& ids) const override;
    void SetupColumns() override;
    void LoadRows() override;
    void OnOpen() override { OnSetLink(); }
    void OnModify() override { OnSetLink(); }
    void OnDelete() override { OnDeleteLinks(); }

    virtual void OnSetLink();
    virtual void OnDeleteLinks();
    virtual void OnGenerateYearBeginBalances();

protected:
    bool OnCommand(int id) override;

private:
    CToZwView* m_pView;
};

class CToZwLinkList : public CKxListCtrl
{
    Q_OBJECT

public:
    CToZwLinkList(CToZwView* view, QWidget* parent);

    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void GetIconIds(QList<int>& ids) const override;
    void SetupColumns() override;
    void LoadRows() override;
    void OnOpen() override { OnSetLink(); }
    void OnModify() override { OnSetLink(); }
    void OnDelete() override { OnDeleteLinks(); }

    virtual void OnSetLink();
    virtual void OnDeleteLinks();

private:
    CToZwView* m_pView;
};

class CToZwView : public CAppFormView
{
    Q_OBJECT

public:
    CToZwView(CToZwDoc* doc, QWidget* parent = nullptr);
    ~CToZwView() override;

    CToZwDoc* GetDocument() const { return m_pDoc; }
    void DetachDocument() { m_pDoc = nullptr; }
    CKxDatabase* Database() const;

    CToZwKindList* m_pKindList = nullptr;  // 1281
    CToZwLinkList* m_pLinkList = nullptr;  // 1011
    QComboBox* m_pCombos[3] = {};          // 1003, 1006, 1282
    QLabel* m_pLabels[3] = {};             // 1002, 1005, 1010
    QList<int> m_kinds;
    CToZwLinkSet m_linkSet;
    int m_elementAt[4] = {-1, -1, -1, -1};

    // Loads the definition of the selected kind and rebuilds the right-hand panel.
    virtual void RebuildLinkPanel();
    // The module's kind numbers in display order into m_kinds; `listing` 1 for this window, 0
    // for the where-used listing (a module may then list kinds its settings leave unused).
    virtual void ListLinkKinds(int listing) = 0;
    // The complete definition of one kind; the base gives an emptied one.
    virtual CToZwLinkSet GetLinkSet(int kind) const;

    // A copy of the current definition for the links being looked at: the current unit when it
    // is a leaf unit (else none), the elements shown in use and the codes of the others empty.
    void GetCurrentLinkSet(CToZwLinkSet& out) const;
    // The where-used entries of every kind for `table`; needs no window.
    void ListLinkedAccounts(const QString& table, QStringList& references, QStringList& columns,
                            QStringList& captions, QStringList& conditions, QStringList& serverConditions);

    void FillElementCombo(int position);
    void OnComboCloseUp(int position);
    // The link list's selection into the link's code of its element.
    void OnLinkSelectionChanged();
    void OnKindSelectionChanged();
    // Selects kind row `row`, which rebuilds the panel.
    void SelectKindRow(int row);

protected:
    void InitPeriodControls() override;
    void OnUnitChanged() override;
    // Controls and members: the element codes of the combos.
    void DoDataExchange(bool save);

private:
    void BuildForm();

    CToZwDoc* m_pDoc;
    QWidget* m_pPanel = nullptr;
    QWidget* m_pRows[3] = {};
    bool m_bRebuilding = false;
};

// The frame of a module's link window: the view its module installed for the template.
class CToZwChildFrm : public CFormChildFrm1
{
    Q_OBJECT

public:
    CToZwChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent = nullptr);
    ~CToZwChildFrm() override;

    void InitialUpdateFrame(bool visible) override;
    CToZwView* GetView() const { return m_pView; }

protected:
    bool OnCommand(int id) override;

private:
    CToZwView* m_pView = nullptr;
};

// A module's link window: template `templateNumber` opens a CToZwDoc in a CToZwChildFrm
// with the module's view made by `makeView`.
using ToZwViewMaker = std::function<CToZwView*(CToZwDoc* doc, QWidget* parent)>;
void InstallToZwWindow(int templateNumber, ToZwViewMaker makeView);
