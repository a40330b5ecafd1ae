#pragma once
// Dialog 694 for the additional-information fields of one stock document set (key "D" with
// class, kind, sign and part): at most 10 fields for a directory table, 5 for a line table,
// texts up to the 50 characters of the NT columns, changes under right "02" of module 7 with
// the data file in sole use. A field given another number takes its values with it into the
// new NT column, a deleted field's column is emptied, each in the transaction of the
// definition's change; the module's field cache is read again afterwards.

#include "KxCardFieldDlg.h"

class CChDocFieldDlg : public CCardFieldDlg
{
    Q_OBJECT

public:
    CChDocFieldDlg(int docClass, int kind, int sign, int part, const QString& title, CKxDatabase* db);

    const QString& TableName() const { return m_strTable; }

protected:
    bool AfterAdd(const CBookCardField& field) override;
    bool AfterModify(const CBookCardField& old, const CBookCardField& field) override;
    bool AfterDelete(const CBookCardField& field) override;

private:
    void ReloadCache();

    int m_nClass;
    int m_nKind;
    int m_nPart;
    QString m_strTable;
};
