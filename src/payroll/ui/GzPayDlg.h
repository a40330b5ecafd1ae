/*
 * Declares a table dialog and the record editor it creates, which extends the base class's loading
 * and data exchange with the agency's own fields.
 */
#pragma once
// The paying agencies dialog (760) and the agency editor (870).

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CGzPayModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    explicit CGzPayModifyDlg(CKxDatabase* db = nullptr, QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;
    bool InitForRecord() override;
};

class CGzPayDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGzPayDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};
