#pragma once
// The page set-up of a card (dialog 708, "页面设置"): title, title and body fonts, paper,
// orientation, print margins (tenths of a millimetre) and the size of the drawing area on the
// screen. It works on its own copy of the layout and stores the settings itself on OK.

#include "CardPageLayout.h"
#include "KxDlg.h"

class CKxDatabase;

class CCardPageSetupDlg : public CKxDlg
{
    Q_OBJECT

public:
    explicit CCardPageSetupDlg(QWidget* parent = nullptr);
    ~CCardPageSetupDlg() override;

    CKxDatabase* m_pDb = nullptr;
    QString m_paperText;
    CCardPageLayout m_layout;
    // Set: the screen size is neither shown nor edited (a card that is only printed).
    bool m_bPrintOnly = false;

    // The paper list in the order shown.
    static QStringList PaperEntries();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    void PickFont(KxLogFont& font, unsigned& color);

    QString m_title;
    QString m_numbers[6]; // left, top, right, bottom margins; screen width, height
    int m_landscape = 0;
};

// Opens the set-up on a copy of `layout`; after OK (the settings stored in `db`) the copy
// replaces `layout`. True when the settings were stored.
bool KxCardPageSetup(CCardPageLayout& layout, CKxDatabase* db, bool printOnly, QWidget* parent = nullptr);
