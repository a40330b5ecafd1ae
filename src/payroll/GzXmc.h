#pragma once
// The payroll sheet styles (table GzXmc, 工资表样式): named selections of payroll items. The
// item list of a style lives in GzXmcs, one row an item; in memory it is the text XM, the
// item codes in ascending order joined by ";".

#include "KxTab.h"

class CGzXmc : public CKxTab
{
    KX_DECLARE_TAB(CGzXmc)

public:
    CGzXmc();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    int GetReferenceAction(int variant, const QString& table) const override;
    [[nodiscard]] bool CreateTable(CKxDatabase* db, int variant, const QString& table = QString()) override;
    // Fills the item list of every loaded style with one read of GzXmcs.
    void AfterLoad(CKxDatabase* db, int variant, CKxTabArray& records) override;
    // No repeated item, not an empty list.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // Every item exists; an item taken out of a style has no payroll data.
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;
    // The style's GzXmcs rows, in the operation's transaction.
    [[nodiscard]] bool AfterInsert(CKxDatabase* db, int variant) override;
    [[nodiscard]] bool AfterModify(CKxDatabase* db, int variant, const CKxTab& other) override;
    [[nodiscard]] bool AfterDelete(CKxDatabase* db, int variant) override;
    [[nodiscard]] bool OnCodeChanged(CKxDatabase* db, int variant, const CKxTab& old) override;

    // Makes the current record the style to use: the style `code`, or without one (when no
    // style exists or `allowWithoutStyle`) every item. FALSE with the reason.
    bool LoadStyleItems(CKxDatabase* db, bool allowWithoutStyle, const QString& code, QString* error);
    // Whether the ";"-separated list holds exactly the style's items (order and repeats aside).
    bool HasSameItems(const QString& list) const;

    QString& Items() { return TextValue(kXM); }
    const QString& Items() const { return TextValue(kXM); }

    static constexpr int kXM = 2002;

private:
    // Replaces the rows stored under `code` by the current list.
    [[nodiscard]] bool WriteItemRows(CKxDatabase* db, const QString& code);
};
