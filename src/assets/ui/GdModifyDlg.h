#pragma once
// The asset-card dialog (842 "固定资产卡片"): an asset card with the business that goes with
// it (opening balance, acquisition, change, retirement), or the card alone from the asset
// directory. The panes 取得 and 使用 keep the business's acquisition and use lines, 图片 the
// card's pictures; a change shows what it alters. The card, its business, lines and pictures
// are saved by the card's one save (one transaction), which checks everything again.

#include "Gd.h"
#include "GdBusinessRecord.h"
#include "ImageData.h"
#include "KxListCtrl.h"
#include "KxTabModifyDlg.h"

#include <QHash>
#include <functional>

class CKxImageShow;
class QComboBox;
class QDateEdit;
class QTabBar;

// A line list of the dialog: kind 0 the acquisition lines, 1 the use lines.
class CGdModifyList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CGdModifyList(QWidget* parent = nullptr);

    int m_nListKind = 0;
    bool m_bDepreciation = true;
    bool m_bRetirement = false;

    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void SetupColumns() override;
    // The Delete key: the dialog's delete-line command.
    void OnDelete() override;
};

class CGdModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    // Set up with AttachTable(card, 0, new flag, 0, dialog kind): kinds 0 and 1 the asset
    // directory (the card alone), 2 the opening balances, 3 a business; the caller presets
    // m_business.T and m_business.yw of a new business.
    explicit CGdModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    // How an asset is picked (the asset directory in selection mode, from `code`); FALSE when
    // cancelled.
    using AssetPicker = std::function<bool(CKxDatabase* db, QWidget* parent, QString& code)>;
    static void SetAssetPicker(AssetPicker picker);

    CGdBusinessRecord m_business;
    CGdBusinessRecord m_priorBusiness;
    CGdBusinessArray m_lines[2];
    CGdBusinessArray m_priorLines[2];
    CImageDataArray m_pictures;
    QString m_strLog;
    int m_nPane = 0;

    int Kind() const { return m_nExtra; }
    // The list of the current pane, or the picture viewer in pane 2.
    QWidget* GetMainControl() const;

    void ShowPane();
    void FillLineList(int list = -1);
    // Takes the pane's fields as a line (added, or replacing the selected one); FALSE refused.
    bool SaveLine(int list, bool add);
    void OnDeleteLine();
    void UpdateChangeLog();

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;

private:
    void BuildLayout();
    bool Refuse(int control, const QString& message);
    bool Workload() const { return m_nMethod == 1; }
    void ShowBusiness();
    void OnChangeCategory();
    void OnChangeNationalCategory();
    void OnChangeLifeUnit();
    void OnPickAsset();
    void OnPickCategory(bool national);
    void OnPickDepartment();
    void OnLineChanged(int list);
    bool LoadBusiness();
    void ReadPictures();
    void SelectCode(int comboId, const QString& code);
    QString ComboCode(int comboId) const;
    QString NameOf(int comboId, const QString& code) const;
    CGd* Card() const { return static_cast<CGd*>(m_pRecord); }
    CGd* PriorCard() const { return static_cast<CGd*>(m_pBefore); }

    CGdModifyList* m_pLists[2] = {nullptr, nullptr};
    CKxImageShow* m_pShow = nullptr;
    QTabBar* m_pTabs = nullptr;
    QDateEdit* m_pStart = nullptr;
    QDateEdit* m_pDate = nullptr;
    QWidget* m_pPanes[3] = {nullptr, nullptr, nullptr};
    QHash<QString, QString> m_departments;
    QString m_strDone, m_strMonths;
    int m_nMethod = 0;
    bool m_bOpenedNew = false;
    bool m_bNoEarlierYears = true;
    bool m_bDepreciation = true;
    bool m_bNational = false;
    bool m_bFilling = false;
};
