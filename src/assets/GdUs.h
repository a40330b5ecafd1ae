#pragma once
// The usage states of fixed assets (table GDUS); ZJ 1 marks a state whose assets are
// depreciated.

#include "KxTab.h"

class CGdUs : public CKxTab
{
    KX_DECLARE_TAB(CGdUs)

public:
    static constexpr int kCode = 2000, kName = 2001, kNote = 2002;
    static constexpr int kDepreciated = 3000;

    CGdUs();

    int& Depreciated() { return Group3Value(kDepreciated); }
    int Depreciated() const { return Group3Value(kDepreciated); }

    QString GetTableName(int variant = 0) const override;
    QString GetCaption(int variant = 0) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    int DeclareGroup3Columns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
    // While depreciation is off a new state is saved as not depreciated.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // The flag of a state in use stays once the year has depreciation.
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
    bool SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                       void* extra) override;
};
