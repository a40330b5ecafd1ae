/*
 * Holds one stock document record, used as a line, a directory entry or a search key, together
 * with the rules that turn class, kind and sign into names, workflow steps, columns and SQL. A
 * record's own YW and F serve as kind and sign. Writes pass through CheckWidths and GetValues,
 * reads through LoadRecords or LoadLineColumns, and values are matched to columns by position, so
 * the column lists and the value lists must change together. Updates by key find their rows
 * through GetDocNumberScope, which reads the record's fields, so TT, YW, F, HDO, DH and the key
 * field must be filled first.
 */
#include "StockDocEngine.h"

#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <algorithm>

#include <QHash>

namespace {

// Amounts closer to zero than this count as zero, so the rounding residue of a double does not
// pass for a quantity or serve as a divisor.
constexpr double kTolerance = 1e-7;

QString U(const char* text) { return QString::fromUtf8(text); }

// Text columns of group 2 with their widths, in order; `nt` NT columns before HDO.
struct TextColumn
{
    QString name;
    // Counted in bytes of the GBK form, as CheckWidths measures it, and equal to the CHAR width in
    // GetStockDocCreateSql; a change to one needs the other.
    int width;
};

// The order is a contract: TextValues supplies the values and LoadRecords reads them back purely
// by position. 17 + 9 + 10 + 5 + 1 gives 42 columns for lines, and ten NT columns instead of five
// make it 47 for directories.
QList<TextColumn> MakeTextColumns(bool directory)
{
    QList<TextColumn> c = {{"YW", 1},   {"T", 8},    {"TT", 6},   {"LNO", 4},  {"FDO", 14}, {"FNO", 30},
                           {"FNO2", 30}, {"JNO", 4},  {"DH", 9},   {"KNO", 30}, {"PNO", 30}, {"QNO", 8},
                           {"MNO", 30}, {"CHZ", 30}, {"CHD", 30}, {"MRY", 60}, {"DW", 1}};
    for (int i = 0; i < 9; ++i)
        c.append({QStringLiteral("OPR%1").arg(i), 3});
    c.append({QStringLiteral("tt0"), 6});
    c.append({QStringLiteral("cer0"), 11});
    c.append({QStringLiteral("tt1"), 6});
    c.append({QStringLiteral("cer1"), 11});
    c.append({QStringLiteral("fTT"), 6});
    c.append({QStringLiteral("fLNO"), 4});
    c.append({QStringLiteral("fFNO"), 30});
    c.append({QStringLiteral("fFNO2"), 30});
    c.append({QStringLiteral("fDH"), 9});
    c.append({QStringLiteral("DOCASE"), 1});
    for (int i = 0; i < (directory ? 10 : 5); ++i)
        c.append({QStringLiteral("NT%1").arg(i), 50});
    c.append({QStringLiteral("HDO"), 14});
    return c;
}

// Made once: every line written or checked asks for them.
const QList<TextColumn>& TextColumns(bool directory)
{
    // Function statics are built on the first call and live until the program ends, so the
    // returned reference stays valid and no caller may change the list.
    static const QList<TextColumn> lines = MakeTextColumns(false), directories = MakeTextColumns(true);
    return directory ? directories : lines;
}

// The texts of group 2 of a record, in column order.
QStringList TextValues(const CStockDocEngine& r, bool directory)
{
    // An unset YW of -1 goes out as empty text, because 0 is a real kind; the loaders pass -1 as
    // the fallback when they parse the column again.
    QStringList v = {r.YW < 0 ? QString() : QString::number(r.YW),
                     r.T, r.TT, r.LNO, r.FDO, r.FNO, r.FNO2, r.JNO, r.DH, r.KNO, r.PNO, r.QNO, r.MNO, r.CHZ, r.CHD,
                     r.MRY, QString::number(r.DW)};
    for (int i = 0; i < 9; ++i)
        v.append(r.OPR[i]);
    v << r.TT0 << r.CER0 << r.TT1 << r.CER1 << r.fTT << r.fLNO << r.fFNO << r.fFNO2 << r.fDH
      << QString::number(r.DOCASE);
    for (int i = 0; i < (directory ? 10 : 5); ++i)
        v.append(r.NT[i]);
    v.append(r.HDO);
    return v;
}

// Prefix 0 gives the bare condition, 1 puts Where in front and any other value And. Both words
// bring their own leading space, so the result can be joined directly to a statement.
QString Prefixed(const QString& condition, int prefix)
{
    if (prefix == 0)
        return condition;
    return (prefix == 1 ? QStringLiteral(" Where ") : QStringLiteral(" And ")) + condition;
}

} // namespace

// ----- Record ------------------------------------------------------------------------------------

void CStockDocEngine::Reset()
{
    // -1 marks the kind as unset, since 0 is a valid one. F becomes 0, which is neither direction:
    // Accumulate then adds nothing until a sign is set.
    YW = -1;
    F = RD = RN = DW = 0;
    T.clear(); TT.clear(); LNO.clear(); FDO.clear(); FNO.clear(); FNO2.clear(); JNO.clear(); DH.clear();
    KNO.clear(); PNO.clear(); QNO.clear(); MNO.clear(); CHZ.clear(); CHD.clear(); MRY.clear();
    ResetAmounts();
    for (QString& o : OPR)
        o.clear();
    TT0.clear(); TT1.clear(); CER0.clear(); CER1.clear();
    ResetSourceLink();
    for (QString& n : NT)
        n.clear();
    HDO.clear();
}

// Clears the same ten fields that form group 1 of GetStockDocFieldList; a new decimal column has
// to be added here, in CopyAmounts and in Accumulate as well.
void CStockDocEngine::ResetAmounts()
{
    NU = MY = TAX = MYM = MYPERCENT = MYS = TAXS = WLK = KNU0 = KNU1 = 0;
}

// FDO is not cleared, although SetSourceDocument may fill it as part of the link: it is also a
// header column of its own.
void CStockDocEngine::ResetSourceLink()
{
    fTT.clear(); fLNO.clear(); fFNO.clear(); fFNO2.clear(); fDH.clear();
    DOCASE = 0;
}

// Copies what the lines of one document share. RN, DW, the item columns, MRY, the NT texts and the
// amounts stay as they are, so a line can take a new header without losing its own content.
void CStockDocEngine::CopyHeader(const CStockDocEngine& o)
{
    YW = o.YW; F = o.F; T = o.T; TT = o.TT; LNO = o.LNO; FDO = o.FDO; FNO = o.FNO; FNO2 = o.FNO2; JNO = o.JNO;
    DH = o.DH; RD = o.RD;
    for (int i = 0; i < 9; ++i)
        OPR[i] = o.OPR[i];
    TT0 = o.TT0; TT1 = o.TT1; CER0 = o.CER0; CER1 = o.CER1;
    fTT = o.fTT; fLNO = o.fLNO; fFNO = o.fFNO; fFNO2 = o.fFNO2; fDH = o.fDH; DOCASE = o.DOCASE;
    HDO = o.HDO;
}

void CStockDocEngine::CopyAmounts(const CStockDocEngine& o)
{
    NU = o.NU; MY = o.MY; TAX = o.TAX; MYM = o.MYM; MYPERCENT = o.MYPERCENT; MYS = o.MYS; TAXS = o.TAXS;
    WLK = o.WLK; KNU0 = o.KNU0; KNU1 = o.KNU1;
}

CStockDocEngine& CStockDocEngine::Accumulate(const CStockDocEngine& o, int factor)
{
    // The signs decide between adding and subtracting. With factor 1, F 1 and o.F -1 the product
    // is -1, so NU 10 and o.NU 3 give 7; equal signs give 13. If either F is 0, nothing is added.
    const double k = double(o.F * F * factor);
    NU += k * o.NU; MY += k * o.MY; TAX += k * o.TAX; MYM += k * o.MYM; MYS += k * o.MYS; TAXS += k * o.TAXS;
    WLK += k * o.WLK; KNU0 += k * o.KNU0; KNU1 += k * o.KNU1;
    // A percentage cannot be summed, so it is derived again from the new totals: MYM 200 and MYS
    // 150 give (1 - 0.75) * 100 = 25. A total MYM near zero would make a bad divisor and leaves 0.
    MYPERCENT = 0;
    if (qAbs(MYM) > kTolerance)
        MYPERCENT = (1 - MYS / MYM) * 100;
    return *this;
}

CStockDocEngine CStockDocEngine::Sum(const CStockDocEngine& other) const
{
    // The addition runs on a copy, so this record keeps its amounts.
    CStockDocEngine r(*this);
    r.Add(other);
    return r;
}

QString CStockDocEngine::GetOwnPayReceiveChar() const { return GetPayReceiveChar(F); }

// Points this record at s by storing the fields that identify s. For types other than 0 and 6 the
// source may belong to another unit, so its HDO is kept in FDO; for 0 and 6 FDO is left alone.
void CStockDocEngine::SetSourceDocument(const CStockDocEngine& s)
{
    fDH = s.DH; fTT = s.TT; fLNO = s.LNO; fFNO = s.FNO; fFNO2 = s.FNO2;
    if (s.YW != 0 && s.YW != 6)
        FDO = s.HDO;
}

// The way back from SetSourceDocument: it rebuilds from the link fields of r the key under which
// the source is stored. For types 0 and 6 the source has the same unit and direction. For the
// others both turn: a kind 3 line with F 1, HDO 01 and FDO 02 gives a key with F -1 and HDO 02.
void CStockDocEngine::MakeSourceKey(const CStockDocEngine& r)
{
    YW = r.YW;
    DH = r.fDH; TT = r.fTT; LNO = r.fLNO; FNO = r.fFNO; FNO2 = r.fFNO2;
    if (r.YW != 0 && r.YW != 6) {
        HDO = r.FDO;
        F = -r.F;
    } else {
        HDO = r.HDO;
        F = r.F;
    }
}

// Makes this record the opposite side of s. YW must be set beforehand, as it decides whether the
// units swap, and s must be a different record, because fields of s are read after their namesakes
// here are overwritten.
void CStockDocEngine::CopyLineFromSource(const CStockDocEngine& s)
{
    SetSourceDocument(s);
    // Warehouse and counterpart change places: a source with LNO 01 and FNO 02 gives LNO 02 and
    // FNO 01 here.
    LNO = s.FNO;
    FNO = s.LNO;
    // For transfers the units cross over too. This replaces the FDO that SetSourceDocument may
    // have set, so it has to come after that call.
    if (YW == 3 || YW == 4) {
        FDO = s.HDO;
        HDO = s.FDO;
    }
    OPR[4] = YW == 3 ? s.OPR[4] : s.OPR[0];
    RN = s.RN; KNO = s.KNO; PNO = s.PNO; QNO = s.QNO; MNO = s.MNO; CHZ = s.CHZ; CHD = s.CHD; MRY = s.MRY; DW = s.DW;
    CopyAmounts(s);
}

// Unlike CopyLineFromSource, this keeps the direction of the source: the counterpart and the unit
// are taken over as they are, and LNO and the amounts are not touched.
void CStockDocEngine::SetSourceWithCounterpart(const CStockDocEngine& s)
{
    SetSourceDocument(s);
    FNO = s.FNO;
    HDO = s.HDO;
}

// The same link with the warehouse taken over instead of the counterpart, so FNO keeps its value.
void CStockDocEngine::SetSourceWithWarehouse(const CStockDocEngine& s)
{
    SetSourceDocument(s);
    LNO = s.LNO;
    HDO = s.HDO;
}

// Leaves one line for each KNO, at the place where that code first appears. Lines of target that
// share a code are merged as well, not only those coming from source.
void MergeLinesByItem(CStockDocEngineArray& target, const CStockDocEngineArray& source, int factor)
{
    target.append(source);
    for (int i = 0; i < target.size(); ++i) {
        for (int k = i + 1; k < target.size();) {
            if (target[k].KNO == target[i].KNO) {
                target[i].Accumulate(target[k], factor);
                // The next line moves into position k after the removal, so k must not advance
                // here; stepping on would skip that line.
                target.removeAt(k);
            } else {
                ++k;
            }
        }
    }
}

int RemoveEmptyLines(CStockDocEngineArray& records)
{
    // Written as a negated comparison, so zero, negative and not-a-number quantities are all
    // dropped, not only zero. The result is the number of lines left.
    records.removeIf([](const CStockDocEngine& r) { return !(r.NU > kTolerance); });
    return records.size();
}

// Goes from the customer table kind back to the sign and agrees with CounterpartTableOf, where a
// positive sign selects kind 0 and the other sign kind 1.
int GetCustomerKindSign(int kind) { return kind == 0 ? 1 : -1; }
int SignOfFlag(int value) { return value != 0 ? 1 : -1; }
QString GetPayReceiveChar(int sign) { return sign > 0 ? U("付") : U("收"); }

// ----- Types ---------------------------------------------------------------------------------------

QString GetDocClassName(int docClass, int kind)
{
    // Kind 6 is answered before the class is looked at, so its class name is the same in all
    // classes, unknown ones included.
    if (kind == 6)
        return U("单据");
    switch (docClass) {
    case 0: return U("单据");
    case 1: return U("订单");
    case 2: return U("计划");
    default: return QString();
    }
}

QString CStockDocEngine::GetBusinessTypeName(int docClass, int kind, int sign)
{
    const bool in = sign > 0;
    switch (kind) {
    case 0: return in ? U("商品采购") : U("商品销售");
    case 1: return in ? U("产品入库") : U("原材料领用");
    case 2: return U("批发调拨零售");
    case 3: return in ? U("同价调拨入库") : U("同价调拨出库");
    case 4: return in ? U("变价调拨入库") : U("变价调拨出库");
    case 5: return in ? U("其它入库") : U("其它出库（领用）");
    // Here the class and not the sign picks the name: class 0 holds the adjustment, other classes
    // the stocktaking it goes with.
    case 6: return docClass != 0 ? U("存货盘存") : U("存货损溢");
    case 7: return in ? U("付款") : U("收款");
    default: return QString();
    }
}

QString GetBusinessGroupName(int docClass, int kind)
{
    switch (kind) {
    case 0: return U("商品购销");
    case 1: return U("产品入库原材料领用");
    case 2: return U("批发调拨零售");
    case 3: return U("同价调拨");
    case 4: return U("变价调拨");
    case 5: return U("其它出入库");
    case 6: return docClass != 0 ? U("存货盘存") : U("存货损溢");
    case 7: return U("货款收付");
    default: return QString();
    }
}

QString GetBusinessTypeShortName(int docClass, int kind, int sign)
{
    const bool in = sign > 0;
    // The range check comes first so that the default of the last switch can stand for kind 7
    // alone.
    if (kind < 0 || kind > 7)
        return QString();
    if (docClass == 1) {
        if (kind == 0)
            return in ? U("购订") : U("销订");
        return kind == 6 ? U("盘") : QString();
    }
    if (docClass == 2)
        return kind == 0 ? (in ? U("购计") : U("销计")) : QString();
    if (docClass != 0)
        return QString();
    switch (kind) {
    case 0: return in ? U("购") : U("销");
    case 1: return in ? U("产") : U("原");
    case 2: return U("零");
    case 3: return in ? U("同入") : U("同出");
    case 4: return in ? U("变入") : U("变出");
    case 5: return in ? U("它入") : U("它出");
    case 6: return U("损溢");
    default: return in ? U("付") : U("收");
    }
}

QString GetDirectionRightName(int sign) { return sign > 0 ? U("采购入库损溢或付款") : U("销售出库或收款"); }

// Names the document at the other end of the link, not the one passed in: class 0 of kind 0
// answers with the order, class 1 with the goods document, and an incoming transfer answers with
// the outgoing one. GetLinkedDocClass pairs the classes in the same way.
QString GetDocKindName(int docClass, int kind, int sign)
{
    switch (kind) {
    case 0: return docClass == 0 ? U("订单") : docClass == 1 ? U("货单") : QString();
    case 3:
    case 4: return sign > 0 ? U("调出单") : U("调入单");
    case 6: return docClass == 0 ? U("盘存单") : docClass == 1 ? U("损溢单") : QString();
    default: return QString();
    }
}

QString GetDirectorySuffix(bool directory) { return directory ? U("目录") : QString(); }

// The class name is asked for with kind 0, because a table holds several kinds and kind 6 would
// override the class.
QString GetDocTableTitle(int docClass, bool directory)
{
    return U("存货") + GetDocClassName(docClass, 0) + GetDirectorySuffix(directory) + U("表");
}

QString CStockDocEngine::GetDocTitle(bool directory, int docClass, int kind, int sign, bool noClass)
{
    // noClass drops the class name for class 0 only; orders and plans keep theirs so that their
    // titles stay distinct.
    return GetBusinessTypeName(docClass, kind, sign) + (noClass && docClass == 0 ? QString() : GetDocClassName(docClass, kind))
           + GetDirectorySuffix(directory);
}

// Returns the class of the documents linked to this type, or -1 if there are none. The relation is
// not symmetric: class 2 leads to 0, but 0 leads to 1. Transfers link within class 0, from one
// side to the other.
int GetLinkedDocClass(int docClass, int kind)
{
    if (kind == 0 || kind == 6) {
        if (docClass == 0)
            return 1;
        return docClass == 1 || docClass == 2 ? 0 : -1;
    }
    if ((kind == 3 || kind == 4) && docClass == 0)
        return 0;
    return -1;
}

// Decides which combinations exist. Kind 2 is outgoing only and kind 6 needs a positive sign;
// class 1 is limited to kinds 0 and 6, and class 2 to kind 0.
bool IsValidStockDocType(int docClass, int kind, int sign)
{
    if (kind < 0 || kind > 7)
        return false;
    if (kind == 2 && sign > 0)
        return false;
    if (kind == 6 && sign <= 0)
        return false;
    switch (docClass) {
    case 0: return true;
    case 1: return kind == 0 || kind == 6;
    case 2: return kind == 0;
    default: return false;
    }
}

// Packs the type into one number: sign 1, class 1, kind 6 gives 6 + 10 + 30 = 46. It can be taken
// apart again only while kind is 0 to 9 and class 0 to 2.
int CStockDocEngine::EncodeDocType(int sign, int docClass, int kind) { return kind + 10 * docClass + (sign > 0 ? 30 : 0); }

// Reverses EncodeDocType: 46 gives kind 46 % 10 = 6, class 4 % 3 = 1 and sign 1, since 46 / 30 is
// not 0. Any output pointer may be null.
void CStockDocEngine::DecodeDocType(int code, int* sign, int* docClass, int* kind)
{
    if (kind)
        *kind = code % 10;
    if (docClass)
        *docClass = (code / 10) % 3;
    if (sign)
        *sign = code / 30 != 0 ? 1 : -1;
}

int EncodeDocTypeWithOptions(int sign, int docClass, int kind, const int options[11])
{
    int s = sign > 0 ? 1 : 0;
    // The sign holds bit 0 of s and options[i] adds 2 << i, so each option must be 0 or 1 for the
    // bits to stay apart. Sign 1, class 0, kind 3 with only options[1] set gives s = 1 + 4 = 5 and
    // the code 153. With no option set the result equals EncodeDocType.
    for (int i = 0; i < 11; ++i)
        s += (2 << i) * options[i];
    return kind + 10 * docClass + 30 * s;
}

int GetStockDocTypeIcon(int docClass, int kind, int sign)
{
    const bool in = sign > 0;
    switch (kind) {
    case 0:
        // Only kind 0 has different icons for each class; the other kinds ignore docClass.
        if (docClass == 1)
            return in ? 313 : 517;
        if (docClass == 2)
            return in ? 547 : 558;
        return in ? 550 : 578;
    case 1: return in ? 600 : 599;
    case 2: return 555;
    case 3: return in ? 596 : 595;
    case 4: return in ? 602 : 603;
    case 5: return in ? 553 : 554;
    case 6: return 557;
    case 7: return in ? 548 : 549;
    default: return 0;
    }
}

// ----- Workflow steps --------------------------------------------------------------------------------

QString CStockDocEngine::GetFlowStepName(int docClass, int kind, int sign, int step, int context)
{
    // An outgoing kind 0 document of class 0 splits its voucher in two, cost under step 7 and
    // revenue under step 8, with step 9 naming both together. Other types have one voucher, named
    // by step 7, and get empty names for 8 and 9.
    const bool sale = docClass == 0 && kind == 0 && sign < 0;
    switch (step) {
    case -2: return U("单据查询");
    case -1: return U("成本查询");
    case 0: return context == 2 ? U("开新单") : U("开单");
    case 1: return U("业务");
    case 2: return kind == 6 ? U("仓管") : sign > 0 ? U("入库") : U("出库");
    case 3: return U("检验");
    case 4: return context == 2 ? U("成本计算") : U("成本");
    // Sign 0 gives a name without direction, which GetFlowStepRightName relies on because its
    // right covers both payments and receipts.
    case 5: return sign == 0 ? U("收付款") : sign > 0 ? U("付款") : U("收款");
    case 6: return U("复核");
    case 7:
        if (docClass == 1 || docClass == 2)
            return QString();
        return sale ? U("成本凭证") : U("会计凭证");
    case 8: return sale ? U("收入凭证") : QString();
    case 9: return sale ? U("会计凭证") : QString();
    default: return QString();
    }
}

bool CStockDocEngine::IsFlowStepApplicable(int context, int docClass, int kind, int sign, int step)
{
    // Class 2 has just steps 0 and 6, whatever the kind, the context or the inventory parameters
    // say.
    if (docClass == 2)
        return step == 0 || step == 6;
    switch (step) {
    case 0: return kind != 7;
    // Steps 1, 2, 3 and the voucher steps hang on an inventory parameter each. A parameter of 0
    // takes the step out of ListFlowSteps and out of the rights check alike, since both ask here.
    case 1: return context != 2 && (docClass == 1 || sign < 0) && GetInventoryParamInt(3) != 0 && kind != 7;
    case 2: return docClass == 0 && GetInventoryParamInt(5) != 0 && kind != 7;
    case 3: return docClass == 0 && sign > 0 && GetInventoryParamInt(4) != 0 && kind != 7;
    case 4: return docClass == 0 && sign < 0 && kind != 7;
    case 5: return docClass == 0 && (kind == 0 || kind == 7);
    case 6: return true;
    case 7: return context != 0 && docClass == 0 && GetInventoryParamInt(1) != 0;
    case 8: return context != 0 && docClass == 0 && kind == 0 && sign < 0 && GetInventoryParamInt(1) != 0;
    // Step 9 covers both vouchers at once and exists only in context 2, while 7 and 8 also exist
    // in other nonzero contexts.
    case 9: return context == 2 && docClass == 0 && kind == 0 && sign < 0 && GetInventoryParamInt(1) != 0;
    default: return false;
    }
}

int CStockDocEngine::ListFlowSteps(int context, int docClass, int kind, int sign, QList<int>* steps)
{
    QList<int> list;
    // Stops at 8: the combined step 9 and the negative query steps are not listed. The count is
    // returned even when steps is null.
    for (int step = 0; step <= 8; ++step)
        if (IsFlowStepApplicable(context, docClass, kind, sign, step))
            list.append(step);
    if (steps)
        *steps = list;
    return list.size();
}

QString GetDocTypeRightCode(int docClass, int kind)
{
    if (docClass == 1)
        return QStringLiteral("20");
    if (docClass == 2)
        return QStringLiteral("21");
    // Class 0 has a right for each kind, 10 to 17 for kinds 0 to 7. Classes 1 and 2 have one right
    // for all their kinds, just above that range.
    return QString::number(kind + 10);
}

QString GetDirectionRightCode(int sign) { return sign > 0 ? QStringLiteral("50") : QStringLiteral("51"); }

// Steps count up from 40 and the two queries lie just below: step 4 gives 44, step -1 gives 39.
// The numbers must stay clear of the 50 and 51 of GetDirectionRightCode.
QString GetFlowStepRightCode(int step)
{
    if (step == -1)
        return QStringLiteral("39");
    if (step == -2)
        return QStringLiteral("38");
    return QString::number(step + 40);
}

QString GetFlowStepRightName(int step)
{
    return CStockDocEngine::GetFlowStepName(0, 0, 0, step, 2) + U("流程操作");
}

// Passing needs three rights at once, for the type, the direction and the step. A result of false
// without a message is possible: a step that does not apply is refused silently.
bool CStockDocEngine::CheckFlowStepRights(int docClass, int kind, int sign, int step, bool show, QString* message)
{
    // A message pointer takes precedence over show, so a caller who collects the text never gets
    // the error box as well.
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        else if (show)
            KxError(text);
        return false;
    };
    // Steps 8 and 9 are governed by the right of step 7. They have to be folded before the test
    // below, which would otherwise judge them by their own narrower conditions.
    if (step == 8 || step == 9)
        step = 7;
    // Negative steps are queries that IsFlowStepApplicable does not know; without the step >= 0
    // test it would reject them.
    if (step >= 0 && !IsFlowStepApplicable(2, docClass, kind, sign, step))
        return false;
    if (step == 7) {
        if (GetInventoryParamInt(1) == 0)
            return refuse(U("没有设置会计连接！"));
        if (!HasModuleRight(1, QStringLiteral("12")))
            return refuse(U("你没有复式账的凭证制作权限！"));
    }
    const QString names[3] = {GetBusinessGroupName(docClass, kind) + GetDocClassName(docClass, kind),
                              GetDirectionRightName(sign), GetFlowStepRightName(step)};
    // Runs parallel to names: index i must mean the same right in both arrays, as the loop reports
    // names[i] when codes[i] is missing.
    const QString codes[3] = {GetDocTypeRightCode(docClass, kind), GetDirectionRightCode(sign), GetFlowStepRightCode(step)};
    QStringList missing;
    // Does not stop at the first missing right, so that the text can list them all together with
    // their number.
    for (int i = 0; i < 3; ++i)
        if (!HasModuleRight(7, codes[i]))
            missing.append(names[i]);
    if (missing.isEmpty())
        return true;
    QString text = FormatString(U("执行此功能，需要同时具有：%s、%s、%s三个权限。"), names[0], names[1], names[2]);
    if (missing.size() == 3)
        text += U("目前你都不具备！");
    else
        text += U("目前你不具备：") + missing.join(U("、")) + FormatString(U("%d个权限！"), int(missing.size()));
    if (show || message)
        return refuse(text);
    return false;
}

// Composes the memo from YW, F and the name n, which may be empty. The amounts must be filled in
// beforehand, because they decide between the wordings for payment, refund, return and adjustment.
QString CStockDocEngine::MakeDefaultMemo(int docClass, const QString& n) const
{
    const int sign = F;
    if (docClass == 2)
        return U("计划");
    if (docClass == 1) {
        // The preposition appears only with a name and a positive sign: with n equal to A the text
        // is 向A订货, without a name just 订货.
        if (YW == 0)
            return (!n.isEmpty() && sign > 0 ? U("向") : QString()) + n + U("订货");
        return YW == 6 ? U("盘存") : QString();
    }
    QString memo;
    switch (YW) {
    case 0:
        if (n.isEmpty())
            memo = sign > 0 ? U("购进") : U("销售");
        else
            memo = sign > 0 ? U("从") + n + U("购进") : U("售给") + n;
        break;
    case 1: memo = n + (sign > 0 ? U("产品入库") : U("领用原材料")); break;
    case 2: memo = n.isEmpty() ? U("调往零售点") : U("调往") + n; break;
    case 3:
    case 4: memo = sign > 0 ? U("从") + n + U("调入") : U("调往") + n; break;
    case 5: memo = sign > 0 ? (n.isEmpty() ? U("入库") : n) : n + U("领出"); break;
    case 6: memo = U("损溢调整"); break;
    case 7: {
        // A payment is judged by MY, a receipt by MYS. An amount clearly below zero turns the verb
        // into a refund: MY -50 with F 1 starts with 退回.
        const double amount = sign > 0 ? MY : MYS;
        memo = (amount < -kTolerance ? U("退回") : sign > 0 ? U("支付") : U("收取")) + n + U("货款");
        break;
    }
    default: return QString();
    }
    if (YW != 6 && YW != 7) {
        // A negative NU marks a return and one within the tolerance of zero an adjustment of value
        // alone; NU -2 appends (退), NU 0 appends (调), NU 5 nothing. Kinds 6 and 7 are left out
        // since their texts are already complete.
        if (NU < -kTolerance)
            memo += U("(退)");
        else if (NU < kTolerance)
            memo += U("(调)");
    }
    return memo;
}

bool CStockDocEngine::TestDocTypeRule(int rule, int docClass, int kind, int sign)
{
    switch (rule) {
    // Class 0 always satisfies rule 0. The other classes need a positive sign, and kind 6 of class
    // 1 fails despite having one.
    case 0: return docClass == 0 || (!(docClass == 1 && kind == 6) && sign > 0);
    case 1: return sign > 0 && kind != 3 && kind != 4;
    // Follows the cost step, so in effect it holds for outgoing class 0 documents other than kind
    // 7.
    case 2: return IsFlowStepApplicable(2, docClass, kind, sign, 4);
    case 3: return (sign > 0 && (kind == 3 || kind == 4)) || (docClass != 0 && sign < 0);
    case 4: return sign > 0 || kind == 1 || kind == 3 || kind == 5;
    default: return false;
    }
}

// ----- Header columns ---------------------------------------------------------------------------

QString GetWarehouseLabel(int docClass, int kind, int sign)
{
    if (kind < 0 || kind > 7 || docClass < 0 || docClass > 2)
        return QString();
    // Outside class 0 only kind 6 names a warehouse; orders and plans have none, so CheckWarehouse
    // wants their LNO empty.
    if (docClass != 0 && kind != 6)
        return QString();
    // The warehouse label names the document's own end of the transfer, and GetCounterpartLabel
    // swaps the two texts for the same sign. Both have to change together.
    if (kind == 3 || kind == 4)
        return sign > 0 ? U("调入仓库") : U("调出仓库");
    return U("仓库");
}

QString GetCounterpartLabel(int docClass, int kind, int sign, int* width)
{
    // The width is set before any return, so the caller gets 30, the size of the FNO column, even
    // when the label is empty.
    if (width)
        *width = 30;
    if (docClass < 0 || docClass > 2)
        return QString();
    switch (kind) {
    case 0: return docClass == 2 ? QString() : sign > 0 ? U("供货") : U("客户");
    case 1: return U("产品");
    case 2: return U("零点");
    case 3:
    case 4: return sign > 0 ? U("调出仓库") : U("调入仓库");
    case 5: return sign > 0 ? U("来由") : U("部门");
    default: return QString();
    }
}

QString GetSecondCounterpartLabel(int docClass, int kind, int sign, int* width)
{
    if (width)
        *width = 30;
    // Only outgoing documents have this column, and of those only kinds 0 and 5.
    if (docClass < 0 || docClass > 2 || sign > 0)
        return QString();
    if (kind == 0)
        return U("销售部门");
    if (kind == 5)
        return U("用途");
    return QString();
}

// Finds the field that may split the number series of a type. The pointer leads into this record
// and is valid only as long as the record is; null means the type has no such field, and *column
// is then empty.
QString* CStockDocEngine::GetDocKeyField(int docClass, int kind, int sign, QString* column, QString* label)
{
    auto answer = [&](QString* field, const char* name, const QString& text) {
        if (column)
            *column = field ? QString::fromLatin1(name) : QString();
        if (label)
            *label = text;
        return field;
    };
    if (kind == 7)
        return answer(&JNO, "JNO", GetPayReceiveChar(sign) + U("款账户"));
    // Incoming documents and both sides of a transfer are keyed by their warehouse, but only in
    // class 0, because other classes return null here.
    if (sign > 0 || kind == 3 || kind == 4) {
        if (docClass == 0)
            return answer(&LNO, "LNO", GetWarehouseLabel(docClass, kind, sign));
        return answer(nullptr, "", QString());
    }
    // Outgoing documents are keyed by the party that receives the goods; kind 0 uses FNO2, the
    // sales department, instead of the customer.
    if (kind != 0)
        return answer(&FNO, "FNO", GetCounterpartLabel(docClass, kind, sign));
    return answer(&FNO2, "FNO2", GetSecondCounterpartLabel(docClass, kind, sign));
}

// ----- Number series -------------------------------------------------------------------------------

QString CStockDocEngine::GetDocNumberScope(int docClass, bool withNumber, int prefix, CKxDatabase* db)
{
    // Parameter 6 or 7 supplies the flags by direction, so incoming and outgoing numbers can be
    // organized differently.
    return BuildDocNumberScope(GetInventoryParamInt(F > 0 ? 6 : 7), docClass, withNumber, prefix, db);
}

// Builds the condition for the number series this record belongs to. Bit 1 of flags makes the
// series monthly instead of yearly, bit 2 separates it by the key field. With withNumber it
// narrows to the single document DH, the form the updates by key use.
QString CStockDocEngine::BuildDocNumberScope(int flags, int docClass, bool withNumber, int prefix, CKxDatabase* db)
{
    // TT is always the six digits of a month: its own comparison, which the indexes serve, picks
    // the same rows as Left(TT,6) or Left(TT,4) would.
    QString text;
    bool yearIsNumber = false;
    // A year range works on text only if both bounds have four digits: TT 202403 gives TT>='2024'
    // And TT<'2025'. Years below 1000, 9999 and anything that is not a number take the Left(TT,4)
    // form below.
    const int year = TT.left(4).toInt(&yearIsNumber);
    if (flags & 1)
        text = QStringLiteral("TT=") + KxSqlLiteral(TT.left(6), db);
    else if (yearIsNumber && TT.size() >= 4 && year >= 1000 && year < 9999)
        text = QStringLiteral("TT>=") + KxSqlLiteral(TT.left(4), db) + QStringLiteral(" And TT<")
               + KxSqlLiteral(QString::number(year + 1), db);
    else
        text = QStringLiteral("Left(TT,4)=") + KxSqlLiteral(TT.left(4), db);
    text += QStringLiteral(" And YW=") + KxSqlLiteral(YW < 0 ? QString() : QString::number(YW), db);
    if (flags & 2) {
        QString column;
        // Without a key field the series is simply not divided, although the flag is set.
        if (const QString* field = GetDocKeyField(docClass, YW, F, &column, nullptr))
            text += QStringLiteral(" And ") + column + u'=' + KxSqlLiteral(*field, db);
    }
    // The direction is part of the series, so both directions can use the same DH. An F of 0 falls
    // on the negative side.
    text += F > 0 ? QStringLiteral(" And F>0") : QStringLiteral(" And F<0");
    text += AppendUnitCondition(2, &HDO);
    if (withNumber)
        text += QStringLiteral(" And DH=") + KxSqlLiteral(DH, db);
    return Prefixed(text, prefix);
}

// Finds the documents whose link fields name this record, the reverse of MakeSourceKey. All five
// link columns are compared, since DH alone repeats across months and series.
QString CStockDocEngine::BuildReferencingCondition(CKxDatabase* db) const
{
    QString text = QStringLiteral("fDH=") + KxSqlLiteral(DH, db) + QStringLiteral(" And fTT=") + KxSqlLiteral(TT, db)
                   + QStringLiteral(" And fLNO=") + KxSqlLiteral(LNO, db) + QStringLiteral(" And fFNO=")
                   + KxSqlLiteral(FNO, db) + QStringLiteral(" And fFNO2=") + KxSqlLiteral(FNO2, db);
    // The other side of a transfer has the opposite sign and names this unit in FDO; with F 1 the
    // text reads 1*F<0 and picks negative rows. Other types link documents of the same sign,
    // looked for in the unit tree of HDO.
    if (YW == 3 || YW == 4)
        return text + QStringLiteral(" And ") + QString::number(F) + QStringLiteral("*F<0 And FDO=") + KxSqlLiteral(HDO, db);
    return text + QStringLiteral(" And ") + QString::number(F) + QStringLiteral("*F>0") + AppendUnitTreeCondition(2, &HDO);
}

// ----- Tables ----------------------------------------------------------------------------------------

QString GetStockDocTableName(int docClass, bool directory)
{
    // Directories start with D and lines with P: class 0 gives DCH0 and PCH0.
    return QString(directory ? u'D' : u'P') + QStringLiteral("CH") + QString::number(docClass);
}

// Group 0 holds the integers, 1 the decimals and any other group the texts. GetValues and
// LoadRecords follow the same grouping and order, so a column moved here must move there as well.
QString GetStockDocFieldList(bool directory, int group)
{
    if (group == 0)
        return QStringLiteral("F,RD,RN");
    if (group == 1)
        return QStringLiteral("NU,MY,TAX,MYM,MYPERCENT,MYS,TAXS,WLK,KNU0,KNU1");
    QStringList names;
    for (const TextColumn& c : TextColumns(directory))
        names.append(c.name);
    return names.join(u',');
}

QString GetStockDocCreateSql(int docClass, bool directory, bool server)
{
    QString sql = QStringLiteral("CREATE TABLE ") + GetStockDocTableName(docClass, directory)
                  + QStringLiteral("(YW CHAR(1),F Long,T CHAR(8),TT CHAR(6),LNO CHAR(4),FDO CHAR(14),FNO CHAR(30),"
                                   "FNO2 CHAR(30),JNO CHAR(4),DH CHAR(9),RD Long,RN Long,KNO CHAR(30),PNO CHAR(30),"
                                   "QNO CHAR(8),MNO CHAR(30),CHZ CHAR(30),CHD CHAR(30),MRY CHAR(60),DW CHAR(1),"
                                   "NU Double,MY Double,TAX Double,MYM Double,MYPERCENT Double,MYS Double,"
                                   "TAXS Double,WLK Double,KNU0 Double,KNU1 Double,");
    for (int i = 0; i < 9; ++i)
        sql += QStringLiteral("OPR%1 CHAR(3),").arg(i);
    sql += QStringLiteral("TT0 CHAR(6),CER0 CHAR(11),TT1 CHAR(6),CER1 CHAR(11),fTT CHAR(6),fLNO CHAR(4),"
                          "fFNO CHAR(30),fFNO2 CHAR(30),fDH CHAR(9),DOCASE CHAR(1),");
    for (int i = 0; i < (directory ? 10 : 5); ++i)
        sql += QStringLiteral("NT%1 CHAR(50),").arg(i);
    sql += QStringLiteral("HDO CHAR(14))");
    if (server) {
        // The statement is written with the types of the file databases and turned into the server
        // form by text replacement, so no column name may contain Long or Double.
        sql.replace(QStringLiteral("Long"), QStringLiteral("INT"));
        sql.replace(QStringLiteral("KNU0 Double"), QStringLiteral("KNU0 Numeric(16,6)"));
        sql.replace(QStringLiteral("KNU1 Double"), QStringLiteral("KNU1 Numeric(16,6)"));
        sql.replace(QStringLiteral(",NU Double"), QStringLiteral(",NU Numeric(16,6)"));
        sql.replace(QStringLiteral("MYPERCENT Double"), QStringLiteral("MYPERCENT Numeric(7,4)"));
        // Has to come last: it changes every Double still left to two decimals, including those of
        // the columns that the lines above give six or four. The scales agree with the rounding in
        // GetValues.
        sql.replace(QStringLiteral("Double"), QStringLiteral("Numeric(16,2)"));
    }
    return sql;
}

namespace {

// Index names are the table name plus a digit, so PCH0 gets PCH03. CreateStockDocTable looks for
// these names, and the digit must match in both places.
QString ItemIndexSql(const QString& table)
{
    return QStringLiteral("Create Index ") + table + QStringLiteral("3 On ") + table + QStringLiteral("(KNO,MNO,TT)");
}

// A new document's day sequence is the largest of its day: found through this index, not by
// reading the table.
QString DayIndexSql(const QString& table)
{
    return QStringLiteral("Create Index ") + table + QStringLiteral("4 On ") + table + QStringLiteral("(T,RD)");
}

// A number series is counted in the directory (count, numbers before and after, their dates):
// from this index alone, without reading the rows.
QString NumberIndexSql(const QString& table)
{
    return QStringLiteral("Create Index ") + table + QStringLiteral("5 On ") + table + QStringLiteral("(HDO,Yw,TT,DH,F,T)");
}

} // namespace

// The chain stops at the first statement that fails and returns false. The item index is made only
// for the lines of class 0, the number index only for directories.
bool CreateStockDocIndexes(CKxDatabase* db, int docClass, bool directory)
{
    const QString table = GetStockDocTableName(docClass, directory);
    return db->Execute(QStringLiteral("Create Index ") + table + QStringLiteral(" On ") + table
                       + QStringLiteral("(HDO,Yw,TT,DH)"))
           && db->Execute(QStringLiteral("Create Index ") + table + QStringLiteral("1 On ") + table
                          + QStringLiteral("(HDO,LNO,KNO)"))
           // A document is found by its number.
           && db->Execute(QStringLiteral("Create Index ") + table + QStringLiteral("2 On ") + table
                          + QStringLiteral("(DH,Yw,HDO)"))
           && (docClass != 0 || directory || db->Execute(ItemIndexSql(table))) && db->Execute(DayIndexSql(table))
           && (!directory || db->Execute(NumberIndexSql(table)));
}

bool CreateStockDocTable(CKxDatabase* db, int docClass, bool directory)
{
    const QString table = GetStockDocTableName(docClass, directory);
    bool ok = true;
    // ok tells a failed lookup apart from a missing table. Without it an error would lead on to
    // the Create Table below.
    if (db->TableExists(table, &ok)) {
        // Indexes added after the first books were made: a book made before one gets it at its
        // next opening. The movements are read by item (ledgers, balances, the identity check on
        // saving): an index led by the item code; every table finds the day's last sequence, a
        // directory counts a number series from an index.
        QStringList missing;
        const auto lookFor = [&](const QString& index, const QString& sql) {
            // Looked up first: the statement would lock the table against writers at every opening.
            bool listed = false;
            // listed becomes true only if the index list could be read. When it could not, lookFor
            // returns false and the whole call fails instead of creating an index that may exist.
            const bool indexed = db->IndexExists(table, index, &listed);
            if (!indexed && listed)
                missing.append(sql);
            return listed;
        };
        if ((docClass == 0 && !directory && !lookFor(table + u'3', ItemIndexSql(table)))
            || !lookFor(table + u'4', DayIndexSql(table)) || (directory && !lookFor(table + u'5', NumberIndexSql(table))))
            return false;
        if (missing.isEmpty())
            return true;
        // Reached only when something is missing, so an ordinary opening starts no transaction. A
        // failing statement leaves before Commit.
        CKxTransaction tx(db);
        if (!tx.IsActive())
            return false;
        for (const QString& sql : std::as_const(missing))
            if (!db->Execute(sql))
                return false;
        return tx.Commit();
    }
    if (!ok)
        return false;
    CKxTransaction tx(db);
    // The table and its indexes share one transaction and are committed only after all statements
    // succeed; a table left without them would be found as existing at the next opening.
    return tx.IsActive()
           && db->Execute(GetStockDocCreateSql(docClass, directory, false), GetStockDocCreateSql(docClass, directory, true))
           && CreateStockDocIndexes(db, docClass, directory) && tx.Commit();
}

// ----- Statements --------------------------------------------------------------------------------------

QVariantList CStockDocEngine::GetValues(bool directory) const
{
    // Values come in the order of groups 0, 1 and 2, which makes 55 for a line and 60 for a
    // directory row. The amounts are rounded to the scale of the server columns, so both kinds of
    // database store the same figures.
    QVariantList v = {F, RD, RN,
                      RoundDouble(NU, 6), RoundDouble(MY, 2), RoundDouble(TAX, 2), RoundDouble(MYM, 2),
                      RoundDouble(MYPERCENT, 4), RoundDouble(MYS, 2), RoundDouble(TAXS, 2), RoundDouble(WLK, 2),
                      RoundDouble(KNU0, 6), RoundDouble(KNU1, 6)};
    for (const QString& t : TextValues(*this, directory))
        v.append(t);
    return v;
}

// Returns the refusal text for the first column that does not fit, or an empty string when all do.
// It is run before each insert and full update, but not before the partial updates further down.
QString CStockDocEngine::CheckWidths(bool directory) const
{
    const QList<TextColumn>& columns = TextColumns(directory);
    const QStringList values = TextValues(*this, directory);
    for (int i = 0; i < columns.size(); ++i) {
        if (!KxIsKeepableText(values[i]))
            return KxUnkeepableTextMessage(columns[i].name);
        // The limit counts bytes, not characters: a Chinese character takes two in GBK, so the 30
        // of FNO hold 15 of them.
        if (GbkLength(values[i]) > columns[i].width)
            return FormatString(U("“%s”超长（最多%d个字节）：%s"), columns[i].name, columns[i].width, values[i]);
    }
    return QString();
}

bool CStockDocEngine::InsertRecord(CKxDatabase* db, int docClass, bool directory, int options) const
{
    return InsertRecords(db, docClass, directory, {*this}, options);
}

bool CStockDocEngine::InsertRecords(CKxDatabase* db, int docClass, bool directory,
                                    const QList<CStockDocEngine>& records, int options)
{
    // All records are checked before the first statement runs, so a bad last record does not leave
    // the earlier ones inserted.
    for (const CStockDocEngine& r : records) {
        const QString refusal = r.CheckWidths(directory);
        if (!refusal.isEmpty()) {
            KxError(refusal);
            return false;
        }
    }
    const QString head = QStringLiteral("Insert Into ") + GetStockDocTableName(docClass, directory) + u'('
                         + GetStockDocFieldList(directory, 0) + u',' + GetStockDocFieldList(directory, 1) + u','
                         + GetStockDocFieldList(directory, 2) + QStringLiteral(") Values");
    // Nothing to insert counts as success, and the exit has to stand before first(), which needs a
    // record.
    if (records.isEmpty())
        return true;
    const qsizetype width = records.first().GetValues(directory).size();
    // As many rows a statement as stay below the smallest bound-value limit of the file and
    // ODBC kinds (999); a PostgreSQL statement takes up to 65,535, and each statement is one
    // trip to the server. Every full statement has the same text and stays prepared.
    const qsizetype perStatement = db->GetType() == 2 ? 1000 : std::max<qsizetype>(1, 999 / width);
    const QString mark = u'(' + QStringList(width, QStringLiteral("?")).join(u',') + u')';
    const auto statement = [&](qsizetype rows) { return head + QStringList(rows, mark).join(u','); };
    // The text for a full batch, or for the only batch when fewer records exist: 40 lines go as
    // 18, 18 and 4, where the last needs its own text, while 10 lines go as one batch of 10.
    const QString full = statement(std::min(perStatement, records.size()));
    QVariantList values;
    for (qsizetype from = 0; from < records.size(); from += perStatement) {
        const qsizetype rows = std::min(perStatement, records.size() - from);
        values.clear();
        values.reserve(rows * width);
        for (qsizetype i = from; i < from + rows; ++i)
            values += records[i].GetValues(directory);
        // A failure ends the loop, but batches already executed are not undone here; a caller who
        // needs all or nothing must hold a transaction around the call.
        if (!db->Execute(rows == perStatement || from == 0 ? full : statement(rows), QString(), values, options, true))
            return false;
    }
    return true;
}

// Replaces all columns of the rows that condition selects. The condition brings its own Where and
// may hold placeholders, whose values come in params.
bool CStockDocEngine::UpdateRecord(CKxDatabase* db, int docClass, bool directory, const QString& condition,
                                   const QVariantList& params, int options) const
{
    const QString refusal = CheckWidths(directory);
    if (!refusal.isEmpty()) {
        KxError(refusal);
        return false;
    }
    const QStringList columns = (GetStockDocFieldList(directory, 0) + u',' + GetStockDocFieldList(directory, 1) + u','
                                 + GetStockDocFieldList(directory, 2))
                                    .split(u',');
    QStringList pairs;
    for (const QString& c : columns)
        pairs.append(c + QStringLiteral("=?"));
    QVariantList values = GetValues(directory);
    // Placeholders are filled from left to right, so the values of the condition must follow those
    // of the Set list.
    values.append(params);
    return db->Execute(QStringLiteral("Update ") + GetStockDocTableName(docClass, directory) + QStringLiteral(" Set ")
                           + pairs.join(u',') + u' ' + condition,
                       QString(), values, options, true);
}

bool CStockDocEngine::UpdateRecordByKey(CKxDatabase* db, int docClass, bool directory, CStockDocEngine key,
                                        int options) const
{
    // The rows are found by key and filled from this record, so a document can change its number
    // or month: key holds the old identity, this record the new one. key is taken by value because
    // building the scope needs a non-const record.
    return UpdateRecord(db, docClass, directory, key.GetDocNumberScope(docClass, true, 1, db), QVariantList(), options);
}

// Writes only the voucher columns: step 7 the first set, 8 the second, 9 both. Any other step
// returns false without a statement. The table is that of class 0, the one class with voucher
// steps.
bool CStockDocEngine::UpdateVoucherSteps(CKxDatabase* db, int step, bool directory, int options)
{
    if (step < 7 || step > 9)
        return false;
    QString set;
    QVariantList values;
    // Names and values are added in pairs within the same branch, which keeps the placeholders and
    // the list in step for all three cases.
    if (step == 7 || step == 9) {
        set += QStringLiteral("TT0=?,CER0=?,OPR7=?");
        values << TT0 << CER0 << OPR[7];
    }
    if (step == 9)
        set += u',';
    if (step == 8 || step == 9) {
        set += QStringLiteral("TT1=?,CER1=?,OPR8=?");
        values << TT1 << CER1 << OPR[8];
    }
    return db->Execute(QStringLiteral("Update ") + GetStockDocTableName(0, directory) + QStringLiteral(" Set ") + set
                           + u' ' + GetDocNumberScope(0, true, 1, db),
                       QString(), values, options, true);
}

bool CStockDocEngine::SetDocState(CKxDatabase* db, int docClass, bool directory, int state)
{
    // The scope with prefix 1 starts with a space and Where, so no separator is needed. DOCASE is
    // a one-character text column, hence the state goes in as text and must be a single digit.
    return db->Execute(QStringLiteral("Update ") + GetStockDocTableName(docClass, directory)
                           + QStringLiteral(" Set DOCASE=?") + GetDocNumberScope(docClass, true, 1, db),
                       QString(), {QString::number(state)}, CKxDatabase::dbFailOnError, true);
}

// Writes the link fields and nothing else. FDO goes along because for types other than 0 and 6 it
// carries the unit of the source.
bool CStockDocEngine::UpdateSourceLink(CKxDatabase* db, int docClass, bool directory, const QString& condition,
                                       int options) const
{
    return db->Execute(QStringLiteral("Update ") + GetStockDocTableName(docClass, directory)
                           + QStringLiteral(" Set FDO=?,fLNO=?,fFNO=?,fFNO2=?,fTT=?,fDH=? ") + condition,
                       QString(), {FDO, fLNO, fFNO, fFNO2, fTT, fDH}, options, true);
}

bool CStockDocEngine::UpdateSourceLinkByKey(CKxDatabase* db, int docClass, bool directory, int options)
{
    // The rows are found by this record's own key, so it must hold the identity of the referring
    // document as well as the new link.
    return UpdateSourceLink(db, docClass, directory, GetDocNumberScope(docClass, true, 1, db), options);
}

// ----- Lines by chosen columns ---------------------------------------------------------------------

namespace {

using LineFieldSetter = void (*)(CStockDocEngine&, const QString&);

// The text columns of a line a partial read may ask for, with where each one goes.
const QHash<QString, LineFieldSetter>& LineTextSetters()
{
    // Lambdas without captures convert to plain function pointers, which keeps the map a constant
    // table. A column that is to be read by LoadLineColumns has to be entered here first.
    static const QHash<QString, LineFieldSetter> setters = {
        {QStringLiteral("YW"), [](CStockDocEngine& r, const QString& v) { r.YW = TextToInt(v, -1); }},
        {QStringLiteral("T"), [](CStockDocEngine& r, const QString& v) { r.T = v; }},
        {QStringLiteral("TT"), [](CStockDocEngine& r, const QString& v) { r.TT = v; }},
        {QStringLiteral("LNO"), [](CStockDocEngine& r, const QString& v) { r.LNO = v; }},
        {QStringLiteral("FDO"), [](CStockDocEngine& r, const QString& v) { r.FDO = v; }},
        {QStringLiteral("FNO"), [](CStockDocEngine& r, const QString& v) { r.FNO = v; }},
        {QStringLiteral("FNO2"), [](CStockDocEngine& r, const QString& v) { r.FNO2 = v; }},
        {QStringLiteral("JNO"), [](CStockDocEngine& r, const QString& v) { r.JNO = v; }},
        {QStringLiteral("DH"), [](CStockDocEngine& r, const QString& v) { r.DH = v; }},
        {QStringLiteral("KNO"), [](CStockDocEngine& r, const QString& v) { r.KNO = v; }},
        {QStringLiteral("PNO"), [](CStockDocEngine& r, const QString& v) { r.PNO = v; }},
        {QStringLiteral("QNO"), [](CStockDocEngine& r, const QString& v) { r.QNO = v; }},
        {QStringLiteral("MNO"), [](CStockDocEngine& r, const QString& v) { r.MNO = v; }},
        {QStringLiteral("CHZ"), [](CStockDocEngine& r, const QString& v) { r.CHZ = v; }},
        {QStringLiteral("CHD"), [](CStockDocEngine& r, const QString& v) { r.CHD = v; }},
        {QStringLiteral("MRY"), [](CStockDocEngine& r, const QString& v) { r.MRY = v; }},
        {QStringLiteral("OPR0"), [](CStockDocEngine& r, const QString& v) { r.OPR[0] = v; }},
        {QStringLiteral("OPR5"), [](CStockDocEngine& r, const QString& v) { r.OPR[5] = v; }},
        {QStringLiteral("OPR6"), [](CStockDocEngine& r, const QString& v) { r.OPR[6] = v; }},
        {QStringLiteral("HDO"), [](CStockDocEngine& r, const QString& v) { r.HDO = v; }},
    };
    return setters;
}

} // namespace

// Reads only the requested columns of the line table, besides F, RD and RN, which come with each
// row. Returns the number of rows, 0 if there are none, and -1 for an unknown column name or a
// failed query; records is empty after a failure.
int CStockDocEngine::LoadLineColumns(CKxDatabase* db, int docClass, const QStringList& decimals,
                                     const QStringList& texts, const QString& condition, const QString& order,
                                     CStockDocEngineArray* records, const QVariantList& params)
{
    records->clear();
    static const QHash<QString, double CStockDocEngine::*> numbers = {
        {QStringLiteral("NU"), &CStockDocEngine::NU},       {QStringLiteral("MY"), &CStockDocEngine::MY},
        {QStringLiteral("TAX"), &CStockDocEngine::TAX},     {QStringLiteral("MYM"), &CStockDocEngine::MYM},
        {QStringLiteral("MYPERCENT"), &CStockDocEngine::MYPERCENT}, {QStringLiteral("MYS"), &CStockDocEngine::MYS},
        {QStringLiteral("TAXS"), &CStockDocEngine::TAXS},   {QStringLiteral("WLK"), &CStockDocEngine::WLK},
        {QStringLiteral("KNU0"), &CStockDocEngine::KNU0},   {QStringLiteral("KNU1"), &CStockDocEngine::KNU1}};
    QList<double CStockDocEngine::*> targets;
    QString list = GetStockDocFieldList(false, 0);
    for (const QString& name : decimals) {
        const auto found = numbers.constFind(name);
        if (found == numbers.constEnd())
            return -1;
        // Targets and select list grow together, so that position i of the decimals belongs to
        // targets[i]; the texts below work the same way.
        targets.append(*found);
        list += u',' + name;
    }
    const QHash<QString, LineFieldSetter>& known = LineTextSetters();
    QList<LineFieldSetter> setters;
    for (const QString& name : texts) {
        // value() gives a null pointer for a name the map lacks, which ends the call before any
        // statement is sent.
        const LineFieldSetter set = known.value(name);
        if (!set)
            return -1;
        setters.append(set);
        // CHAR columns come back padded with spaces; untrimmed codes would not compare equal to
        // the ones held in memory.
        list += QStringLiteral(",rtrim(") + name + u')';
    }
    CKxRecordset rs(3, int(decimals.size()), int(texts.size()), db);
    if (!rs.Open(QStringLiteral("Select ") + list + QStringLiteral(" From ") + GetStockDocTableName(docClass, false)
                     + u' ' + condition + u' ' + order,
                 QString(), params))
        return -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        records->append(CStockDocEngine());
        CStockDocEngine& r = records->last();
        // Positions are counted separately for integers, decimals and texts, so each group starts
        // again at 0.
        r.F = rs.GetInt(0);
        r.RD = rs.GetInt(1);
        r.RN = rs.GetInt(2);
        for (int i = 0; i < targets.size(); ++i)
            r.*targets[i] = rs.GetDouble(i);
        for (int i = 0; i < setters.size(); ++i)
            setters[i](r, rs.GetString(i));
    }
    return int(records->size());
}

// Moves the links of dependent documents when this one changes its identity: this record holds the
// old key they refer to, record the new one. It must be called with the old values still in place
// here, and returns false for types without a linked class.
bool CStockDocEngine::RelinkReferencingDocs(CKxDatabase* db, int docClass, bool directory, const CStockDocEngine& record,
                                            int options) const
{
    const int linked = GetLinkedDocClass(docClass, YW);
    if (linked < 0)
        return false;
    CStockDocEngine link;
    link.SetSourceDocument(record);
    return link.UpdateSourceLink(db, linked, directory, QStringLiteral("Where ") + BuildReferencingCondition(db), options);
}

// Loads all columns. This record becomes the first row found and stays as it was when there is
// none. With an array the result is the number of rows; without one it is 0, 1, or 2 for more than
// one.
int CStockDocEngine::LoadRecords(CKxDatabase* db, int docClass, bool directory, const QString& condition,
                                 const QString& order, CStockDocEngineArray* records, const QVariantList& params,
                                 bool* ok)
{
    if (records)
        records->clear();
    // Replacing each comma closes one rtrim and opens the next, so A,B becomes rtrim(A),rtrim(B).
    const QString texts = QStringLiteral("rtrim(")
                          + GetStockDocFieldList(directory, 2).replace(u',', QStringLiteral("),rtrim(")) + u')';
    const QString sql = QStringLiteral("Select ") + GetStockDocFieldList(directory, 0) + u','
                        + GetStockDocFieldList(directory, 1) + u',' + texts + QStringLiteral(" From ")
                        + GetStockDocTableName(docClass, directory) + u' ' + condition + u' ' + order;
    // Must equal the length of the list from MakeTextColumns; a new text column changes both
    // numbers.
    const int textCount = directory ? 47 : 42;
    CKxRecordset rs(3, 10, textCount, db);
    if (!rs.Open(sql, QString(), params)) {
        // *ok is written only on failure, so the caller sets it to true beforehand; otherwise a
        // return of 0 does not show whether the query failed or found nothing.
        if (ok)
            *ok = false;
        return 0;
    }
    if (rs.IsEOF())
        return 0;
    CStockDocEngine first;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // Without an array a second row only tells that there are several.
        if (!records && count == 1) {
            count = 2;
            break;
        }
        // Each row starts from this record (a P row leaves NT5..NT9 as they were) and is read
        // in place, in the array when there is one.
        if (records)
            records->append(*this);
        else
            first = *this;
        CStockDocEngine& r = records ? records->last() : first;
        r.F = rs.GetInt(0);
        r.RD = rs.GetInt(1);
        r.RN = rs.GetInt(2);
        // In the order of group 1; the loop assigns by position and would not notice two swapped
        // fields.
        double* decimals[10] = {&r.NU, &r.MY, &r.TAX, &r.MYM, &r.MYPERCENT, &r.MYS, &r.TAXS, &r.WLK, &r.KNU0, &r.KNU1};
        for (int i = 0; i < 10; ++i)
            *decimals[i] = rs.GetDouble(i);
        int n = 0;
        // Each call moves on by one text column, so the statements below must follow the order of
        // MakeTextColumns exactly, and leaving one out shifts all that come after.
        auto next = [&]() -> const QString& { return rs.GetString(n++); };
        r.YW = TextToInt(next(), -1);
        QString* fields[] = {&r.T, &r.TT, &r.LNO, &r.FDO, &r.FNO, &r.FNO2, &r.JNO, &r.DH, &r.KNO, &r.PNO, &r.QNO,
                             &r.MNO, &r.CHZ, &r.CHD, &r.MRY};
        for (QString* f : fields)
            *f = next();
        r.DW = TextToInt(next(), 0);
        for (QString& o : r.OPR)
            o = next();
        r.TT0 = next();
        r.CER0 = next();
        r.TT1 = next();
        r.CER1 = next();
        r.fTT = next();
        r.fLNO = next();
        r.fFNO = next();
        r.fFNO2 = next();
        r.fDH = next();
        r.DOCASE = TextToInt(next(), 0);
        // The bound must be the one used for the column list: reading ten texts from a line row
        // would take HDO for NT5.
        for (int i = 0; i < (directory ? 10 : 5); ++i)
            r.NT[i] = next();
        r.HDO = next();
        ++count;
    }
    // Assigned only after the loop, because this record is the starting value of each row; set
    // earlier, it would carry the first row's contents into the later ones.
    if (records) {
        *this = records->first();
        return records->size();
    }
    *this = first;
    return count;
}
