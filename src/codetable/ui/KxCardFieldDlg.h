#pragma once
// The field definitions of one card (dialog 694): lists, adds, changes and deletes the
// definitions of its key. Each change is one transaction: the definition is written, a
// duplicate position is refused ("序号重复！"), the Check hook may refuse and the After hook
// runs before the commit, so that what it writes stands or falls with the definition.
// Changes need the module's right (default "02").

#include "BookCardField.h"
#include "KxVrkDlg.h"

class QTreeWidget;

class CCardFieldDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    CCardFieldDlg(int module, int set, int maxFields, const QString& key, CKxDatabase* db, const QString& title);

    int m_nModule;
    int m_nSet;
    int m_nMaxFields;
    QString m_strKey;
    int m_nMaxTextLength = 255;
    QString m_strRight = QStringLiteral("02");
    bool m_bExclusive = false;
    // During the hooks: the position of the field selected before the change, and that of
    // the definition as edited.
    int m_nOldPosition = -1;
    int m_nEditedPosition = -1;

    // The definitions of the key, read again into the list.
    void Reload();
    const QList<CBookCardField>& Fields() const { return m_fields; }
    [[nodiscard]] bool AddField(CBookCardField field);
    [[nodiscard]] bool ModifyField(const CBookCardField& old, CBookCardField field);
    // Asks first, then deletes in one transaction.
    [[nodiscard]] bool DeleteField(const CBookCardField& field);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

    // The hooks: Check may refuse with a message; After returns whether its writes succeeded.
    virtual bool CheckAdd(const CBookCardField& field, QString* message);
    [[nodiscard]] virtual bool AfterAdd(const CBookCardField& field);
    virtual bool CheckModify(const CBookCardField& old, const CBookCardField& field, QString* message);
    [[nodiscard]] virtual bool AfterModify(const CBookCardField& old, const CBookCardField& field);
    virtual bool CheckDelete(const CBookCardField& field, QString* message);
    [[nodiscard]] virtual bool AfterDelete(const CBookCardField& field);

private:
    bool MayChange() const;
    bool PositionIsFree(int position, bool* ok) const;
    // The definition edited in the field dialog; false when cancelled.
    bool EditField(CBookCardField& field, const QString& title);
    int SelectedIndex() const;

    QList<CBookCardField> m_fields;
    QTreeWidget* m_pList = nullptr;
};
