#pragma once
// The employees dialog (760) and the employee editor (804 "员工") with the employee's photos.

#include "ImageData.h"
#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CKxImageShow;

class CGzEmplModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CGzEmplModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

    CImageDataArray m_photos;

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
    // The employee's own checks, then the framework's save with the photos in its transaction.
    bool CheckAndSave() override;

private:
    CKxImageShow* m_pShow = nullptr;
};

class CGzEmplDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGzEmplDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};

// Shows the employee's photos in the picture viewer; FALSE (nothing shown) without photos.
bool ShowGzEmployeePhotos(CKxDatabase* db, const QString& code, QWidget* parent = nullptr);
