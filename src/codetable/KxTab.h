#pragma once
// The coded item table behind every code list of the suite. A table class derives from
// CKxTab and answers, through the virtual operations below, its table name, its columns (as
// descriptor texts), its code column with the code rule, its parent and name columns and its
// business hooks; the framework gives it storage, lookups and checks.
//
// A CKxTab object holds ONE current record: four value arrays, one per column group
// (integers, doubles, texts, choices). A column is addressed by its id, group × 1000 + index
// among the descriptors of its group. Lists of records are record arrays (CKxTabArray) of
// whole table objects.
//
// Column descriptor: blank-separated words
//   0 NAME  1 caption  2 computed (0 stored)  3 width  4 decimals (tens: min, units: max)
//   5 flag  6 list width in pixels (0: not listed)  7 list order  8 LEFT/RIGHT/CENTER
// e.g. "OPNO 代码 0 3 0 0 60 0 LEFT".
//
// Every class constructor ends with InitValueArrays(), and every class names itself with
// KX_DECLARE_TAB(ClassName) so that copies in record arrays keep their class.
//
// Values reach SQL through the database layer's quoting helper; LIKE prefixes built from
// codes match their characters literally.

#include "KxTabArray.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <memory>

class CKxDatabase;
class QObject;
struct KxTabLayout;

// A table's words for the message keys "##code@", "##rds@", "##father@", "##sub@", "##name@",
// "##numna@" and "##imf@", in that order.
using KxTemplateWords = std::array<const char16_t*, 7>;

#define KX_DECLARE_TAB(Class)                                            \
public:                                                                  \
    CKxTab* CreateObject() const override { return new Class; }          \
    CKxTab* Clone() const override { return new Class(*this); }          \
                                                                         \
private:

class CKxTab
{
public:
    // Column groups.
    enum { KX_INT = 0, KX_NUM = 1, KX_TEXT = 2, KX_CHOICE = 3 };
    // Code rule flags.
    enum {
        CODE_DIGITS = 1,       // codes are digits only; new codes are numbered
        CODE_FROM_ZERO = 2,    // numbering starts at 0
        CODE_LEVELS = 4,       // a code is its parent's code and its own part
        CODE_LEVEL_BY_LEN = 8, // a record's level follows from its code's length
        CODE_FIXED_WIDTH = 16, // the own part has exactly the width of its level
    };
    // Match modes of the loads, counts and record-array searches.
    enum {
        MATCH_KEY = 0,          // the key
        MATCH_BRANCH = 1,       // the key and its descendants
        MATCH_CHILDREN = 2,     // the children
        MATCH_DESCENDANTS = 3,  // the descendants without the key
        MATCH_LEAVES = 4,       // the leaves of the branch
        MATCH_PARENTS = 5,      // the records of the branch that have sub-items
    };
    // The execute options of the editing operations.
    static constexpr int kExecOptions = 128;

    CKxTab();
    CKxTab(const CKxTab& other);
    CKxTab& operator=(const CKxTab& other);
    virtual ~CKxTab();

    // A new, empty object of the same class, and a copy of this one.
    virtual CKxTab* CreateObject() const;
    virtual CKxTab* Clone() const;

    // ===== The record =====================================================================
    // Sizes the value arrays to the descriptors and clears them; every class constructor
    // calls it last.
    void InitValueArrays();
    void CopyValuesFrom(const CKxTab& other);
    // Integers, texts and choices equal, doubles within 1e-7.
    bool IsEqual(const CKxTab& other) const;
    bool IsDifferent(const CKxTab& other) const { return !IsEqual(other); }
    // Copies the values of the key columns only.
    void CopyKeyValues(const CKxTab& other);

    // Accessors by column id; only id % 1000 is used, the caller passes an id of the group.
    int& IntValue(int id);
    int IntValue(int id) const;
    double& NumValue(int id);
    double NumValue(int id) const;
    QString& TextValue(int id);
    const QString& TextValue(int id) const;
    int& Group3Value(int id);
    int Group3Value(int id) const;
    // The text values of the code, name, parent and unit ("HDO") columns; a column the
    // table lacks reads as an empty text that nothing keeps.
    QString& CodeValue();
    QString CodeValue() const;
    QString& NameValue();
    QString NameValue() const;
    QString& ParentValue();
    QString ParentValue() const;
    QString& UnitValue();
    QString UnitValue() const;
    // The unit value, or null when the table is not unit-restricted.
    QString* UnitValueIfRestricted();

    // "(code)name", or the name alone without a code.
    QString GetCodeNameText() const;
    // The message with every "##word@" key replaced by this table's word for it.
    QString ExpandTemplateText(int variant, const QString& text) const;
    // The SQL literal of a current value: "%d", "%lf", a quoted text, or a quoted choice.
    QString GetValueLiteral(int id, CKxDatabase* db = nullptr) const;

    // ===== Columns ========================================================================
    // The id of the column (compared without case); -1 when missing or for an empty name.
    int FindColumn(const QString& name) const;
    // The descriptors of a group (0 for any other group): the class's and the framework's.
    int GetColumnDefs(int group, QStringList* defs) const;
    // Word `word` of the column's descriptor, trimmed; the whole descriptor for word < 0.
    QString GetColumnDefField(int id, int word) const;
    // Word 3 as a number, with the tens and units digits of word 4.
    int GetColumnSize(int id, int* minDecimals = nullptr, int* maxDecimals = nullptr) const;
    // Whether the column exists only in memory.
    bool IsComputedColumn(int id) const;
    int GetCodeFlags() const;
    // The width of a code level (from 0): 2 past the listed levels, -1 without level-structured
    // codes or without a code column.
    int GetLevelWidth(int level) const;
    bool HasParentColumn() const;
    QString GetKeyColumnName(int k) const;

    // ===== Virtual operations of a table class ===========================================
    virtual void ClearValues();
    virtual void ClearValuesKeepKeys();
    virtual QString GetTableName(int variant) const;
    virtual QString GetCaption(int variant) const;
    // Questions: 1 may change the table, 2 opening balances, 10 module number, 11 operation
    // number in the log, 12 clipboard format, 13 item icon, 20 codes may not be rearranged.
    virtual int GetOption(QObject* context, int question) const;
    virtual bool IsUnitRestricted() const;
    virtual bool HasMnemonic() const;
    // The pinyin initials of the name, at most 25, digits and letters only.
    virtual QString MakeMnemonic() const;
    virtual bool AllowsPublicRecords(int variant) const;
    virtual bool HasOpeningBalance(int variant) const;
    // TRUE: a record with sub-items may not be chosen.
    virtual bool OnlyLeavesUsable(int variant) const;
    virtual QString GetTemplateWord(int variant, const QString& key) const;
    virtual bool NeedsExclusiveUse(int variant) const;
    // Descriptor sources: with a list they append and return the list's size; with null
    // they return how many they would append.
    virtual int DeclareIntColumns(QStringList* defs) const;
    virtual int DeclareNumColumns(QStringList* defs) const;
    virtual int DeclareTextColumns(QStringList* defs) const;
    virtual int DeclareGroup3Columns(QStringList* defs) const;
    // The id of the k-th fixed key column; -1 past the last.
    virtual int GetKeyColumn(int k) const;
    // The code column, with its level widths and flags; "KNO", "2 2 2 2 2", 5.
    virtual QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const;
    // TRUE: the first code level is a one-character class level.
    virtual bool HasClassLevel(int variant) const;
    virtual QString GetParentColumn() const;
    virtual QString GetNameColumn() const;
    virtual bool AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified);
    // Bit 1: a vanished code's references in `table` go with it; bit 2: by deleting the rows.
    virtual int GetReferenceAction(int variant, const QString& table) const;
    virtual bool PropagatesInto(int variant, const QString& table) const;
    // The hooks below that take part in an operation run inside its transaction: a FALSE
    // result (or a failed write of theirs) undoes the whole operation. Only OnRecordChanged,
    // the notice to windows and in-memory lists, runs after the commit.
    [[nodiscard]] virtual bool OnChildDeleted(CKxDatabase* db, int variant, const CKxTab& deleted);
    // Asked on a parent record that is to get a sub-item of another unit.
    virtual bool HasParentColumn(CKxDatabase* db, int variant, QString* message);
    virtual bool CheckAgainstParent(CKxDatabase* db, int variant, const CKxTab& parent, QString* message);
    // Kind 0 insert, 1 modify, 2 delete, 3 public/private conversion; FALSE stops it.
    virtual bool BeforeOperation(CKxDatabase* db, int variant, int kind, const CKxTab* old);
    // Run by every select on the records just read.
    virtual void AfterLoad(CKxDatabase* db, int variant, CKxTabArray& records);
    // The mnemonic rule.
    virtual bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message);
    // Empties the mnemonics of the records whose code is a proper prefix of this code, in the
    // record's unit scope.
    [[nodiscard]] virtual bool ClearAncestorMnemonics(CKxDatabase* db, int variant);
    // The table's follow-up of an inserted record (its parent's values, for one), inside the
    // insert's transaction.
    [[nodiscard]] virtual bool AfterInsert(CKxDatabase* db, int variant);
    [[nodiscard]] virtual bool AfterModify(CKxDatabase* db, int variant, const CKxTab& other);
    [[nodiscard]] virtual bool OnCodeChanged(CKxDatabase* db, int variant, const CKxTab& old);
    virtual bool CanDelete(CKxDatabase* db, int variant, QString* message);
    [[nodiscard]] virtual bool AfterDelete(CKxDatabase* db, int variant);
    // Kind 0 a record changed or went (`other`), 1 the mnemonics of a branch were emptied.
    virtual void OnRecordChanged(CKxDatabase* db, int variant, int kind, const CKxTab* other);
    virtual bool CanConvertRecord(CKxDatabase* db, int variant, const CKxTab& record, QString* message);
    virtual bool CanConvert(CKxDatabase* db, int variant, QString* message);
    // Creates the table and its indexes when the database lacks it.
    [[nodiscard]] virtual bool CreateTable(CKxDatabase* db, int variant, const QString& table = QString());
    // Indexes on the code and on the parent alone, for lookups that name no unit; made with the
    // table when its key indexes lead with other columns. `ifMissing` lets an old table get them.
    [[nodiscard]] bool CreateCodeOnlyIndexes(CKxDatabase* db, int variant, bool ifMissing, const QString& table = QString());
    virtual int GetIntColumnDefs(QStringList* defs) const;
    virtual int GetNumColumnDefs(QStringList* defs) const;
    virtual int GetTextColumnDefs(QStringList* defs) const;
    virtual int GetGroup3ColumnDefs(QStringList* defs) const;
    // Puts the next free code under the current parent into the code column.
    virtual void SuggestNextCode(CKxDatabase* db, int variant, const QString* unit);
    // The records with this name under the same parent in the unit's scope; `message` is a
    // template that is expanded in place.
    virtual int FindSameName(CKxDatabase* db, int variant, CKxTabArray* records, bool exclude,
                             const CKxTab* excluded, QString* message);
    virtual int CountLoaded(CKxDatabase* db, const CKxTabArray& records);
    [[nodiscard]] virtual bool InsertRecord(CKxDatabase* db, int variant, int options = kExecOptions);
    // Writes the current record over `stored`.
    [[nodiscard]] virtual bool UpdateRecord(CKxDatabase* db, int variant, const CKxTab& stored,
                                            int options = kExecOptions);
    // Captions and order clauses, "默认" first.
    virtual int GetSortChoices(CKxDatabase* db, int variant, const QString& parent, const QString& unit,
                               QStringList* choices);
    virtual bool CheckParentText(CKxDatabase* db, int variant, const QString& unit, const QString& parent);
    // The listed columns in list order: descriptors and ids.
    virtual int GetListColumns(int variant, QStringList& defs, QList<int>& ids, int flag) const;
    // The display text of a current value.
    virtual void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators,
                              int reserved1 = 0, int reserved2 = 0) const;
    // Captions, ids and required flags of the listed columns.
    virtual int CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids,
                             QList<int>& required, int option);
    // The column of the authorised operators; -1: none.
    virtual int GetOperatorColumn(int variant) const;
    // A description of the record with that code; empty when empty or unknown.
    virtual void ValidateCodeInput(QString& text, CKxDatabase* db, int variant, const QString* unit,
                                   const QString& code, int flag);

    // ===== Storage ========================================================================
    // Join 0 bare, 1 " Where ", 2 " And "; key on the code or (parentKey) the parent column;
    // match mode < 0 none, 0 equal, > 0 prefix; unit null: the current unit; unit mode < 0
    // none, 0 the unit's own and the public records, > 0 also those of its sub-units.
    // With `keyValues` the key's own value is written as marks and its values appended there in
    // the marks' order, so that the text stays the same for every code.
    QString BuildWhere(int join, bool parentKey, int matchMode, const QString* unit, int unitMode,
                       CKxDatabase* db = nullptr, QVariantList* keyValues = nullptr) const;
    // With `exclude`: not the current record, and the clause above.
    QString BuildWhereEx(bool exclude, int join, bool parentKey, int matchMode, const QString* unit, int unitMode,
                         CKxDatabase* db = nullptr) const;
    // Rows into the records (then the first becomes current) or, without records, the first
    // row into the current record (result 2 for two rows or more). 0 leaves the record as it was.
    int SelectRecords(CKxDatabase* db, int variant, const QString& where, const QString& order,
                      CKxTabArray* records);
    // As SelectRecords into `records`, with integer expressions `extras` read beside each row
    // (one list a record, in the records' order; AfterLoad must keep the rows for these to
    // match). FALSE when the read failed, not when it found nothing. `params` are bound to the
    // marks of the extras, then to those of the where clause.
    [[nodiscard]] bool SelectRecordsWith(CKxDatabase* db, int variant, const QString& where, const QString& order,
                                         const QStringList& extras, CKxTabArray& records,
                                         QList<QList<int>>& extraValues, const QVariantList& params = {});
    // `ok` FALSE when the read failed (0 then is not "none").
    int SelectWhere(CKxDatabase* db, int variant, CKxTabArray* records, bool parentKey, int matchMode,
                    const QString* unit, int unitMode, const QString& order = QString(), bool* ok = nullptr);
    int LoadByKey(CKxDatabase* db, int variant, const QString& key, CKxTabArray* records, int matchMode,
                  const QString* unit, int unitMode, const QString& order = QString(), bool* ok = nullptr);
    int LoadByKeyDefault(CKxDatabase* db, const QString& key, CKxTabArray* records, int matchMode,
                         const QString* unit, int unitMode);
    // 0 with `ok` FALSE when the count failed.
    int CountWhere(CKxDatabase* db, int variant, bool exclude, bool parentKey, int matchMode, const QString* unit,
                   int unitMode, bool* ok = nullptr);
    int CountByKey(CKxDatabase* db, int variant, const QString& key, int matchMode, const QString* unit,
                   int unitMode);
    int CountByKeyDefault(CKxDatabase* db, const QString& key, int matchMode, const QString* unit, int unitMode);
    // The largest code among the siblings (parentKey) or all records into the code column.
    int LoadMaxCode(CKxDatabase* db, int variant, bool parentKey, bool exclude, const QString* unit);
    // The longest code among the siblings or (descendants) the branch of the parent.
    int GetLevelCodeLength(CKxDatabase* db, int variant, bool descendants, bool numericLength,
                           const CKxTab* excluded);
    // The chain of stored ancestors of the current code (and the record itself with
    // `includeSelf`); the last becomes current. Returns the chain's length.
    int LoadAncestors(CKxDatabase* db, int variant, CKxTabArray* records, bool includeSelf, QString* path,
                      bool keepClassLevel, bool relativeCodes, int* stored);
    int LoadCodeInUnit(CKxDatabase* db, int variant, const QString& code, const QString* unit,
                       CKxTabArray* records, bool includeSelf, QString* path, bool keepClassLevel,
                       bool relativeCodes, int* stored);
    // The record with its ancestors, its name replaced by the path of names; `stored` tells
    // whether the code itself exists.
    int CheckCode(CKxDatabase* db, int variant, const QString* code, const QString* unit, bool keepClassLevel,
                  bool relativeCodes, int* stored, CKxTabArray* records = nullptr);
    int CheckCode(CKxDatabase* db, const QString* code, const QString* unit, int* stored);
    // The records whose mnemonic contains the text, without regard to case.
    int SearchByMnemonic(CKxDatabase* db, int variant, const QString& text, CKxTabArray* records,
                         const QString* unit, int unitMode);

    // ===== Lookups in record arrays (in code order) ======================================
    int FindInRecords(const QString& key, const CKxTabArray* records, int matchMode, CKxTabArray* result);
    int FindAncestorsInRecords(const QString& key, const CKxTabArray* records, CKxTabArray* result);
    int TakeFirstLeaf(const CKxTabArray& records);
    int LoadFirstLeaf(CKxDatabase* db, int variant, const QString* unit);
    // Key columns from texts (each taken off the front of the list) and back.
    int SetKeyValuesFromTexts(QStringList& texts);
    int GetKeyValueTexts(QStringList& texts) const;
    bool KeyValuesEqual(const CKxTab& other) const;
    // The current code loaded with its checks: 1 found, 0 empty or missing, 2 has sub-items,
    // 3 not authorised for the current operator. Messages go to `message` or a message box.
    int LoadRecordChecked(CKxDatabase* db, int variant, bool checkOperator, QString* message);
    int LoadByCode(CKxDatabase* db, int variant, const QString* unit, const QString& code, bool checkOperator,
                   QString* message);
    int LoadByCodeText(CKxDatabase* db, const QString* unit, const QString& code, bool checkOperator,
                       QString* message);
    // The nearest code after (before) `code`; the number of such codes.
    int FindAdjacentCode(CKxDatabase* db, int variant, const QString* unit, const QString& code, bool forward);
    // Removes the listed columns (other than code and name) that no record fills.
    void DropEmptyColumns(CKxDatabase* db, int variant, const CKxTabArray& records, QList<int>& ids,
                          QStringList& defs, QList<int>& ints1, QList<int>& ints2);
    // Heading of a grouped report: numbering by depth, then the name.
    QString GetNumberedTitle(QString& title, const CKxTabArray& records);
    int IndentByLevel(const CKxTabArray& records);
    void ComputeLevels(CKxTabArray& records) const;
    int DeriveLevelWidths(CKxDatabase* db, int variant, const QString& key, CKxTabArray* records,
                          QList<int>* widths, const QString* unit);
    int MeasureSegmentWidths(CKxDatabase* db, int variant, QList<int>* widths, const QString& table,
                             const QString& column);
    int FilterExistingCodes(CKxDatabase* db, int variant, bool expand, bool withParents, const QString* unit,
                            const QString& text, QStringList* codes, CKxTabArray* records);
    // The ";"-separated codes; with `all` an empty element means every code, and a code below
    // an earlier one is dropped.
    static int SplitCodeList(bool all, const QString& text, QStringList& codes);
    // Keeps the elements of `list` with which some element of `other` begins.
    static void KeepCommonStrings(QStringList& list, const QStringList& other);

    // ===== Authorised operators of a record ==============================================
    [[nodiscard]] bool DeleteRecordOperators(CKxDatabase* db, int variant);
    [[nodiscard]] bool SaveRecordOperators(CKxDatabase* db, int variant);
    int QueryRecordOperators(CKxDatabase* db, int variant, const QString& unit, const QString& code,
                             QStringList& codes, QStringList& operators);
    int SetOperatorText(int variant, const QStringList& codes, const QStringList& operators);
    void LoadRecordOperators(CKxDatabase* db, int variant, const QString& unit, CKxTabArray& records);
    void LoadCurrentOperators(CKxDatabase* db, int variant);
    bool CheckRecordOperators(int variant, QString* message);
    void FilterAuthorisedRecords(int variant, CKxTabArray& records, const QString& operatorCode = QString());
    bool IsAuthorisedOperator(CKxDatabase* db, int variant, bool flag1 = false, bool flag2 = false,
                              const QString* operatorCode = nullptr);

    // ===== Code rules and the level length ================================================
    // 1 when the current code keeps the table's code rules; `levelLength` receives the code
    // length of the record's level. Without a message text the first-of-level question is
    // not asked.
    int CheckCodeRules(CKxDatabase* db, int variant, int* levelLength, QString* message);
    // 0 the code has its level's length, 1 change the level (confirmed or not askable),
    // 2 declined. A differing length rolls back the innermost open transaction.
    int AskLevelLengthChange(CKxDatabase* db, int variant, int levelLength, QString* message);
    // Rewrites every code of the current record's level from `oldLength` to the length of the
    // current code, here and in every referring column; `other`'s code follows in memory.
    [[nodiscard]] int ChangeLevelLength(CKxDatabase* db, int variant, int oldLength, CKxTab* other);

    // ===== Code references of other tables ===============================================
    // The where clause of the rows of `table` whose column (`columnSpec`, "[unit column:]code
    // column[,...]") holds the current code: exactly, with its sub-codes, or (with both
    // flags) the code and its ancestors.
    QString BuildReferenceWhere(CKxDatabase* db, int variant, const QString& table, const QString& columnSpec,
                                const QString& unit, bool ancestors, bool subCodes) const;
    // Carries the change from `old`'s code to the current code into every referring table;
    // `filter` is ";"-separated table names, "NOT ..." to leave them out. 0: a statement failed.
    [[nodiscard]] int PropagateCodeChange(CKxDatabase* db, int variant, const CKxTab& old, const QString& filter,
                                          bool subCodes);
    // The number of referring places that use the current code or a code below it, their
    // captions one a line; the places of `leftOut` tables are not counted. -1 when a place
    // could not be read: `captions` then holds the database's message, and no guard may take
    // it for "unused" or "in use".
    int CountReferences(CKxDatabase* db, int variant, QString* captions, const QStringList& leftOut = QStringList());
    // CountReferences unless a table counts more; the same -1.
    virtual int CountCodeUse(CKxDatabase* db, int variant, QString* captions);
    // Deletes or blanks the references to the current code and its sub-codes: in every
    // referring table with `all`, else in those whose references go with a vanished code.
    [[nodiscard]] int ClearReferences(CKxDatabase* db, int variant, bool all);

    // ===== Insert, modify, delete ========================================================
    // Whether the operator may change the table (question 1 of GetOption); the reason
    // otherwise. Every operation that changes the table asks it first.
    bool MayChangeTable(int variant, QString* message) const;
    // The table's check of a change of `stored` into `record`; `skip`: nothing to compare.
    virtual bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                                   QString* message);
    // BeforeSave, then the record's parent loaded by CheckParentAndUnit, then CheckBeforeModify
    // against that parent; the result of the last step run.
    virtual bool PrepareAndCheckModify(CKxDatabase* db, int variant, int flag, CKxTab* record, QString* message);
    // Under the table's write lock, with the message shown when `messages`.
    [[nodiscard]] virtual int InsertItem(CKxDatabase* db, int variant, bool messages);
    // A message text reading "Paste" on entry marks a pasted record.
    [[nodiscard]] virtual int DoInsert(CKxDatabase* db, int variant, QString* message);
    // Decides the unit of a record added under `parent` (empty for the top level).
    virtual int CheckInsertPosition(CKxDatabase* db, int variant, const CKxTab& parent, QString* message);
    // Loads the parent into `parent` and checks the record's unit at its position.
    int CheckParentAndUnit(CKxDatabase* db, int variant, CKxTab& parent, QString* message);
    // Counts the records at the current position whose own code part equals the current one.
    void BuildDuplicateCountSql(QString& sql, CKxDatabase* db, int variant) const;
    [[nodiscard]] virtual int ModifyItem(CKxDatabase* db, int variant, const CKxTab& old, bool openingBalance,
                                         bool messages);
    [[nodiscard]] virtual int DoModify(CKxDatabase* db, int variant, CKxTab& old, bool openingBalance, QString* message);
    // The current record is the same before and after.
    [[nodiscard]] virtual int DeleteItem(CKxDatabase* db, int variant, bool messages);
    [[nodiscard]] virtual int DoDelete(CKxDatabase* db, int variant, QString* message);

    // ===== Rearrangement and public/private conversion ===================================
    // The index of the record with that code, copied into the current record; -1 for none.
    int TakeRecordByCode(const QString& code, const CKxTabArray& records);
    // Renumbers the sub-items of `parent` in the order the user picks; the number renumbered.
    [[nodiscard]] int RearrangeCodes(CKxDatabase* db, int variant, const QString& unit, const QString& parent);
    // Inserts copies of the clipboard's records (or, cut in the same file, moves them) under
    // the current record's parent. The clipboard: [key values,] source unit, source variant,
    // source parent code, then the own part of each record. Returns the number of records
    // reached (0 when the paste stopped before them); the current record's code then holds
    // the new codes joined by ";".
    [[nodiscard]] virtual int PasteItem(QStringList clipboard, bool cut, bool sameFile, CKxDatabase* db, int variant,
                          CKxDatabase* source);
    // Kind 1 makes the children of `code` public, kind 2 its descendants private to every
    // leaf unit. Records private to a unit that has sub-units are left as they are.
    [[nodiscard]] virtual bool ConvertPublicPrivate(CKxDatabase* db, int variant, const QString& code, int kind);

    // ===== Rows of an imported text file ==================================================
    // Stores the text into the column, converted; FALSE after a message when it is no number
    // for a number column.
    virtual bool SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id,
                               const QString& text, void* extra);
    // The mapped fields (mapping: the file column of each caption, -1 none) into the record,
    // the code column left out; FALSE at the first refusal.
    virtual bool SetImportedValues(CKxDatabase* db, int variant, int row, const QStringList& captions,
                                   const QList<int>& ids, const QList<int>& mapping, const QStringList& fields,
                                   void* extra, int option);
    // The mapped fields, then the insert; FALSE when the record was not inserted.
    [[nodiscard]] virtual bool ImportRows(CKxDatabase* db, int variant, int row, bool leaf, const QStringList& captions,
                            const QList<int>& ids, const QList<int>& mapping, const QStringList& fields, void* extra,
                            int option);

protected:
    const KxTabLayout& Layout() const;
    // The word of a message key from a table's words; empty for any other key.
    static QString TemplateWordOf(const QString& key, const KxTemplateWords& words);
    // The current unit when `unit` is null.
    static QString UnitOrCurrent(const QString* unit);
    // Whether `list` (";"-separated) names `code` as a whole entry.
    static bool ListHasCode(const QString& list, const QString& code);

private:
    QString& TextOrMissing(int id);
    QString TextOrEmpty(int id) const;
    int ReadRecords(CKxDatabase* db, int variant, const QString& where, const QString& order, const QStringList& extras,
                    CKxTabArray* records, QList<QList<int>>* extraValues, bool* ok,
                    const QVariantList& params = {});
    QString KeyConditions(CKxDatabase* db) const;
    QString UnitCondition(const QString* unit, int unitMode, CKxDatabase* db) const;
    QString ExactCondition(const QString* unit, CKxDatabase* db) const;
    QString ValueListText(CKxDatabase* db, QStringList* names, QVariantList* values);
    bool CodeExistsAnywhere(CKxDatabase* db, int variant) const;
    bool CodeTooWide() const;
    // The caption of the first stored text column whose value is wider than the column (GBK
    // bytes); empty when every value fits.
    QString TextTooWide() const;
    // Puts the expanded reason into the message text (when there is one); 0.
    int RefuseWith(int variant, QString* message, const QString& text) const;
    // Reference counts before a destructive step: -1 after the database's message in `message`.
    int CountUseOrRefuse(CKxDatabase* db, int variant, QString* captions, QString* message);
    void GetColumnDefsOf(int group, QStringList& defs) const;
    QString FreeCodeAfter(CKxDatabase* db, int variant, const QString& parent, int width, int first,
                          int candidate) const;

    std::shared_ptr<const KxTabLayout> m_layout;
    QList<int> m_ints;
    QList<double> m_nums;
    QStringList m_texts;
    QList<int> m_choices;

    // --- voucher validation speed ---
public:
    // How each code stands within the unit, as CountByKey(MATCH_DESCENDANTS) and
    // LoadByKey(MATCH_KEY) find it one code at a time: KEY_FOUND when its record exists,
    // KEY_HAS_DESCENDANTS when records below it do (a code in neither state is left out).
    // Many codes are read a branch at a time, through the same where clause, and matched here
    // as the engine's "=" and "Like" match them. FALSE when a read failed; the record keeps
    // its values.
    enum { KEY_FOUND = 1, KEY_HAS_DESCENDANTS = 2 };
    bool LoadKeyStates(CKxDatabase* db, int variant, const QStringList& keys, const QString* unit, int unitMode,
                       QHash<QString, int>* states);
};
