#pragma once
// The payroll items (table GzXm, 工资项目): earnings, deductions, items paid or withheld on
// the employee's behalf, the generated subtotals and totals, the income tax and free items.
// One list serves every unit. Formulas name items by "#c" and their number (CGzCaculate).

#include "KxTab.h"

class QComboBox;

class CGzXm : public CKxTab
{
    KX_DECLARE_TAB(CGzXm)

public:
    CGzXm();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareIntColumns(QStringList* defs) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    int DeclareGroup3Columns(QStringList* defs) const override;
    // Two items merge only when neither is a text item and the code is used neither in a
    // sheet style nor in payroll data.
    bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified) override;
    // A data type that items with payroll data would change, or a second item of a generated
    // type, is refused.
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
    bool SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                       void* extra) override;

    // The 13 item types and their names in list order; 13.
    static int GetItemTypes(QList<int>* types, QStringList* names);
    // The name of a type (negative: the current record's); empty for no type.
    QString GetItemTypeName(int type = -1) const;
    static int FindItemType(const QString& name);
    // 19, 29, 30, 49, 51, 59, 60 and 70: one item each, formula generated.
    bool IsComputedType(int type = -1) const;
    static bool IsComputedTypeNumber(int type);
    // -1 for 20, 29, 50, 51 and 59, else +1 (negative: the current record's).
    int ItemSign(int type = -1) const;

    int& Type() { return IntValue(kLB); }
    int Type() const { return IntValue(kLB); }
    int& IsText() { return Group3Value(kSTR); }
    int IsText() const { return Group3Value(kSTR); }
    int& Taxable() { return Group3Value(kTAX); }
    int Taxable() const { return Group3Value(kTAX); }
    int& CopyFlag() { return Group3Value(kCOPY); }
    int CopyFlag() const { return Group3Value(kCOPY); }
    QString& Formula() { return TextValue(kFLA); }
    const QString& Formula() const { return TextValue(kFLA); }

    static constexpr int kLB = 0;
    static constexpr int kFLA = 2002;
    static constexpr int kSTR = 3000;
    static constexpr int kTAX = 3001;
    static constexpr int kCOPY = 3002;
};

// The codes of the item records joined by ";".
QString JoinItemCodes(const CKxTabArray& items);
