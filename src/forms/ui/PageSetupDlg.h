#pragma once
// The page set-up of a printed form (dialog 750, "岚衡泰软件－页面设置"): paper, row spacing and
// margins in millimetres with one decimal, orientation, line, frame and background colours and
// the font and colour of the four print regions. It works on the record it is given (give it a
// working copy and take the copy after IDOK); OK stores lengths as whole tenths of a millimetre.

#include "KxDlg.h"
#include "KxListCtrl.h"

class CPrintSettings;

// The four regions of a form with their fonts and colours.
class CPrintRegionList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CPrintRegionList(QWidget* parent = nullptr);
    CPrintSettings* m_pSettings = nullptr;

    void AddContextMenuItems(QMenu* menu) override;
    bool IsCommandAllowed(int id) const override;
    void GetIconIds(QList<int>& ids) const override { ids << 578; }
    void SetupColumns() override;
    void LoadRows() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
};

// The colour's name ("黑色" ...), or "自定义色".
QString KxColorName(unsigned colorRef);

class CPageSetupDlg : public CKxDlg
{
    Q_OBJECT

public:
    CPageSetupDlg(CPrintSettings* settings, int formNumber, QWidget* parent = nullptr);
    ~CPageSetupDlg() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A spin arrow of the number `index` (the order of the edits): +1 up, -1 down.
    void OnSpin(int index, int delta);
    void ShowValues();
    void PaintSwatches();
    void PickColor(unsigned& color);

    CPrintSettings* m_pSettings;
    int m_nForm;
    QString m_texts[7];
    int m_portrait = 1;
    CPrintRegionList* m_list = nullptr;
};
