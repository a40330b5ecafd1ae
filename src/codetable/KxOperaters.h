#pragma once
// The operators who log into a data file (table OPR) and the tables of their rights: PWR the
// function rights they hold, NOMENU the menu items withheld from them, and the unit-rights
// rows of SysCsTab (an operator without any may use every unit). Operator "101" is the
// system administrator.
//
// Passwords are stored as salted slow hashes of the password with its letters in capitals;
// the record holds the stored form after a load and after a save.

#include "KxTab.h"

class CKxOperaters : public CKxTab
{
    KX_DECLARE_TAB(CKxOperaters)

public:
    CKxOperaters();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    bool NeedsExclusiveUse(int variant) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    int GetReferenceAction(int variant, const QString& table) const override;
    // Refuses the administrator "101".
    bool CanDelete(CKxDatabase* db, int variant, QString* message) override;
    // OPR, PWR and NOMENU when missing; an older OPR gets room for the stored passwords,
    // and the passwords it kept in plain text are replaced by their hashes.
    bool CreateTable(CKxDatabase* db, int variant, const QString& table = QString()) override;
    // Hash a typed password before the write.
    bool InsertRecord(CKxDatabase* db, int variant, int options = kExecOptions) override;
    bool UpdateRecord(CKxDatabase* db, int variant, const CKxTab& stored, int options = kExecOptions) override;

    QString& PasswordValue();
    // encode: turns the typed password in PSD into its stored form (a password in stored form
    // is kept); FALSE after "操作员(%s)的密码中有非法字符！" for a character other than a digit or a
    // letter. The stored form cannot be turned back: decoding is refused (FALSE).
    bool ConvertPassword(bool encode);
    // Whether `typed` is the operator's password, letters compared without case. Older files
    // kept it in plain text (alone, or after the character 8); those still verify.
    bool VerifyPassword(const QString& typed) const;
    // Stores a new password for the operator; TRUE on success. The logged-in operator changes
    // his own; another's only the administrator.
    [[nodiscard]] static bool ChangePassword(const QString& operatorCode, const QString& password, CKxDatabase* db);

    static constexpr int kPasswordWidth = 128;

private:
    // Every record has the same columns: one laid out once lends its layout and blank values to
    // each new one, which then parses no column declaration.
    struct LayoutMaker
    {
    };
    explicit CKxOperaters(LayoutMaker);
    static const CKxOperaters& Blank();
};

// Grants or revokes function rights: `key` of four characters one right, of two characters
// one module's rights (the key being its type number), empty every right. The scope is named
// by `name` in the log. FALSE when nothing was written. These writers of rights are the
// administrator's ("101"): for anyone else they refuse with a message and write nothing.
[[nodiscard]] bool SetFunctionRights(bool grant, const QString& operatorCode, const QString& key, const QString& name,
                       CKxDatabase* db);
// Mode 2: grants (1) or revokes (0) one unit with its sub-units; any other mode gives the
// operator every unit. An operator whose last unit is revoked keeps a row that names no unit,
// so that he may use none.
[[nodiscard]] bool SetUnitRights(int mode, int grant, const QString& operatorCode, const QString& unit, CKxDatabase* db);
// Allows a menu item or withholds it from the operator.
[[nodiscard]] bool SetMenuRight(CKxDatabase* db, bool allowed, const QString& operatorCode, int type, int flag, int form);
// The first rights of a new book: every right of every module to each operator, written only
// while the book holds no rights at all (no operator is logged into it yet); FALSE otherwise.
[[nodiscard]] bool SetNewBookRights(const QStringList& operatorCodes, CKxDatabase* db);
// FindInRecords over `operators` (null: the application's operator list).
int LookupOperator(const QString& code, const CKxTabArray* operators, int matchMode, CKxTabArray* result);
// The operator's name from the application's operator list; the code itself when unknown.
QString GetOperatorName(const QString& code);
