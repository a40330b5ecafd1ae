#pragma once
// The application dialog that keeps its place: it opens where the user last closed it with
// OK (or by its placement kind), never outside the work area, and remembers its place when
// it closes with OK.

#include "KxVrkDlg.h"

class CKxAppDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CKxAppDlg(int templateId, CKxDatabase* db = nullptr, QWidget* parent = nullptr, int iconId = 128);
    ~CKxAppDlg() override;

    // A declared placement kind (0: only the remembered place), the reference to place
    // against (null: the main window, unless m_bNoMainWindow) .
    int m_nPlaceKind = 0;
    bool m_bNoMainWindow = false;
    QWidget* m_pPlaceReference = nullptr;

    void done(int result) override;

protected:
    bool OnInitDialog() override;

private:
    void PlaceAtOpening();
};
