#pragma once
// The internal asset categories (table GDLB): a tree of category codes, each with the
// depreciation method of its assets (MATD); a sub-category has its parent's method once the
// parent has one.

#include "KxTab.h"

class CKxDatabase;

class CGdLb : public CKxTab
{
    KX_DECLARE_TAB(CGdLb)

public:
    static constexpr int kCode = 2000, kName = 2001, kParent = 2002, kNote = 2003;
    static constexpr int kMethod = 3000;

    CGdLb();

    int& Method() { return Group3Value(kMethod); }
    int Method() const { return Group3Value(kMethod); }

    QString GetTableName(int variant = 0) const override;
    QString GetCaption(int variant = 0) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    int DeclareGroup3Columns(QStringList* defs) const override;
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
    // A sub-category takes its parent's method; a missing parent is refused.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // The method of a category with depreciation businesses stays.
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;
    // A new method goes down to every sub-category.
    [[nodiscard]] bool AfterModify(CKxDatabase* db, int variant, const CKxTab& other) override;
    // The ledger's balances of the linked accounts follow a changed or deleted category.
    [[nodiscard]] bool AfterDelete(CKxDatabase* db, int variant) override;
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
    bool SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                       void* extra) override;

    // The method (negative: the current record's); 0 when none, and 0 for every category
    // while depreciation is off.
    int GetDepreciationMethod(int method = -1) const;
    // The name of a method (-1: the current record's); empty outside 0-3.
    QString GetMethodName(int method = -1) const;
    // Whether workload-method categories exist, or are used by the assets of a unit tree.
    static bool HasWorkloadCategories(CKxDatabase* db);
    static bool HasWorkloadAssets(CKxDatabase* db, const QString& unit);
};

// The captions of the life columns (kind 0 life, 1 periods done, other: the period's), of
// the time methods or the workload method.
QString GetLifeCaption(bool workload, int kind);
// The time method's caption, with the workload's named too when workload items exist.
QString GetLifeCaptionWithUnit(bool hasWorkload, int kind);
