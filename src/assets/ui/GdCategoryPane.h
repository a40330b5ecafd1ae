#pragma once
// The category navigator of the fixed-asset windows: a tab per classification dimension
// (内部分类, 国标分类 while the national classification is used, 取得方式, 使用部门, 用途,
// 使用状态, 退役原因) over the code tree of that dimension's item table. The item selected in
// the tree filters the host's list (the root: the whole table); the navigator can be hidden,
// which selects the root again.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CKxDatabase;
class CKxTab;
class CKxTabTree;
class CTableViewTabs;
class QTabBar;

class CGdCategoryPane : public QWidget
{
    Q_OBJECT

public:
    explicit CGdCategoryPane(CKxDatabase* db, QWidget* parent = nullptr);
    ~CGdCategoryPane() override;

    // The classification kind of the current page (0-6).
    int GetCurrentKind() const;
    // The code chosen in the tree; empty for the whole table.
    QString GetCurrentCode() const { return m_strCode; }
    // The pages by the parameters, then `page` and `code` restored (a page no tab takes is
    // page 0; a code no longer there leaves the root selected) and the navigator shown or not.
    void Restore(bool shown, int page, const QString& code);
    // Shows or hides the navigator; hidden, the filter falls back to the whole table.
    void SetShown(bool shown);
    bool IsShown() const { return m_bShowNav != 0; }
    int CurrentPage() const { return m_nCurTab; }
    // Selects page `page` (by index) and reloads its tree, keeping the code when it is there.
    void SelectPage(int page);

    QTabBar* Tabs() const { return m_pTabs; }
    CKxTabTree* Tree() const;

    QList<int> m_Kinds;
    QStringList m_Captions;

signals:
    // The filter (kind or code) changed: the host refills its list.
    void filterChanged();

private:
    void ReloadTree();
    void TakeTreeSelection();

    CKxDatabase* m_pDatabase;
    QTabBar* m_pTabs = nullptr;
    std::unique_ptr<CKxTab> m_tableClass;
    std::unique_ptr<CTableViewTabs> m_views;
    int m_bShowNav = 1;
    int m_nCurTab = 0;
    QString m_strCode;
    bool m_bLoading = false;
};
