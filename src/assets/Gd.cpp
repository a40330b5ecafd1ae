/*
 * Keeps the fixed asset card: its checks, the business rows and pictures saved with it, its
 * deletion, import and list columns. The save hooks turn on m_context: when it is set, the card is
 * saved together with a business record and its shares; when it is null, only the card is checked.
 * BeforeSave validates, then AfterInsert or AfterModify writes the business rows, the pictures and
 * the account link check in that order. Import builds a context for each row and drops it
 * afterwards. For display, GetValueText takes the figures from m_states, which has to be set
 * beforehand.
 */
#include "Gd.h"

#include "GdDepreciation.h"
#include "GdLb.h"
#include "GdParams.h"

#include "ImageStore.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

#include <cmath>

CGd::CGd()
{
    InitValueArrays();
}

// The copy points to the same save context as its source, so a change made to the business record
// through one card is seen by the other.
CGd::CGd(const CGd& other) : CKxTab(other), m_context(other.m_context), m_pictures(other.m_pictures) {}

QString CGd::GetTableName(int) const { return QStringLiteral("Gd"); }

QString CGd::GetCaption(int) const { return QStringLiteral("固定资产目录"); }

int CGd::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
        return int(HasModuleRight(21, QStringLiteral("09")));
    case 1:
    case 2:
        return int(HasModuleRight(21, QStringLiteral("10")));
    case 10:
        return 21;
    case 11:
        return 10;
    case 12:
        return 559;
    case 13:
        return 318;
    default:
        return 0;
    }
}

QString CGd::GetTemplateWord(int, const QString& key) const
{
    // Keys and words pair by position, and the loop bound 7 repeats their length: a new key needs
    // its word at the same index and a higher bound. An unknown key gives an empty string.
    static const char* const keys[] = {"##code@", "##rds@", "##father@", "##sub@", "##name@", "##numna@", "##imf@"};
    static const char16_t* const words[] = {u"代码", u"固定资产", u"父项", u"子项", u"资产名称", u"种", u"账务信息"};
    for (int i = 0; i < 7; ++i)
        if (key == QLatin1String(keys[i]))
            return QString::fromUtf16(words[i]);
    return QString();
}

// With a null list only the count is returned, so the 12 must be kept equal to the number of
// definitions appended. DescribeCard reads field 1 as the caption and field 6 as the width,
// counted from 0: the KNO line gives 代码 and 60.
int CGd::DeclareTextColumns(QStringList* defs) const
{
    if (defs)
        *defs << QStringLiteral("KNO 代码 0 20 0 0 60 0 LEFT") << QStringLiteral("NA 名称 0 100 0 0 160 1 LEFT")
              << QStringLiteral("SPF 规格型号 0 100 0 0 160 2 LEFT")
              << QStringLiteral("POS 座落或存放位置 0 100 0 0 120 3 LEFT")
              << QStringLiteral("OWNER 权属说明 0 100 0 0 120 4 LEFT")
              << QStringLiteral("MAKER 制造或建造商 0 100 0 0 120 5 LEFT")
              << QStringLiteral("LB 内部类别 0 20 0 0 120 6 LEFT") << QStringLiteral("GB 国标类别 0 20 0 0 120 7 LEFT")
              << QStringLiteral("BT 启用(取得)日期 0 8 0 0 100 8 LEFT") << QStringLiteral("DW 计量单位 0 15 0 0 0 9 LEFT")
              << QStringLiteral("UDW 月、总工作量单位 0 16 0 0 0 10 LEFT") << QStringLiteral("NT 备注 0 255 0 0 200 11 LEFT");
    return 12;
}

// Checks the card's own fields and stops at the first fault, whose text goes to `message`. It also
// changes the card: the national category is cleared when it is not in use, and the checked start
// date is written back. `kind` is the business the card is saved with, and `method` receives the
// depreciation method of the category for the checks that follow.
bool CGd::ValidateCard(CKxDatabase* db, bool isInsert, const CGd* old, int kind, int* method, QString* message)
{
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    const QString lb = TextValue(kLb);
    if (lb.isEmpty())
        return refuse(QStringLiteral("内部类别不能为空"));
    CGdLb category;
    CKxTabArray branch;
    const int found = category.LoadByKey(db, 0, lb, &branch, MATCH_BRANCH, nullptr, 0);
    // The branch load brings the category and those below it, so one call answers two questions.
    // With 01 and 0101 stored, 01 finds two rows and is refused as not a leaf, while 0101 finds
    // itself alone and passes. A first row with another code means that the code itself does not
    // exist.
    if (found < 1 || branch[0].CodeValue() != lb)
        return refuse(QStringLiteral("内部类别不存在"));
    if (found > 1)
        return refuse(QStringLiteral("不是末级内部类别"));
    const int stored = branch[0].Group3Value(CGdLb::kMethod);
    if (method)
        *method = category.GetDepreciationMethod(stored);
    if (GetFixedAssetParamInt(1, db) != 0) {
        if (TextValue(kGb).isEmpty())
            return refuse(QStringLiteral("国标类别不能为空"));
        bool ok = false;
        // The prefix count finds the code and those below it, the exact count the code alone. With
        // 01 and 0101 in GDGB, 01 counts 2 and 1 and is refused as not a leaf; 0101 counts 1 and 1
        // and passes.
        const int gb = db->QueryInt(QStringLiteral("Select Count(*) From GDGB Where KNO Like ") +
                                        KxLikePrefix(TextValue(kGb), db),
                                    QString(), QVariantList(), &ok);
        const int exact =
            db->QueryInt(QStringLiteral("Select Count(*) From GDGB Where KNO=?"), QString(), {TextValue(kGb)}, &ok);
        if (!ok || exact < 1)
            return refuse(QStringLiteral("国标类别不存在"));
        if (gb > 1)
            return refuse(QStringLiteral("不是末级国标类别"));
    } else {
        TextValue(kGb).clear();
    }
    if (TextValue(kMeasure).isEmpty())
        return refuse(QStringLiteral("单位不能为空"));
    QString start = TextValue(kStart);
    if (ValidateDateText(start) != 0)
        return refuse(QStringLiteral("启用(取得)时间不正确"));
    TextValue(kStart) = start;
    // An opening asset must have started before the current year m_nPY: with 2024, 20231231 passes
    // and 20240101 is refused.
    if (kind == gdOpening && start.left(4).toInt() >= GetAppEnvironment().m_nPY)
        return refuse(QStringLiteral("启用(取得)时间应为以前年度"));
    // Only a modification that changes the start date or the category gets here. The rows are
    // looked up under the old unit and code, since the card may be changing those too.
    if (!isInsert && old && (old->TextValue(kStart) != start || old->TextValue(kLb) != lb)) {
        bool ok = false;
        const int others = db->QueryInt(
            QStringLiteral("Select Count(*) From GdBk0") +
                CGdBusinessRecord::BuildCondition(db, 1, {{gdExactUnit, old->UnitValue()}, {gdExactAsset, old->CodeValue()}}) +
                QStringLiteral(" And YW<>'5' And YW<>'0'"),
            QString(), QVariantList(), &ok);
        if (!ok)
            return refuse(db->LastError());
        // The category may change freely only while the card is saved as opening or acquisition
        // and no other business was counted. Otherwise the new category must have the same stored
        // method as the old one, and an old category that can no longer be loaded counts as
        // different.
        if (!((kind == gdOpening || kind == gdAcquisition) && others == 0) && old->TextValue(kLb) != lb) {
            CGdLb before;
            const bool same = before.LoadByKey(db, 0, old->TextValue(kLb), nullptr, MATCH_KEY, nullptr, 0) > 0 &&
                              before.Method() == stored;
            if (!same)
                return refuse(QStringLiteral("不能修改内部类别"));
        }
    }
    if (stored == gdWorkloadMethod && TextValue(kWorkUnit).isEmpty())
        return refuse(QStringLiteral("工作量单位不能为空"));
    // A card belongs to one leaf unit: its businesses are matched to that unit exactly.
    if (!CheckLeafUnit(UnitValue(), nullptr))
        return refuse(QStringLiteral("独立核算单位不是末级"));
    return true;
}

bool CGd::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    return CheckWithBusiness(db, flag == 1, dynamic_cast<const CGd*>(other), message);
}

// Checks the card together with the business it is saved with. The order matters: the card's codes
// are put on the record first, and ValidateCard yields the method that CheckCardBusiness needs.
bool CGd::CheckWithBusiness(CKxDatabase* db, bool isInsert, const CGd* old, QString* message)
{
    // Without a business the card is checked as an acquisition, so the rule that an opening asset
    // must start in an earlier year does not apply.
    if (!m_context)
        return ValidateCard(db, isInsert, old, gdAcquisition, nullptr, message);
    CGdBusinessRecord& b = m_context->business;
    b.SetCardCodes(UnitValue(), CodeValue(), TextValue(kLb), TextValue(kGb));
    int method = 0;
    if (!ValidateCard(db, isInsert, old, b.yw, &method, message))
        return false;
    if (!b.CheckCardBusiness(db, b.yw, UnitValue(), method, m_context->shares, message, nullptr, nullptr, nullptr))
        return false;
    if ((b.yw == gdChange || b.yw == gdRetirement) && !CheckChangeAgainstState(db, message))
        return false;
    // The replaced record is passed on only when an existing business is being rewritten; a new
    // one has nothing to compare with.
    const bool newBusiness = !m_context->replacing;
    return b.CheckBeforeSave(db, TextValue(kStart), newBusiness, newBusiness ? nullptr : &m_context->replaced,
                             message);
}

// Refuses a change that changes nothing. It works on a copy of the record, because MakeDelta
// alters what it is given and WriteBusiness later needs the entered figures again to make its own
// delta.
bool CGd::CheckChangeAgainstState(CKxDatabase* db, QString* message)
{
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    CGdBusinessRecord b = m_context->business;
    b.SetCardCodes(UnitValue(), CodeValue(), TextValue(kLb), TextValue(kGb));
    CGdBusinessArray rows;
    CGdBusinessRecord work;
    work.ExpandShares(b, m_context->shares, rows);
    const bool replacing = m_context->replacing;
    if (!work.MakeDelta(db, !replacing, replacing ? m_context->replaced : b, &b, rows))
        return refuse(QStringLiteral("没有读取到之前固定资产账簿信息"));
    // After MakeDelta the record holds differences. Any quantity or residual rate difference of
    // 0.001 or more, any difference in the periods, or any remaining share row is a real change; a
    // retirement needs no such proof and passes here.
    if (b.yw != gdChange || std::fabs(b.NU) >= 0.001 || std::fabs(b.CZ) >= 0.001 || b.UY1 != 0 || b.UY2 != 0 ||
        !rows.isEmpty())
        return true;
    // From here on the save is refused in any case; the rest only picks the text. The stored card
    // is compared field by field to tell whether just the directory data was edited, or whether
    // the card is gone.
    QString text = QStringLiteral("固定资产账簿信息没有发生变更");
    CGd stored;
    CKxTabArray found;
    const QString unit = UnitValue();
    if (stored.LoadByKey(db, 0, CodeValue(), &found, MATCH_KEY, &unit, 0) < 1) {
        text = QStringLiteral("原固定资产目录已不存在");
    } else {
        bool same = found[0].UnitValue() == unit;
        for (int id = kCode; id <= kNote && same; ++id)
            same = found[0].TextValue(id) == TextValue(id);
        if (!same)
            text += QStringLiteral("，仅仅是目录信息发生了变更，") + QStringLiteral("，修改目录信息请使用“固定资产目录”的修改功能");
    }
    return refuse(text);
}

// Writes the business rows that go with the card, and does nothing for a card saved without a
// business. The record is expanded into share rows, the replaced rows are removed, a change or
// retirement is turned into differences, and the result is inserted. A false at any step ends the
// work and is handed up through the calling hook.
bool CGd::WriteBusiness(CKxDatabase* db, const CGd* old)
{
    if (!m_context)
        return true;
    CGdBusinessRecord b = m_context->business;
    b.SetCardCodes(UnitValue(), CodeValue(), TextValue(kLb), TextValue(kGb));
    CGdBusinessArray rows;
    CGdBusinessRecord work;
    work.ExpandShares(b, m_context->shares, rows);
    if (m_context->replacing && old) {
        // The replaced rows go first, within the same transaction.
        CGdBusinessRecord gone = m_context->replaced;
        // The replaced rows were stored under the card's former unit and code, which this save may
        // have changed, so the delete has to use those of `old`.
        gone.HDO = old->UnitValue();
        gone.KNO = old->CodeValue();
        const bool removed = b.yw == gdOpening ? gone.DeleteOpeningBalance(db) : gone.DeleteRows(db);
        if (!removed)
            return false;
    }
    if ((b.yw == gdChange || b.yw == gdRetirement) &&
        !work.MakeDelta(db, !m_context->replacing, m_context->replacing ? m_context->replaced : b, &b, rows))
        return false;
    return b.InsertWithShares(db, rows);
}

bool CGd::AfterInsert(CKxDatabase* db, int variant)
{
    // Each step runs only when the one before it succeeded, and the first failure becomes the
    // result of the hook.
    return CKxTab::AfterInsert(db, variant) && WriteBusiness(db, nullptr) && WritePictures(db, nullptr) &&
           RecheckAccountLinks(db);
}

bool CGd::WritePictures(CKxDatabase* db, const CGd* old)
{
    if (!m_pictures)
        return true;
    // Images are removed under the old key and then under the present one before the new set is
    // written. A card that changes its code thus leaves none behind, and a repeated save does not
    // add to those already there. Without a picture set the stored images are not touched.
    if (old && !CImageStore::DeleteImages(db, 21, old->CodeValue(), old->UnitValue()))
        return false;
    return CImageStore::DeleteImages(db, 21, CodeValue(), UnitValue()) &&
           CImageStore::WriteItemImages(db, 21, *m_pictures, CodeValue(), UnitValue());
}

bool CGd::AfterModify(CKxDatabase* db, int variant, const CKxTab& other)
{
    if (!CKxTab::AfterModify(db, variant, other))
        return false;
    // The business rows carry both category codes as well, so a changed code has to be passed on
    // to them or the lists, which show the category from those rows, would keep the old one.
    for (const int id : {kLb, kGb}) {
        if (other.TextValue(id) != TextValue(id) &&
            !UpdateAssetColumnInBoth(db, UnitValue(), CodeValue(), id == kLb ? QStringLiteral("LB") : QStringLiteral("GB"),
                                     TextValue(id)))
            return false;
    }
    const CGd* old = dynamic_cast<const CGd*>(&other);
    return WriteBusiness(db, old) && WritePictures(db, old) && RecheckAccountLinks(db);
}

// A card may go when it has no business, or just its opening row, for which CheckYear has the last
// word. A single row of another kind is sent to the business function for deletion, and two or
// more rows are refused outright.
bool CGd::CanDelete(CKxDatabase* db, int variant, QString* message)
{
    if (!CKxTab::CanDelete(db, variant, message))
        return false;
    CGdBusinessArray rows;
    bool ok = false;
    CGdBusinessRecord().LoadAssetRows(db, 0, UnitValue(), CodeValue(), nullptr, &rows, &ok);
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    // "Could not read" is not "no business".
    if (!ok)
        return refuse(db->LastError());
    if (rows.size() > 1)
        return refuse(QStringLiteral("该固定资产已发生业务，不能删除！"));
    if (rows.size() == 1 && rows[0].yw != gdOpening)
        return refuse(QStringLiteral("请打开“固定资产业务”业务执行删除！"));
    if (rows.size() == 1)
        return rows[0].CheckYear(message);
    return true;
}

bool CGd::AfterDelete(CKxDatabase* db, int variant)
{
    if (!CKxTab::AfterDelete(db, variant))
        return false;
    const QString cond =
        CGdBusinessRecord::BuildCondition(db, 1, {{gdExactUnit, UnitValue()}, {gdExactAsset, CodeValue()}});
    bool read = false;
    // A false from TableExists can mean "no such table" or "could not ask", and `read` tells them
    // apart. Without an image table the images are skipped; an unanswered question stops the
    // delete before any business row is removed.
    const bool pictures = db->TableExists(CImageStore::GetTableName(21), &read);
    if (!read)
        return false;
    return db->Execute(QStringLiteral("Delete From GdBk0") + cond) && db->Execute(QStringLiteral("Delete From GdBk1") + cond) &&
           (!pictures || CImageStore::DeleteImages(db, 21, CodeValue(), UnitValue())) && RecheckAccountLinks(db);
}

// Turns months into years and months: 6 gives 半年, 12 gives 1年, 14 gives 1年2个月, 18 gives 1年半 and 0
// an empty text. Under the workload method, with depreciation on, the value is an amount of work
// and is shown with its own unit.
QString CGd::FormatPeriod(int value, int method, const QString& unitText)
{
    // Only a workload method asks whether depreciation is on: a time-based period is shown
    // without reading the parameters (reports call this for every row).
    if (method == gdWorkloadMethod && GetFixedAssetParamInt(0) != 0)
        return FormatIntNumber(value) + unitText;
    QString text;
    if (value > 11)
        text = QString::number(value / 12) + QStringLiteral("年");
    if (value == 6)
        text = QStringLiteral("半年");
    else if (value % 12 == 6)
        text += QStringLiteral("半");
    else if (value % 12 != 0)
        text += QString::number(value % 12) + QStringLiteral("个月");
    return text;
}

// ----- Import ------------------------------------------------------------------------------

bool CGd::SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                        void* extra)
{
    // The ids 80 to 2083 tested here belong to the business record, not to the card; other columns
    // go to the base class. Empty text passes the number test, so a blank cell is not reported as
    // a wrong number.
    const bool whole = id == 80 || id == 81;
    const bool amount = id == 1080 || id == 1081 || id == 1082 || id == 1084;
    const bool code = id >= 2080 && id <= 2083;
    if (!whole && !amount && !code)
        return CKxTab::SetColumnText(db, variant, row, caption, id, text, extra);
    if (!m_context)
        m_context = std::make_shared<GdCardSaveContext>();
    CGdBusinessRecord& b = m_context->business;
    if (whole || amount) {
        const bool number = whole ? IsDigitsOnly(text) : IsNumberText(text);
        if (!text.isEmpty() && !number) {
            KxMessageBox(caption + QStringLiteral("中“") + text + QStringLiteral("”不是数值型！"), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    switch (id) {
    case 80:
        b.UY0 = int(TextToLong(text));
        break;
    case 81:
        b.UY1 = int(TextToLong(text));
        break;
    case 1080:
        b.NU = TextToDouble(text);
        break;
    case 1081:
        b.MY0 = TextToDouble(text);
        break;
    case 1082:
        b.MY1 = TextToDouble(text);
        break;
    case 1084:
        b.CZ = TextToDouble(text);
        break;
    case 2080:
        b.BULD = text;
        break;
    case 2081:
        b.DEP = text;
        break;
    case 2082:
        b.FUN = text;
        break;
    default:
        b.US = text;
        break;
    }
    // One acquisition way and one department carry the whole asset.
    m_context->shares[0] = {b};
    m_context->shares[1] = {b};
    return true;
}

// Fills the card and a fresh opening business from one line of the file. Both import paths use it,
// one to check and one to insert, so they see the same values. On success m_context is left set
// for the checks and the save, and the caller has to reset it.
bool CGd::FillImportRow(CKxDatabase* db, int variant, int row, const QStringList& captions, const QList<int>& ids,
                        const QList<int>& mapping, const QStringList& fields, void* extra, int option)
{
    auto context = std::make_shared<GdCardSaveContext>();
    CGdBusinessRecord& b = context->business;
    b.yw = gdOpening;
    if (!b.InitNew(db))
        return false;
    context->shares[0] = {b};
    context->shares[1] = {b};
    m_context = context;
    // The base class is named on purpose: this class's own SetImportedValues calls FillImportRow,
    // so an unqualified call would never end.
    if (!CKxTab::SetImportedValues(db, variant, row, captions, ids, mapping, fields, extra, option))
        return false;
    // The life comes in years under the time methods, whichever other columns the file has
    // (the default life is in months already). An unknown category is left to the card's
    // check, which names it.
    const int life = int(ids.indexOf(80));
    CGdLb category;
    // The conversion needs a life column that is really mapped to a field of the file. A 5 there
    // becomes 60 months, whereas a life left at its default must not be multiplied again. Under
    // the workload method the number is an amount of work and stays as it is.
    if (life >= 0 && mapping.value(life, -1) >= 0 && category.LoadByKey(db, 0, TextValue(kLb), nullptr, MATCH_KEY, nullptr, 0) > 0 &&
        category.GetDepreciationMethod(category.Method()) != gdWorkloadMethod) {
        b.UY0 *= 12;
        context->shares[0] = {b};
        context->shares[1] = {b};
    }
    return true;
}

// The trial run of an import line: it fills and checks the card but stores nothing.
bool CGd::SetImportedValues(CKxDatabase* db, int variant, int row, const QStringList& captions, const QList<int>& ids,
                            const QList<int>& mapping, const QStringList& fields, void* extra, int option)
{
    QString message;
    const bool filled = FillImportRow(db, variant, row, captions, ids, mapping, fields, extra, option);
    const bool passed = filled && CheckWithBusiness(db, true, nullptr, &message);
    // The context ends with the line, so its business cannot be saved with whatever this card
    // holds next.
    m_context.reset();
    // Only a failed check is reported here, since `message` is filled by the check and would be
    // empty after a failed fill.
    if (filled && !passed)
        KxMessageBox(NameValue() + QStringLiteral("：") + message + QStringLiteral("！"), MB_OK | MB_ICONSTOP);
    return passed;
}

bool CGd::ImportRows(CKxDatabase* db, int variant, int row, bool, const QStringList& captions, const QList<int>& ids,
                     const QList<int>& mapping, const QStringList& fields, void* extra, int option)
{
    // The context has to stay set until DoInsert returns, because the save hooks take the opening
    // business from it.
    const bool inserted = FillImportRow(db, variant, row, captions, ids, mapping, fields, extra, option) &&
                          DoInsert(db, variant, nullptr) == 1;
    m_context.reset();
    return inserted;
}

// ----- Columns of the lists, the import and the description --------------------------------

namespace {

// Inserts `add` before the column `before` (at the end when it is not there).
void InsertBefore(QList<int>& ids, int before, const QList<int>& add)
{
    qsizetype at = ids.indexOf(before);
    if (at < 0)
        at = ids.size();
    for (const int id : add)
        ids.insert(at++, id);
}

} // namespace

// Gives the columns an import may use. The three lists run in parallel, so every removal and
// insertion is made in all of them at the same index; one missed would shift the captions against
// the ids.
int CGd::CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                      int option)
{
    CKxTab::CollectNames(db, variant, captions, ids, required, option);
    if (GetFixedAssetParamInt(1, db) == 0) {
        const qsizetype gb = ids.indexOf(kGb);
        if (gb >= 0) {
            captions.removeAt(gb);
            ids.removeAt(gb);
            required.removeAt(gb);
        }
    }
    for (int i = 0; i < ids.size(); ++i) {
        if (ids.at(i) == kLb || ids.at(i) == kGb || ids.at(i) == kStart)
            required[i] = 1;
    }
    QList<QPair<int, QString>> add = {{2080, QStringLiteral("取得方式")}, {2081, QStringLiteral("使用部门")},
                                      {2082, QStringLiteral("用途")},     {2083, QStringLiteral("使用状态")},
                                      {1080, QStringLiteral("数量")},     {kMeasure, QStringLiteral("单位")},
                                      {80, GetLifeCaption(false, 0) + QStringLiteral("(年限法时为年数)")}};
    if (CGdLb::HasWorkloadCategories(db))
        add.append({kWorkUnit, QStringLiteral("工作量单位")});
    add.append({1081, QStringLiteral("原值")});
    if (GetFixedAssetParamInt(0, db) != 0) {
        add.append({81, GetLifeCaption(false, 1) + QStringLiteral("(年限法时为月数)")});
        add.append({1082, QStringLiteral("累计折旧")});
        add.append({1084, QStringLiteral("残值率(％)")});
    }
    qsizetype at = ids.indexOf(kNote);
    if (at < 0)
        at = ids.size();
    // The index moves on after each insert, which keeps the new columns in the order of `add` and
    // directly before the note, or at the end when there is no note.
    for (const auto& [id, caption] : add) {
        ids.insert(at, id);
        captions.insert(at, caption);
        required.insert(at, 0);
        ++at;
    }
    return int(ids.size());
}

// Picks and orders the columns of one list kind and rewrites all four lists to match. Kind 0 takes
// every available column, kinds 1 to 4 the groups in `kinds`, and any other value leaves just
// code, name and note. Kind 1, for example, gives code, name, specification, place, owner, maker
// and note.
int CGd::BuildListColumns(CKxDatabase* db, int listKind, QStringList& captions, QList<int>& widths,
                          QList<int>& aligns, QList<int>& ids)
{
    const bool national = GetFixedAssetParamInt(1, db) != 0;
    const bool depreciation = GetFixedAssetParamInt(0, db) != 0;
    const bool workload = CGdLb::HasWorkloadAssets(db, KxContext().GetUnitCode());
    QHash<int, std::tuple<QString, int, int>> added = {
        {2080, {QStringLiteral("取得方式"), 120, 0}}, {2081, {QStringLiteral("使用部门"), 120, 0}},
        {2082, {QStringLiteral("用途"), 120, 0}},     {2083, {QStringLiteral("使用状态"), 120, 0}},
        {2084, {QStringLiteral("退役原因"), 120, 0}}, {1080, {QStringLiteral("数量"), 60, 1}},
        {80, {GetLifeCaptionWithUnit(workload, 0), 70, 1}}, {1081, {QStringLiteral("原值"), 120, 1}},
        {81, {GetLifeCaptionWithUnit(workload, 1), 120, 1}}, {1082, {QStringLiteral("累计折旧"), 120, 1}},
        {1084, {QStringLiteral("残值率"), 120, 1}}};
    // The new order is built in a copy because `ids` is still needed below to find the caller's
    // caption, width and alignment by position. An id missing there is one of the business columns
    // and takes them from `added`.
    QList<int> order = ids;
    InsertBefore(order, kStart, {2080, 2081, 2082, 2083, 2084});
    InsertBefore(order, kNote, depreciation ? QList<int>{1080, 80, 1081, 81, 1082, 1084} : QList<int>{1080, 80, 1081});
    static const QList<int> kinds[5] = {
        {},
        {kSpec, kPlace, kOwner, kMaker},
        {kLb, kGb, 2080, 2084},
        {2081, 2082, 2083},
        {kStart, 80, 81, 1080, 1081, 1082, 1084},
    };
    QStringList c;
    QList<int> w, a, kept;
    for (const int id : std::as_const(order)) {
        bool keep = id == kCode || id == kName || id == kNote;
        if (!keep && id == kGb && !national)
            keep = false;
        else if (!keep)
            keep = listKind == 0 || (listKind > 0 && listKind < 5 && kinds[listKind].contains(id));
        if (!keep)
            continue;
        const qsizetype at = ids.indexOf(id);
        if (at >= 0) {
            c.append(captions.value(at));
            w.append(widths.value(at));
            a.append(aligns.value(at));
        } else {
            const auto& [caption, width, align] = added.value(id);
            c.append(caption);
            w.append(width);
            a.append(align);
        }
        kept.append(id);
    }
    captions = c;
    widths = w;
    aligns = a;
    ids = kept;
    return int(ids.size());
}

// Gives the text of one column. Business columns are read from the states that match the card's
// code, and the rest come from the base class. With no matching state the record stays as
// constructed, so the category columns then show its LB and GB and not the card's own.
void CGd::GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1,
                       int reserved2) const
{
    CGdBusinessRecord r;
    if (m_states) {
        bool first = true;
        for (const CGdBusinessRecord& s : *m_states) {
            if (s.KNO != CodeValue())
                continue;
            // The first matching state supplies the whole record; later ones add their amounts
            // only. The text columns, such as department or use, therefore show the first state.
            if (first)
                r = s;
            else
                r.AddParts(s, 1, gdPartAmount);
            first = false;
        }
    }
    const auto amount = [&](double v) {
        QString t = FormatNumber(v, 0, 2, 2, true);
        if (!separators)
            t.remove(u',');
        return t;
    };
    switch (id) {
    case 80:
        text = FormatPeriod(r.UY0, m_lifeMethod, TextValue(kWorkUnit));
        return;
    case 81:
        text = FormatPeriod(r.UY1, m_lifeMethod, TextValue(kWorkUnit));
        return;
    case 1080:
        text = amount(r.NU);
        // An amount that formats to nothing gets no unit, so the cell stays blank instead of
        // showing a bare unit; the residual rate treats its percent sign the same way.
        if (!text.isEmpty())
            text += TextValue(kMeasure);
        return;
    case 1081:
        text = amount(r.MY0);
        return;
    case 1082:
        text = amount(r.MY1);
        return;
    case 1083:
        text = amount(r.USEP);
        return;
    case 1084:
        text = amount(r.CZ);
        if (!text.isEmpty())
            text += QStringLiteral("％");
        return;
    case kLb:
        text = r.LB;
        return;
    case kGb:
        text = r.GB;
        return;
    case kStart: {
        const QString date = TextValue(kStart);
        // Eight characters are split as year, month and day: 20240105 becomes 2024.01.05. Text of
        // another length is shown as stored.
        text = date.size() == 8 ? date.left(4) + u'.' + date.mid(4, 2) + u'.' + date.mid(6, 2) : date;
        return;
    }
    case 2080:
        text = r.BULD;
        return;
    case 2081:
        text = r.DEP;
        return;
    case 2082:
        text = r.FUN;
        return;
    case 2083:
        text = r.US;
        return;
    case 2084:
        text = r.REMV;
        return;
    default:
        CKxTab::GetValueText(text, db, variant, id, separators, reserved1, reserved2);
        return;
    }
}

// Describes one asset as lines of caption and value, with the captions and order of the full list.
// The card is loaded first, then given its state and life method, because GetValueText depends on
// both. An asset that is not found gives an empty text.
QString CGd::DescribeCard(CKxDatabase* db, const QString& unit, const QString& code)
{
    CGd card;
    card.UnitValue() = unit;
    card.CodeValue() = code;
    CKxTabArray found;
    if (card.SelectWhere(db, 0, &found, false, MATCH_KEY, &unit, 0) < 1)
        return QString();
    card.CopyValuesFrom(found[0]);
    // The asset's present figures: its rows summed, its first way and department.
    CGdBusinessRecord state;
    state.HDO = unit;
    state.KNO = code;
    state.LB = card.TextValue(kLb);
    state.GB = card.TextValue(kGb);
    CGdBusinessArray shares[2];
    if (CGdBusinessRecord().LoadAssetState(db, true, &state, shares)) {
        if (!shares[0].isEmpty())
            state.BULD = shares[0].first().BULD;
        if (!shares[1].isEmpty())
            state.CopyParts(shares[1].first(), gdPartUsage);
    }
    // GetValueText skips states whose KNO differs from the card's code, so the code is set once
    // more after the load.
    state.KNO = code;
    const CGdBusinessArray states = {state};
    card.SetAssetStates(&states);
    CGdLb category;
    if (category.LoadByKey(db, 0, card.TextValue(kLb), nullptr, MATCH_KEY, nullptr, 0) > 0)
        card.SetLifeMethod(category.Method());

    QStringList defs, captions;
    QList<int> ids, widths, aligns;
    card.GetListColumns(0, defs, ids, 0);
    for (const int id : std::as_const(ids)) {
        captions.append(card.GetColumnDefField(id, 1));
        widths.append(card.GetColumnDefField(id, 6).toInt());
        aligns.append(0);
    }
    // Kind 0 asks for all columns; the call adds the business columns and rewrites the lists, so
    // the loop below has to use the new `ids`.
    BuildListColumns(db, 0, captions, widths, aligns, ids);
    QString text;
    for (int i = 0; i < ids.size(); ++i) {
        QString value;
        card.GetValueText(value, db, 0, ids.at(i), true);
        // Empty columns get no line, and the line break is put before each later entry, so the
        // text neither begins nor ends with one.
        if (value.isEmpty())
            continue;
        if (!text.isEmpty())
            text += u'\n';
        text += captions.at(i) + QStringLiteral("：") + value;
    }
    return text;
}
