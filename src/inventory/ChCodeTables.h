#pragma once
// The small code tables of inventory on the coded-table framework: reasons of other receipts
// and purposes of other issues (CChFun: CHRSN, CHFUN), warehouses and departments (CChLb:
// ChLb, ChDep, ChCj, ChLs, ChBm), sales price kinds (CChx: Chx), item categories (CChd: CHD)
// and tax rates (CChTaxRate: ChTaxRate). The variant is the table's kind.


#include "KxTab.h"

class QComboBox;

class CChFun : public CKxTab
{
public:
    // New objects of the table keep its kind.
    CKxTab* CreateObject() const override { return new CChFun(m_nKind); }
    CKxTab* Clone() const override { return new CChFun(*this); }

    // The kind (0 reasons, 1 purposes) answers the right, log and icon questions, which the
    // framework asks without a variant; pass the same kind as the variant.
    explicit CChFun(int kind = 0);
    int m_nKind = 0;
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    // Reasons stay apart while inbound numbers run per warehouse or fund account.
    bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified) override;
};

class CChLb : public CKxTab
{
public:
    // New objects of the table keep its kind.
    CKxTab* CreateObject() const override { return new CChLb(m_nKind); }
    CKxTab* Clone() const override { return new CChLb(*this); }

    // Kinds 0-4, as for CChFun.
    explicit CChLb(int kind = 0);
    int m_nKind = 0;
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool IsUnitRestricted() const override { return true; }
    bool AllowsPublicRecords(int) const override { return false; }
    // Warehouses and departments that key a number series are never merged.
    bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified) override;
    int GetOperatorColumn(int) const override { return 2004; }
};

class CChx : public CKxTab
{
    KX_DECLARE_TAB(CChx)

public:
    CChx();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool AllowMerge(CKxDatabase*, int, const CKxTab&, const CKxTab&) override { return false; }
    int GetOperatorColumn(int) const override { return 2002; }
    // With `stockLevels` the two levels 1 低储量 and 2 高储量, else the price kinds of Chx.
    static int LoadKinds(CKxDatabase* db, bool stockLevels, CKxTabArray* records);
};

class CChd : public CKxTab
{
    KX_DECLARE_TAB(CChd)

public:
    CChd();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
};

class CChTaxRate : public CKxTab
{
    KX_DECLARE_TAB(CChTaxRate)

public:
    static constexpr int kRate = 1000;

    CChTaxRate();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareNumColumns(QStringList* defs) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool AllowMerge(CKxDatabase*, int, const CKxTab&, const CKxTab&) override { return false; }
    // A negative rate is taken as positive; 100 % and above is refused.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // One record per rate; a rate the catalogue uses keeps its value.
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;
    bool CanDelete(CKxDatabase* db, int variant, QString* message) override;

    double& Rate() { return NumValue(kRate); }
    double Rate() const { return NumValue(kRate); }

    // Code 1 "零税率" at 0 %, unless a rate of 0 % is there.
    [[nodiscard]] static bool InsertZeroRate(CKxDatabase* db);
    static int SelectByRate(CKxDatabase* db, double rate, CKxTabArray* records);
    // Whether a catalogue item has `rate` as its purchase or sales rate; `ok` FALSE when that
    // could not be read.
    static bool IsRateUsed(CKxDatabase* db, double rate, bool* ok);
};
