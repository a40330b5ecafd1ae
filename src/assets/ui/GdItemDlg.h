#pragma once
// The dialogs of the plain fixed-asset item tables: national categories (865, with the unit of
// measure), acquisition ways and retirement reasons (866, one dialog for both kinds) and uses
// (868). Each record dialog adds its remark, and the national categories their unit.

#include "KxTabDlg.h"
#include "KxTabModifyDlg.h"

class CGdItemModifyDlg : public CKxTabModifyDlg
{
    Q_OBJECT

public:
    // `noteId` the remark's control, `measureId` the unit's (0: none).
    CGdItemModifyDlg(int templateId, const QString& caption, int noteId, int measureId, CKxDatabase* db = nullptr,
                     QWidget* parent = nullptr);

protected:
    bool DoDataExchange(bool save) override;

private:
    int m_noteId;
    int m_measureId;
};

class CGdGbDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGdGbDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};

class CGdBisDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    // Kind 0 the acquisition ways, 1 the retirement reasons.
    CGdBisDlg(CKxDatabase* db, int selectMode, int kind, const QString& code = QString());
};

class CGdFunDlg : public CKxTabDlg
{
    Q_OBJECT

public:
    CGdFunDlg(CKxDatabase* db, int selectMode, const QString& code = QString());
};
