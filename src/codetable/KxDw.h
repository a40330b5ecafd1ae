#pragma once
// The independent accounting units of a book (table KXDW): a coded hierarchy whose codes are
// the unit codes that every unit-restricted table carries in its column HDO. The computed
// column OPR lists the operators who may use a unit.

#include "KxTab.h"

class CKxDw : public CKxTab
{
    KX_DECLARE_TAB(CKxDw)

public:
    CKxDw();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    bool OnlyLeavesUsable(int variant) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    bool NeedsExclusiveUse(int variant) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetParentColumn() const override;
    bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified) override;
    int GetReferenceAction(int variant, const QString& table) const override;
    // Fills OPR: the operators without unit rights, then those granted the very unit.
    void AfterLoad(CKxDatabase* db, int variant, CKxTabArray& records) override;
    // Creates KXDW, or brings an old one up to date (code width 14, parent column FNO).
    bool CreateTable(CKxDatabase* db, int variant, const QString& table = QString()) override;
    // The base columns without OPR, with the short name required like the name.
    int CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                     int option) override;

    // ===== Unit services on unit records ==================================================
    // FindInRecords over `units` (null: the application's unit list).
    int LookupUnit(const QString& code, int matchMode, CKxTabArray* result, const CKxTabArray* units);
    // 0: the operator may use none of the leaf units of the unit (of every unit for an empty
    // code), 1 some, 2 all; `result` receives the units he may see (with an empty first entry
    // for all units in modes 1 and 5 when no unit is named).
    int GetOperatorUnitRights(int mode, const QString& unit, const QString& operatorCode, CKxTabArray* result,
                              const CKxTabArray* units);
    // The check a dialog makes of the application's current unit: mode -1 or 1 nothing,
    // 0 an existing leaf unit, 2 the operator's access. FALSE after its message.
    bool ValidateUnitChoice(QObject* control, int checkMode);
    // The greatest length (GBK bytes) of a text column among the unit and its sub-units.
    int MaxUnitColumnLength(const QString& code, int column);

    static constexpr int kCodeWidth = 14;

private:
    // Every record has the same columns: one laid out once lends its layout and blank values to
    // each new one, which then parses no column declaration.
    struct LayoutMaker
    {
    };
    explicit CKxDw(LayoutMaker);
    static const CKxDw& Blank();
};
