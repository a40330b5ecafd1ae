// The record model of the coded tables: columns, values, copies, template texts, the
// mnemonic and the defaults of the virtual operations.

#include "KxTab.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPinyin.h"
#include "KxSqlText.h"
#include "KxTabLayout.h"
#include "KxText.h"

#include <QObject>
#include <QtGlobal>

#include <cmath>
#include <iterator>
#include <typeinfo>

namespace {

// The column a table lacks: an empty text that is emptied again before each use.
QString& KxTabMissingText()
{
    // The reference handed out is shared by the whole thread: two missing columns yield the same
    // text, and the next request empties what was written to it.
    thread_local QString missing;
    missing.clear();
    return missing;
}

QString DescriptorWord(const QString& def, int n)
{
    return TrimChars(GetDelimitedField(def, n, u' '));
}

KxTabColumn MakeTabColumn(int group, int index, const QString& declared)
{
    KxTabColumn c;
    // The id carries group and position: the fourth text column is 2 * 1000 + 3 = 2003, id / 1000
    // gives the group back and id % 1000 the index. A group can therefore hold at most 1000
    // columns.
    c.id = group * 1000 + index;
    c.def = TrimChars(declared);
    const int n = CountDelimitedFields(c.def, u' ');
    for (int i = 0; i < n; ++i)
        c.words.append(DescriptorWord(c.def, i));
    c.name = c.Word(0);
    // Word 2 is 0 for a stored column. "CLS 级别数 1 0 ..." has 1 there and is computed; "HDO 单位 0 14
    // ..." is stored with width 14.
    c.stored = TextToInt(c.Word(2)) == 0;
    c.width = TextToInt(c.Word(3));
    return c;
}

} // namespace

CKxTab::CKxTab() = default;
CKxTab::CKxTab(const CKxTab& other) = default;
CKxTab& CKxTab::operator=(const CKxTab& other) = default;
CKxTab::~CKxTab() = default;

CKxTab* CKxTab::CreateObject() const
{
    // A derived class that does not override this would get a plain CKxTab back, without its
    // columns and virtual operations, so the program stops here instead.
    if (typeid(*this) != typeid(CKxTab))
        qFatal("%s lacks KX_DECLARE_TAB", typeid(*this).name());
    return new CKxTab;
}

CKxTab* CKxTab::Clone() const
{
    if (typeid(*this) != typeid(CKxTab))
        qFatal("%s lacks KX_DECLARE_TAB", typeid(*this).name());
    return new CKxTab(*this);
}

// ----- Layout ---------------------------------------------------------------------------

void CKxTab::InitValueArrays()
{
    // Asks the virtual declarations for the columns and builds the layout from them. Called in a
    // constructor, virtual calls reach only the class being constructed, so the class that
    // declares the columns has to make this call itself.
    auto layout = std::make_shared<KxTabLayout>();
    for (int g = 0; g < 4; ++g) {
        QStringList defs;
        // Uses the virtual getters and not GetColumnDefs, which reads the layout that is still
        // being built.
        GetColumnDefsOf(g, defs);
        for (int i = 0; i < defs.size(); ++i)
            layout->groups[g].append(MakeTabColumn(g, i, defs.at(i)));
    }
    int flags = 0;
    layout->codeColumn = GetCodeColumn(&layout->levelWidths, &flags);
    // A GetCodeColumn that returns no column may still have set flags; they are dropped, so a
    // table without a code has no code rules.
    layout->codeFlags = layout->codeColumn.isEmpty() ? 0 : flags;
    layout->parentColumn = GetParentColumn();
    layout->nameColumn = GetNameColumn();
    layout->codeId = layout->Find(layout->codeColumn);
    layout->parentId = layout->Find(layout->parentColumn);
    layout->nameId = layout->Find(layout->nameColumn);
    layout->unitId = layout->Find(QStringLiteral("HDO"));
    layout->mnemonicId = layout->Find(QStringLiteral("ZJM"));
    layout->levelId = layout->Find(QStringLiteral("CLS"));
    layout->unitRestricted = IsUnitRestricted();
    // A class may find its key columns by name, through this layout.
    m_layout = layout;
    // Ends at the first negative id or the first repeated one. A class that returns the same
    // column for every k thus gets one key column instead of an endless loop.
    for (int k = 0;; ++k) {
        const int id = GetKeyColumn(k);
        if (id < 0 || layout->keyIds.contains(id))
            break;
        layout->keyIds.append(id);
    }

    m_ints.resize(layout->groups[KX_INT].size());
    m_nums.resize(layout->groups[KX_NUM].size());
    m_texts.resize(layout->groups[KX_TEXT].size());
    m_choices.resize(layout->groups[KX_CHOICE].size());
    // Has to follow the assignment of m_layout: ClearValues calls Layout(), which would start this
    // method again while no layout is set.
    ClearValues();
}

const KxTabLayout& CKxTab::Layout() const
{
    if (!m_layout) // a constructor that forgot InitValueArrays
        const_cast<CKxTab*>(this)->InitValueArrays();
    return *m_layout;
}

void CKxTab::GetColumnDefsOf(int group, QStringList& defs) const
{
    switch (group) {
    case KX_INT:
        GetIntColumnDefs(&defs);
        break;
    case KX_NUM:
        GetNumColumnDefs(&defs);
        break;
    case KX_TEXT:
        GetTextColumnDefs(&defs);
        break;
    case KX_CHOICE:
        GetGroup3ColumnDefs(&defs);
        break;
    default:
        break;
    }
}

int CKxTab::GetColumnDefs(int group, QStringList* defs) const
{
    if (group < 0 || group > 3)
        return 0;
    // Without a list the result is the number of columns in the group. With one, it is the size of
    // the whole list, entries it already held included.
    if (!defs)
        return int(Layout().groups[group].size());
    for (const KxTabColumn& c : Layout().groups[group])
        defs->append(c.def);
    return int(defs->size());
}

int CKxTab::GetIntColumnDefs(QStringList* defs) const
{
    // Asks GetParentColumn() directly. HasParentColumn() reads the layout, and this runs while
    // InitValueArrays is still building it, so it would recurse without end.
    const bool level = !GetParentColumn().isEmpty();
    if (!defs)
        return DeclareIntColumns(nullptr) + (level ? 1 : 0);
    DeclareIntColumns(defs);
    // The level column goes last, so the ids of the table's own integer columns stay the same with
    // or without it.
    if (level)
        defs->append(QStringLiteral("CLS 级别数 1 0 0 0 0 0 LEFT"));
    return int(defs->size());
}

int CKxTab::GetNumColumnDefs(QStringList* defs) const
{
    return DeclareNumColumns(defs);
}

int CKxTab::GetTextColumnDefs(QStringList* defs) const
{
    const bool mnemonic = HasMnemonic();
    const bool unit = IsUnitRestricted();
    if (!defs)
        return DeclareTextColumns(nullptr) + (mnemonic ? 1 : 0) + (unit ? 1 : 0);
    // The search for the name column starts at the entries added here, so a declaration already in
    // the caller's list is not taken for it.
    const int first = int(defs->size());
    DeclareTextColumns(defs);
    if (mnemonic) {
        const QString nameColumn = GetNameColumn();
        for (int i = first; i < defs->size(); ++i) {
            const QString def = defs->at(i);
            if (CutAtBlank(TrimChars(def)).compare(nameColumn, Qt::CaseInsensitive) == 0) {
                // The mnemonic goes right behind the name column and moves the later text columns
                // up by one: with the name at 2001 it becomes 2002, and the column declared after
                // the name 2003. Its width of 25 matches the cut in MakeMnemonic, and word 7 is
                // taken over from the name column.
                defs->insert(i + 1, FormatString("ZJM 助记码 0 %d 0 1 %d %s", 25, 250, DescriptorWord(def, 7)));
                break;
            }
        }
    }
    if (unit)
        defs->append(FormatString("HDO 单位 0 %d 0 1 0 0", 14));
    return int(defs->size());
}

int CKxTab::GetGroup3ColumnDefs(QStringList* defs) const
{
    return DeclareGroup3Columns(defs);
}

int CKxTab::FindColumn(const QString& name) const
{
    return Layout().Find(name);
}

QString CKxTab::GetColumnDefField(int id, int word) const
{
    const KxTabColumn* c = Layout().Column(id);
    if (!c)
        return QString();
    return word < 0 ? c->def : c->Word(word);
}

int CKxTab::GetColumnSize(int id, int* minDecimals, int* maxDecimals) const
{
    const KxTabColumn* c = Layout().Column(id);
    // Word 4 packs two digits, the minimum in the tens and the maximum in the units: 24 means two
    // to four decimals, a plain 2 means none to two. An unknown column reports 0 for both and for
    // the width.
    const int decimals = c ? TextToInt(c->Word(4)) : 0;
    if (minDecimals)
        *minDecimals = decimals / 10 % 10;
    if (maxDecimals)
        *maxDecimals = decimals % 10;
    return c ? c->width : 0;
}

bool CKxTab::IsComputedColumn(int id) const
{
    const KxTabColumn* c = Layout().Column(id);
    return c && !c->stored;
}

int CKxTab::GetCodeFlags() const
{
    return Layout().codeFlags;
}

int CKxTab::GetLevelWidth(int level) const
{
    const KxTabLayout& l = Layout();
    // -1 says that the code has no levels, or that the level is negative. Levels beyond the
    // declared widths count as two characters wide: with "3 2", level 0 gives 3, level 1 gives 2
    // and level 5 also 2.
    if (l.codeColumn.isEmpty() || !(l.codeFlags & CODE_LEVELS) || level < 0)
        return -1;
    const QStringList widths = l.levelWidths.split(u' ', Qt::SkipEmptyParts);
    if (level >= widths.size())
        return 2;
    return TextToInt(widths.at(level));
}

bool CKxTab::HasParentColumn() const
{
    return !Layout().parentColumn.isEmpty();
}

QString CKxTab::GetKeyColumnName(int k) const
{
    const KxTabLayout& l = Layout();
    // Past the last key column the name is empty, so a caller can count k up from 0 until it gets
    // an empty name.
    if (k < 0 || k >= l.keyIds.size())
        return QString();
    const KxTabColumn* c = l.Column(l.keyIds.at(k));
    return c ? c->name : QString();
}

// ----- Values ---------------------------------------------------------------------------

int& CKxTab::IntValue(int id)
{
    // Only the position in the id is used, the group is not checked: the id must belong to an
    // integer column of this record, or another column's number would select an integer value. The
    // same holds for the other typed accessors and their groups.
    return m_ints[id % 1000];
}

int CKxTab::IntValue(int id) const
{
    return m_ints.at(id % 1000);
}

double& CKxTab::NumValue(int id)
{
    return m_nums[id % 1000];
}

double CKxTab::NumValue(int id) const
{
    return m_nums.at(id % 1000);
}

QString& CKxTab::TextValue(int id)
{
    return m_texts[id % 1000];
}

const QString& CKxTab::TextValue(int id) const
{
    return m_texts.at(id % 1000);
}

int& CKxTab::Group3Value(int id)
{
    return m_choices[id % 1000];
}

int CKxTab::Group3Value(int id) const
{
    return m_choices.at(id % 1000);
}

namespace {

bool IsTextColumnId(int id)
{
    // Ids of the text group run from 2000 to 2999; a negative id for a column the table lacks
    // falls outside as well.
    return id >= 2000 && id < 3000;
}

} // namespace

QString& CKxTab::TextOrMissing(int id)
{
    // Lets callers assign to a code, name, parent or unit without first asking whether the table
    // has one: the assignment then goes to the scratch text and leaves the record unchanged.
    return IsTextColumnId(id) ? TextValue(id) : KxTabMissingText();
}

QString CKxTab::TextOrEmpty(int id) const
{
    return IsTextColumnId(id) ? TextValue(id) : QString();
}

QString& CKxTab::CodeValue()
{
    return TextOrMissing(Layout().codeId);
}

QString CKxTab::CodeValue() const
{
    return TextOrEmpty(Layout().codeId);
}

QString& CKxTab::NameValue()
{
    return TextOrMissing(Layout().nameId);
}

QString CKxTab::NameValue() const
{
    return TextOrEmpty(Layout().nameId);
}

QString& CKxTab::ParentValue()
{
    return TextOrMissing(Layout().parentId);
}

QString CKxTab::ParentValue() const
{
    return TextOrEmpty(Layout().parentId);
}

QString& CKxTab::UnitValue()
{
    return TextOrMissing(Layout().unitId);
}

QString CKxTab::UnitValue() const
{
    return TextOrEmpty(Layout().unitId);
}

QString* CKxTab::UnitValueIfRestricted()
{
    // Null tells the caller that units do not apply here, which UnitValue() cannot: it returns an
    // empty text both for a missing column and for an empty unit.
    if (!Layout().unitRestricted || !IsTextColumnId(Layout().unitId))
        return nullptr;
    return &TextValue(Layout().unitId);
}

void CKxTab::ClearValues()
{
    // Called for its effect: it builds the layout and sizes the arrays if that has not happened
    // yet, so that there are values to fill.
    Layout();
    m_ints.fill(0);
    m_nums.fill(0.0);
    for (QString& t : m_texts)
        t.clear();
    m_choices.fill(0);
}

void CKxTab::ClearValuesKeepKeys()
{
    // The keys have to be copied before the clearing wipes them. A plain CKxTab copy is enough, as
    // the value arrays belong to the base class.
    const CKxTab keep(*this);
    ClearValues();
    CopyKeyValues(keep);
}

void CKxTab::CopyValuesFrom(const CKxTab& other)
{
    // The arrays are replaced whole, sizes included, while the layout stays. Both records must
    // therefore have the same columns, or the ids of this one no longer fit its values.
    m_ints = other.m_ints;
    m_nums = other.m_nums;
    m_texts = other.m_texts;
    m_choices = other.m_choices;
}

bool CKxTab::IsEqual(const CKxTab& other) const
{
    // Integers, texts and choices must match exactly, texts also in case. The sizes of the number
    // arrays are compared first because the loop below indexes both with the same i.
    if (m_ints != other.m_ints || m_texts != other.m_texts || m_choices != other.m_choices
        || m_nums.size() != other.m_nums.size())
        return false;
    for (int i = 0; i < m_nums.size(); ++i) {
        // Numbers that differ by no more than the tolerance count as equal, so rounding remainders
        // of a calculation do not make a record look changed.
        if (std::fabs(m_nums.at(i) - other.m_nums.at(i)) > KX_ZERO_TOLERANCE)
            return false;
    }
    return true;
}

void CKxTab::CopyKeyValues(const CKxTab& other)
{
    // The ids come from this record's layout but also index the other record, which must therefore
    // have the same columns. Without key columns nothing is copied.
    for (const int id : Layout().keyIds) {
        switch (id / 1000) {
        case KX_INT:
            IntValue(id) = other.IntValue(id);
            break;
        case KX_NUM:
            NumValue(id) = other.NumValue(id);
            break;
        case KX_TEXT:
            TextValue(id) = other.TextValue(id);
            break;
        case KX_CHOICE:
            Group3Value(id) = other.Group3Value(id);
            break;
        default:
            break;
        }
    }
}

QString CKxTab::GetCodeNameText() const
{
    const QString code = CodeValue();
    // Code 1001 with the name Cash gives "(1001)Cash"; without a code the name stands alone,
    // without empty brackets.
    if (code.isEmpty())
        return NameValue();
    return u'(' + code + u')' + NameValue();
}

QString CKxTab::ExpandTemplateText(int variant, const QString& text) const
{
    QString out = text;
    // A table word that itself held a key would never end; no word of the suite does.
    for (int guard = 0; guard < 256; ++guard) {
        const int start = out.indexOf(QStringLiteral("##"));
        if (start < 0)
            break;
        const int end = out.indexOf(u'@');
        if (end < 0 || end < start)
            break;
        // The key keeps its marks: in "##name@" followed by more text, start is 0 and end is 6, so
        // all 7 characters are replaced. A key that GetTemplateWord answers with an empty text is
        // simply removed, and the loop goes on to the next.
        const QString key = out.mid(start, end - start + 1);
        out.replace(start, key.size(), GetTemplateWord(variant, key));
    }
    return out;
}

QString CKxTab::GetValueLiteral(int id, CKxDatabase* db) const
{
    switch (id / 1000) {
    case KX_INT:
        return QString::number(IntValue(id));
    case KX_NUM:
        // Every digit the double holds, in the C locale: the value read back is this one.
        return QString::number(NumValue(id), 'g', 17);
    case KX_TEXT:
        return KxSqlLiteral(TextValue(id), db);
    case KX_CHOICE:
        // Choices are written as quoted digits, 3 as '3', unlike the integer columns, which go in
        // without quotes.
        return QString::asprintf("'%d'", Group3Value(id));
    default:
        return QString();
    }
}

// ----- Defaults of the virtual operations ------------------------------------------------

QString CKxTab::GetTableName(int) const
{
    return QString();
}

QString CKxTab::GetCaption(int) const
{
    return QString();
}

int CKxTab::GetOption(QObject*, int) const
{
    return 0;
}

bool CKxTab::IsUnitRestricted() const
{
    return false;
}

bool CKxTab::HasMnemonic() const
{
    return false;
}

QString CKxTab::MakeMnemonic() const
{
    // Cut first, filtered afterwards: characters that the filter drops still count towards the 25,
    // so the result can be shorter but does not exceed the column width.
    return KeepCharClasses(GetPinyinInitials(NameValue()).left(25), KX_CHARS_DIGITS | KX_CHARS_LETTERS);
}

bool CKxTab::AllowsPublicRecords(int) const
{
    return true;
}

bool CKxTab::HasOpeningBalance(int) const
{
    return false;
}

bool CKxTab::OnlyLeavesUsable(int) const
{
    return false;
}

QString CKxTab::TemplateWordOf(const QString& key, const KxTemplateWords& words)
{
    // Keys and words are matched by position, so a table that passes its own words must list them
    // in exactly this order. The comparison is exact, case included.
    static const char16_t* const keys[] = {u"##code@", u"##rds@",   u"##father@", u"##sub@",
                                           u"##name@", u"##numna@", u"##imf@"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        if (key == QStringView(keys[i]))
            return QString::fromUtf16(words[i]);
    }
    return QString();
}

QString CKxTab::GetTemplateWord(int, const QString& key) const
{
    return TemplateWordOf(key, {u"代码", u"科目", u"父目", u"子目", u"科目名称", u"个", u"账务资料"});
}

bool CKxTab::NeedsExclusiveUse(int) const
{
    return false;
}

int CKxTab::DeclareIntColumns(QStringList* defs) const
{
    // Null asks for the number of columns only; with a list, an override appends its declarations
    // and returns the size of the list. GetIntColumnDefs relies on both forms agreeing.
    return defs ? int(defs->size()) : 0;
}

int CKxTab::DeclareNumColumns(QStringList* defs) const
{
    return defs ? int(defs->size()) : 0;
}

int CKxTab::DeclareTextColumns(QStringList* defs) const
{
    return defs ? int(defs->size()) : 0;
}

int CKxTab::DeclareGroup3Columns(QStringList* defs) const
{
    return defs ? int(defs->size()) : 0;
}

int CKxTab::GetKeyColumn(int) const
{
    // A negative id at k = 0 ends the key loop of InitValueArrays at once, so such a table has no
    // key columns.
    return -1;
}

QString CKxTab::GetCodeColumn(QString* widths, int* flags) const
{
    // Five levels of two digits each: 01, 0102 and 010203 are codes of the first, second and third
    // level, and a code of full depth has ten digits.
    if (widths)
        *widths = QStringLiteral("2 2 2 2 2");
    if (flags)
        *flags = CODE_DIGITS | CODE_LEVELS;
    return QStringLiteral("KNO");
}

bool CKxTab::HasClassLevel(int) const
{
    return false;
}

QString CKxTab::GetParentColumn() const
{
    return QString();
}

QString CKxTab::GetNameColumn() const
{
    return QStringLiteral("NA");
}

bool CKxTab::AllowMerge(CKxDatabase*, int, const CKxTab&, const CKxTab&)
{
    return true;
}

int CKxTab::GetReferenceAction(int, const QString& table) const
{
    return table.compare(QLatin1String("TABOPR"), Qt::CaseInsensitive) == 0 ? 3 : 2;
}

bool CKxTab::PropagatesInto(int, const QString&) const
{
    return true;
}

bool CKxTab::OnChildDeleted(CKxDatabase*, int, const CKxTab&)
{
    return true;
}

bool CKxTab::HasParentColumn(CKxDatabase*, int, QString*)
{
    return HasParentColumn();
}

bool CKxTab::CheckAgainstParent(CKxDatabase*, int, const CKxTab&, QString*)
{
    return true;
}

bool CKxTab::BeforeOperation(CKxDatabase*, int, int, const CKxTab*)
{
    return true;
}

void CKxTab::AfterLoad(CKxDatabase*, int, CKxTabArray&) {}

bool CKxTab::BeforeSave(CKxDatabase*, int, int, const CKxTab*, QString*)
{
    const int id = Layout().mnemonicId;
    if (HasMnemonic() && IsTextColumnId(id)) {
        QString& mnemonic = TextValue(id);
        // A mnemonic that was typed in is kept; only an empty one is derived from the name. An
        // override that does not call this version loses both steps.
        if (mnemonic.isEmpty())
            mnemonic = MakeMnemonic();
        // Applies to typed and derived mnemonics alike: a typed "123" is cleared here, and the
        // next save with it still empty derives one from the name.
        if (IsDigitsOnly(mnemonic))
            mnemonic.clear();
    }
    return true;
}

bool CKxTab::AfterModify(CKxDatabase*, int, const CKxTab&)
{
    return true;
}

bool CKxTab::OnCodeChanged(CKxDatabase*, int, const CKxTab&)
{
    return true;
}

bool CKxTab::CanDelete(CKxDatabase*, int, QString*)
{
    return true;
}

bool CKxTab::AfterDelete(CKxDatabase*, int)
{
    return true;
}

void CKxTab::OnRecordChanged(CKxDatabase*, int, int, const CKxTab*) {}

bool CKxTab::CanConvertRecord(CKxDatabase*, int, const CKxTab&, QString*)
{
    return true;
}

bool CKxTab::CanConvert(CKxDatabase*, int, QString*)
{
    return true;
}

int CKxTab::CountLoaded(CKxDatabase*, const CKxTabArray& records)
{
    return records.GetSize();
}

int CKxTab::GetSortChoices(CKxDatabase*, int variant, const QString&, const QString&, QStringList* choices)
{
    // The caller passes two lists, captions in the first and Order By clauses in the second. They
    // are extended in pairs so that one index fits both; the default choice has an empty clause.
    choices[0].append(QStringLiteral("默认"));
    choices[1].append(QString());
    const QString name = GetNameColumn();
    // A table whose name column is not among its columns offers the default order only, as sorting
    // by it would make the query fail.
    if (FindColumn(name) >= 0) {
        choices[0].append(ExpandTemplateText(variant, QStringLiteral("##name@")));
        choices[1].append(QStringLiteral("Order By ") + name);
    }
    return int(choices[0].size());
}

bool CKxTab::CheckParentText(CKxDatabase*, int, const QString&, const QString& parent)
{
    // An empty parent is refused only where the table has a parent column; elsewhere the text is
    // not looked at.
    return !HasParentColumn() || !parent.isEmpty();
}

int CKxTab::GetOperatorColumn(int) const
{
    return -1;
}
