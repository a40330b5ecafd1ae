/*
 * Builds the default field layouts for the bank forms of slips and cashier documents, and prints
 * both kinds on those forms or, for cashier documents, on plain paper. Each layout is a table of
 * rows, and AddRows turns the rows into the name, text and position strings that
 * CPrintJob::AddTextRow takes. A # word in a text is a variable. The print functions build a
 * record's values first, register them on a printer chosen by layout number, print, and then count
 * the print. Payment-in forms (kind 6) need one more step before printing, because
 * LayOutPaymentInLines repeats their detail columns for each item. GetDefaultFields and
 * PrintOnBankForm both set m_kind, which GetRightCode reads.
 */
#include "YsPrinters.h"

#include "CardPrintJob.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "SlipKind.h"
#include "SlipPrintValues.h"
#include "YsMoneyRecord.h"

#include <algorithm>

namespace {

// Separates the parts packed into a field's name string: name, code, class, mark, caption. Three
// in a row therefore leave code and class empty and put the next value in the mark's place.
const QChar B(8);

// One default field. Names may hold the kind's labels: %A the account label's first
// character, %P the party label's first character, %C the whole party caption, %S the
// summary caption.
struct Row
{
    // May contain the placeholders that Expand replaces. Two rows of one layout may share a name
    // when the same value is printed in two places.
    const char16_t* name;
    // Fixed text, # variables, or both mixed, as in "开单：#czyna".
    const char16_t* text;
    // All but mark go into the position string. A mark of 0 means none and leaves the name without
    // separators.
    int x, y, height, style, width, mark;
};

// The words that fill the placeholders of a row's name. A default-built set is all empty, which
// suits the slip layouts because their names hold no placeholders.
struct LabelSet
{
    QString account, party, caption, summary;
};

// Takes the first character of the account and party labels, so a label starting with 付 yields
// both 付款单位名 and 付方账号 from the same row patterns. The caption keeps the party label whole.
LabelSet KindLabels(int kind, int way)
{
    return {GetAccountLabel(kind, way).left(1), GetPartyLabel(kind, way).left(1), GetPartyLabel(kind, way),
            GetSummaryCaption(kind)};
}

// Replaces one placeholder after another in the same string, so a label that itself contained a
// later placeholder would be expanded again.
QString Expand(const char16_t* name, const LabelSet& l)
{
    QString s = QString::fromUtf16(name);
    s.replace(QStringLiteral("%A"), l.account);
    s.replace(QStringLiteral("%P"), l.party);
    s.replace(QStringLiteral("%C"), l.caption);
    s.replace(QStringLiteral("%S"), l.summary);
    return s;
}

// Order matters: x, y, height, a fixed 400, style, width, font. For example 1310, 95, 14, 0, 0
// gives "1310 95 14 400 0 0 宋体". Note that the 400 stands between height and style, so the numbers
// do not line up one to one with Row.
QString Position(int x, int y, int height, int style, int width)
{
    return QStringLiteral("%1 %2 %3 400 %4 %5 宋体")
        .arg(QString::number(x), QString::number(y), QString::number(height), QString::number(style),
             QString::number(width));
}

// Appends to the three lists and leaves what they already hold. The row 单据号 of the cheque, with
// mark 10, becomes 单据号, three separators and "10"; its code stays empty, so LayOutPaymentInLines
// would treat such a field as part of the header.
void AddRows(const QList<Row>& rows, const LabelSet& l, QStringList& names, QStringList& texts, QStringList& values)
{
    for (const Row& r : rows) {
        QString name = Expand(r.name, l);
        if (r.mark)
            name += QString(3, B) + QString::number(r.mark);
        CPrintJob::AddTextRow(names, texts, values, name, QString::fromUtf16(r.text),
                              Position(r.x, r.y, r.height, r.style, r.width));
    }
}

// Adds a variable with an empty position and the mark 2, so the entry names the variable without
// giving it a place on the paper.
void AddCatalogue(const QString& name, const QString& text, QStringList& names, QStringList& texts,
                  QStringList& values)
{
    CPrintJob::AddTextRow(names, texts, values, name + QString(3, B) + u'2', text, QString());
}

// ----- Slip layouts ---------------------------------------------------------------------------

const QList<Row> kSlip9601 = {
    {u"单据类别", u"预算", 420, 0, 22, 0, 0, 0},
    {u"开单人", u"开单：#czyna", 15, 95, 16, 0, 0, 0},
    {u"拨款日期", u"#yy年#mm月#dd日", 485, 95, 14, 0, 0, 0},
    {u"单号", u"#dh", 1310, 95, 14, 0, 0, 0},
    {u"付款单位名", u"#fhmna", 210, 205, 17, 0, 0, 0},
    {u"付方账号", u"#fzhho", 210, 310, 17, 0, 0, 0},
    {u"付方开户行", u"#fkhna", 210, 410, 17, 0, 0, 0},
    {u"收款单位名", u"#shmna", 1000, 210, 17, 0, 0, 0},
    {u"收方账号", u"#szhho", 1000, 310, 17, 0, 0, 0},
    {u"收方开户行", u"#skhna", 1000, 410, 17, 0, 0, 0},
    {u"大写金额", u"#dxje", 210, 505, 20, 0, 0, 0},
    {u"小写金额", u"#xxje", 1145, 505, 17, 0, 0, 0},
    {u"摘要", u"#zyao", 80, 605, 16, 0, 0, 0},
    {u"科目", u"(#zkmno0)#zkmna0", 870, 600, 16, 0, 0, 0},
};

// Also serves form 9603. The bank's address and its name share one line (y 440), so both carry a
// width of 100 and start at separate x values: 210 and 580 on the left, 1000 and 1370 on the
// right.
const QList<Row> kSlip9602 = {
    {u"付款行名", u"#fkhna", 360, 40, 18, 0, 0, 0},
    {u"开单人", u"开单：#czyna", 15, 150, 14, 0, 0, 0},
    {u"时间", u"#yy年#mm月#dd日", 485, 150, 14, 0, 0, 0},
    {u"单号", u"#dh", 1310, 150, 14, 0, 0, 0},
    {u"汇款单位名", u"#fhmna", 210, 235, 17, 0, 0, 0},
    {u"汇款账号", u"#fzhho", 210, 340, 17, 0, 0, 0},
    {u"汇方开户行址", u"#fhzna", 210, 440, 15, 0, 100, 0},
    {u"汇方开户行", u"#fkhna", 580, 440, 15, 0, 100, 0},
    {u"收款单位名", u"#shmna", 1000, 240, 17, 0, 0, 0},
    {u"收方账号", u"#szhho", 1000, 340, 17, 0, 0, 0},
    {u"收方开户行址", u"#shzna", 1000, 440, 15, 0, 100, 0},
    {u"收方开户行", u"#skhna", 1370, 440, 15, 0, 100, 0},
    {u"大写金额", u"#dxje", 210, 535, 22, 0, 0, 0},
    {u"小写金额", u"#xxje", 1145, 535, 17, 0, 0, 0},
    {u"摘要", u"#zyao", 180, 635, 16, 0, 0, 0},
};

// The date has spaces instead of 年, 月 and 日 between its parts, so the number of spaces in the text
// decides where month and day land.
const QList<Row> kSlip9604 = {
    {u"日期", u"#yy     #mm     #dd", 470, 190, 14, 0, 0, 0},
    {u"单号", u"#dh", 1510, 110, 14, 0, 0, 0},
    {u"付款单位名", u"#fhmna", 420, 250, 17, 0, 0, 0},
    {u"付方账号", u"#fzhho", 420, 310, 17, 0, 0, 0},
    {u"付方开户行", u"#fkhna", 420, 380, 17, 0, 0, 0},
    {u"收款单位名", u"#shmna", 1155, 250, 17, 0, 0, 0},
    {u"收方账号", u"#szhho", 1000, 310, 17, 0, 0, 0},
    {u"收方开户行", u"#skhna", 1000, 380, 17, 0, 0, 0},
    {u"大写金额", u"#dxje", 360, 475, 20, 0, 0, 0},
    {u"小写金额", u"#xxje", 1280, 480, 17, 0, 0, 0},
    {u"一级预算单位", u"#ysdw1", 420, 545, 14, 0, 0, 0},
    {u"基层预算单位", u"#sdwna", 420, 1280, 14, 0, 0, 0},
    {u"摘要", u"#zyao", 200, 610, 16, 0, 0, 0},
};

// ----- Register layouts: positioned rows ------------------------------------------------------

const QList<Row> kCheque = {
    {u"开单年(大写)", u"#YY", 880, 130, 14, 100, 0, 0},
    {u"开单月(大写)", u"#MM", 1130, 130, 14, 100, 0, 0},
    {u"开单日(大写)", u"#DD", 1350, 130, 14, 100, 0, 0},
    {u"单据号", u"#dh", 1800, 140, 14, 200, 0, 10},
    {u"收款人", u"#sky", 850, 200, 14, 0, 0, 0},
    {u"付方开户行", u"#fkhna", 1550, 200, 14, 0, 0, 10},
    {u"付方账号", u"#fzhho", 1550, 240, 14, 0, 0, 10},
    {u"金额(大写)", u"#JE", 950, 275, 14, 0, 0, 0},
    {u"金额(小写不要小数点)", u"#nje", 2000, 275, 14, 5200, 0, 600},
    {u"用途", u"#yt", 850, 340, 14, 0, 0, 0},
    {u"支付密码", u"#mima", 1650, 340, 14, 0, 0, 0},
    {u"附加信息1", u"#fjxx1", 0, 230, 12, 0, 240, 0},
    {u"附加信息2", u"#fjxx2", 0, 260, 12, 0, 240, 0},
    {u"附加信息3", u"#fjxx3", 0, 290, 12, 0, 240, 0},
    {u"全部附加信息", u"#allfjxx", 0, 320, 12, 0, 240, 0},
    {u"开单年(小写)", u"#yy", 60, 440, 12, 0, 0, 0},
    {u"开单月(小写)", u"#mm", 150, 440, 12, 0, 0, 0},
    {u"开单日(小写)", u"#dd", 210, 440, 12, 0, 0, 0},
    {u"收款人", u"#sky", 120, 500, 12, 0, 180, 0},
    {u"金额(小写)", u"#je", 120, 560, 12, 0, 0, 0},
    {u"用途", u"#yt", 120, 620, 12, 0, 180, 0},
    {u"单位主管", u"#zg", 60, 690, 12, 0, 0, 0},
    {u"开单人", u"#czyna", 260, 690, 12, 0, 0, 0},
};

// One layout for every way of kind 2. The names differ by way through the placeholders, while the
// positions stay the same.
const QList<Row> kReceipt = {
    {u"开单年(小写)", u"#yy", 1000, 200, 16, 0, 0, 0},
    {u"开单月(小写)", u"#mm", 1150, 200, 16, 0, 0, 0},
    {u"开单日(小写)", u"#dd", 1270, 200, 16, 0, 0, 0},
    {u"%C", u"#sky", 400, 300, 16, 0, 0, 0},
    {u"%A款单位名", u"#fhmna", 400, 380, 16, 0, 0, 0},
    {u"%S", u"#yt", 400, 460, 16, 0, 0, 0},
    {u"金额(大写)", u"#JE", 400, 580, 16, 0, 0, 0},
    {u"金额(小写)", u"#je", 1800, 580, 16, 200, 0, 0},
    {u"会计主管", u"#kj", 300, 680, 14, 0, 0, 0},
    {u"复核人", u"#fhyna", 900, 680, 14, 0, 0, 0},
    {u"开单人", u"#czyna", 1500, 680, 14, 0, 0, 0},
};

// The year, month and day rows are shared by several cash, transfer and remittance layouts, so
// moving one here moves it in each layout that lists it. The cheque, the receipt and the
// payment-in form have date rows of their own.
const Row kYear = {u"开单年(小写)", u"#yy", 1000, 150, 14, 0, 0, 0};
const Row kMonth = {u"开单月(小写)", u"#mm", 1150, 150, 14, 0, 0, 0};
const Row kDay = {u"开单日(小写)", u"#dd", 1270, 150, 14, 0, 0, 0};

// Cash deposit slips by bank.
const QList<Row> kCash2 = {
    {u"币别", u"人民币", 200, 150, 14, 0, 0, 0}, kYear, kMonth, kDay,
    {u"%A款单位名", u"#fhmna", 350, 230, 14, 0, 0, 0},
    {u"%A方账号", u"#fzhho", 350, 290, 14, 0, 0, 0},
    {u"%C", u"#sky", 1150, 230, 14, 0, 0, 0},
    {u"%S", u"#yt", 350, 350, 14, 0, 0, 0},
    {u"金额(大写)", u"#JE", 350, 420, 14, 0, 0, 0},
    {u"金额(小写不要小数点)", u"#nje", 1900, 420, 14, 200, 0, 400},
};

// The note counts run across the paper in steps of 200, from x 230 for 100元 to x 1430 for 1元, all
// at y 540. The currency is a tick at a fixed spot instead of a word.
const QList<Row> kCash3 = {
    kYear, kMonth, kDay,
    {u"%A款单位名", u"#fhmna", 350, 230, 14, 0, 0, 0},
    {u"%A方账号", u"#fzhho", 350, 290, 14, 0, 0, 0},
    {u"%A方开户行", u"#fkhna", 350, 350, 14, 0, 0, 0},
    {u"%C", u"#sky", 1150, 230, 14, 0, 0, 0},
    {u"%S", u"#yt", 1150, 290, 14, 0, 0, 0},
    {u"币种", u"√", 300, 410, 14, 0, 0, 0},
    {u"金额(大写)", u"#JE", 500, 470, 14, 0, 0, 0},
    {u"金额(小写不要小数点)", u"#nje", 1900, 470, 14, 200, 0, 200},
    {u"100元券张数", u"#s100y", 230, 540, 14, 100, 0, 0},
    {u"50元券张数", u"#s50y", 430, 540, 14, 100, 0, 0},
    {u"20元券张数", u"#s20y", 630, 540, 14, 100, 0, 0},
    {u"10元券张数", u"#s10y", 830, 540, 14, 100, 0, 0},
    {u"5元券张数", u"#s5y", 1030, 540, 14, 100, 0, 0},
    {u"2元券张数", u"#s2y", 1230, 540, 14, 100, 0, 0},
    {u"1元券张数", u"#s1y", 1430, 540, 14, 100, 0, 0},
};

// Prints the amount with its decimal point (#je), where the other cash layouts use #nje.
const QList<Row> kCash4 = {
    {u"%A款单位名", u"#fhmna", 350, 230, 14, 0, 0, 0},
    {u"%A方账号", u"#fzhho", 350, 290, 14, 0, 0, 0},
    {u"%A方开户行", u"#fkhna", 350, 350, 14, 0, 0, 0},
    {u"%A方开户行", u"人民币", 350, 410, 14, 0, 0, 0},
    {u"金额(大写)", u"#JE", 350, 470, 14, 0, 0, 0},
    {u"金额(小写)", u"#je", 1900, 470, 14, 200, 0, 0},
    {u"%S", u"#yt", 350, 530, 14, 0, 0, 0},
    {u"全部附加信息", u"#allfjxx", 350, 590, 12, 0, 0, 0},
};

// Built by code because the notes form two blocks of counts and amounts with a line step of 50.
// Count and amount of one note share a y: for 10元, i is 3, so both stand at 500 + 150 = 650, at x
// 300 and x 900.
QList<Row> Cash5()
{
    QList<Row> rows = {
        kYear, kMonth, kDay,
        {u"%A方开户行", u"#fkhna", 350, 230, 14, 0, 0, 0},
        {u"%A款单位名", u"#fhmna", 350, 290, 14, 0, 0, 0},
        {u"%A方账号", u"#fzhho", 350, 350, 14, 0, 0, 0},
        {u"%S", u"#yt", 1150, 290, 14, 0, 0, 0},
        {u"金额(大写)", u"#JE", 350, 410, 14, 0, 0, 0},
        {u"金额(小写不要小数点)", u"#nje", 1900, 410, 14, 200, 0, 300},
    };
    // Each entry holds the count's name, the count's variable and the amount's name. The amount's
    // variable comes from yuanAmounts at the same index, so both arrays must keep the same order
    // and length.
    static const char16_t* const yuan[][3] = {{u"100元券张数", u"#s100y", u"100元券金额(无小数点)"},
                                              {u"50元券张数", u"#s50y", u"50元券金额(无小数点)"},
                                              {u"20元券张数", u"#s20y", u"20元券金额(无小数点)"},
                                              {u"10元券张数", u"#s10y", u"10元券金额(无小数点)"},
                                              {u"5元券张数", u"#s5y", u"5元券金额(无小数点)"},
                                              {u"2元券张数", u"#s2y", u"2元券金额(无小数点)"}};
    static const char16_t* const yuanAmounts[] = {u"#n100y", u"#n50y", u"#n20y", u"#n10y", u"#n5y", u"#n2y"};
    for (int i = 0; i < 6; ++i)
        rows.append({yuan[i][0], yuan[i][1], 300, 500 + 50 * i, 14, 100, 0, 0});
    for (int i = 0; i < 6; ++i)
        rows.append({yuan[i][2], yuanAmounts[i], 900, 500 + 50 * i, 14, 200, 0, 200});
    static const char16_t* const small[][2] = {{u"1元券张数", u"#s1y"}, {u"5角券张数", u"#s5j"}, {u"2角券张数", u"#s2j"},
                                               {u"1角券张数", u"#s1j"}, {u"分币张数", u"#sf"},  {u"现金钞张数合计", u"#sh"}};
    // Six counts but five amounts: 现金钞张数合计 is a number of notes and has no amount beside it, so
    // the amount column stays empty at y 750.
    for (int i = 0; i < 6; ++i)
        rows.append({small[i][0], small[i][1], 1200, 500 + 50 * i, 14, 100, 0, 0});
    static const char16_t* const smallAmounts[][2] = {{u"1元券金额(无小数点)", u"#n1y"},
                                                      {u"5角券金额(无小数点)", u"#n5j"},
                                                      {u"2角券金额(无小数点)", u"#n2j"},
                                                      {u"1角券金额(无小数点)", u"#n1j"},
                                                      {u"分币金额(无小数点)", u"#nf"}};
    for (int i = 0; i < 5; ++i)
        rows.append({smallAmounts[i][0], smallAmounts[i][1], 1800, 500 + 50 * i, 14, 200, 0, 200});
    // The total amount goes one step below the last count, at 500 + 50 * 6 = 800.
    rows.append({u"金额(小写不要小数点)", u"#nje", 1800, 800, 14, 200, 0, 200});
    return rows;
}

// The layout for any bank code without one of its own. Whole-yuan notes print their amount through
// the #q variables, which drop the jiao and fen places, while jiao and fen notes use #n, since
// their amounts lie in exactly those places.
QList<Row> CashOther()
{
    QList<Row> rows = {
        kYear, kMonth, kDay,
        {u"%A款单位名", u"#fhmna", 350, 230, 14, 0, 0, 0},
        {u"%A方账号", u"#fzhho", 350, 290, 14, 0, 0, 0},
        {u"%A方开户行", u"#fkhna", 350, 350, 14, 0, 0, 0},
        {u"%S", u"#yt", 1150, 290, 14, 0, 0, 0},
        {u"%C", u"#sky", 1150, 230, 14, 0, 0, 0},
        {u"金额(大写)", u"#JE", 350, 410, 14, 0, 0, 0},
        {u"金额(小写不要小数点)", u"#nje", 1900, 410, 16, 8200, 0, 500},
    };
    // Here each entry carries its amount variable too, so one line describes a note completely.
    // The loop limits, 7 and 6, are written by hand and must follow the sizes of the two tables.
    static const char16_t* const yuan[][4] = {
        {u"100元券张数", u"#s100y", u"100元券金额(去角分位)", u"#q100y"}, {u"50元券张数", u"#s50y", u"50元券金额(去角分位)", u"#q50y"},
        {u"20元券张数", u"#s20y", u"20元券金额(去角分位)", u"#q20y"},    {u"10元券张数", u"#s10y", u"10元券金额(去角分位)", u"#q10y"},
        {u"5元券张数", u"#s5y", u"5元券金额(去角分位)", u"#q5y"},        {u"2元券张数", u"#s2y", u"2元券金额(去角分位)", u"#q2y"},
        {u"1元券张数", u"#s1y", u"1元券金额(去角分位)", u"#q1y"}};
    for (int i = 0; i < 7; ++i)
        rows.append({yuan[i][0], yuan[i][1], 300, 760 + 60 * i, 16, 100, 0, 0});
    for (int i = 0; i < 7; ++i)
        rows.append({yuan[i][2], yuan[i][3], 635, 760 + 60 * i, 16, 8200, 0, 500});
    static const char16_t* const small[][4] = {
        {u"5角券张数", u"#s5j", u"5角券金额(无小数点)", u"#n5j"}, {u"2角券张数", u"#s2j", u"2角券金额(无小数点)", u"#n2j"},
        {u"1角券张数", u"#s1j", u"1角券金额(无小数点)", u"#n1j"}, {u"5分券张数", u"#s5f", u"5分券金额(无小数点)", u"#n5f"},
        {u"2分券张数", u"#s2f", u"2分券金额(无小数点)", u"#n2f"}, {u"1分券张数", u"#s1f", u"1分券金额(无小数点)", u"#n1f"}};
    for (int i = 0; i < 6; ++i)
        rows.append({small[i][0], small[i][1], 1100, 760 + 60 * i, 16, 100, 0, 0});
    for (int i = 0; i < 6; ++i)
        rows.append({small[i][2], small[i][3], 1500, 760 + 60 * i, 16, 8200, 0, 500});
    // The note table ends at 760 + 60 * 6 = 1120, so the extra information starts below it at
    // 1200.
    rows.append({u"附加信息1", u"#fjxx1", 350, 1200, 12, 0, 0, 0});
    rows.append({u"附加信息2", u"#fjxx2", 350, 1240, 12, 0, 0, 0});
    rows.append({u"附加信息3", u"#fjxx3", 350, 1280, 12, 0, 0, 0});
    return rows;
}

// With a stub the form gets a second, narrower copy of its data on the left. The mark of the main
// amount changes as well, to 300 instead of 400.
QList<Row> TransferDeposit(bool stub)
{
    const int mark = stub ? 300 : 400;
    QList<Row> rows = {
        kYear, kMonth, kDay,
        {u"%P款单位名", u"#shmna", 880, 150, 12, 0, 300, 0},
        {u"%P方账号", u"#szhho", 880, 210, 12, 0, 0, 0},
        {u"%P方开户行", u"#skhna", 880, 270, 12, 0, 0, 0},
        {u"%A款单位名", u"#fhmna", 1550, 150, 12, 0, 300, 0},
        {u"%A方账号", u"#fzhho", 1550, 210, 12, 0, 0, 0},
        {u"%A方开户行", u"#fkhna", 1550, 270, 12, 0, 0, 0},
        {u"金额(大写)", u"#JE", 950, 340, 14, 0, 0, 0},
        {u"金额(小写不要小数点)", u"#nje", 2000, 340, 14, 5200, 0, mark},
        {u"票据种类", u"#pjzl", 950, 410, 12, 0, 0, 0},
        {u"票据张数", u"#pjzs", 1300, 410, 12, 0, 0, 0},
        {u"票据号码", u"#pjhm", 950, 470, 12, 0, 0, 0},
        {u"%S", u"#yt", 950, 530, 12, 0, 0, 0},
    };
    if (!stub)
        return rows;
    // The stub's rows lie between x 60 and x 600, left of the main part, which begins at 880. It
    // needs its own date rows because the shared ones stand at x 1000 and beyond.
    const QList<Row> tail = {
        {u"开单年(小写)", u"#yy", 60, 150, 12, 0, 0, 0},
        {u"开单月(小写)", u"#mm", 160, 150, 12, 0, 0, 0},
        {u"开单日(小写)", u"#dd", 230, 150, 12, 0, 0, 0},
        {u"%P款单位名", u"#shmna", 60, 210, 12, 0, 160, 0},
        {u"%P方账号", u"#szhho", 60, 270, 12, 0, 160, 0},
        {u"%P方开户行", u"#skhna", 60, 330, 12, 0, 160, 0},
        {u"金额(小写不要小数点)", u"#nje", 600, 390, 12, 5200, 0, 300},
        {u"%A款单位名", u"#fhmna", 60, 450, 12, 0, 160, 0},
        {u"%A方账号", u"#fzhho", 60, 510, 12, 0, 160, 0},
        {u"%A方开户行", u"#fkhna", 60, 570, 12, 0, 160, 0},
        {u"票据种类", u"#pjzl", 60, 630, 12, 0, 0, 0},
        {u"票据张数", u"#pjzs", 300, 630, 12, 0, 0, 0},
        {u"票据号码", u"#pjhm", 60, 690, 12, 0, 0, 0},
        {u"%S", u"#yt", 60, 750, 12, 0, 160, 0},
    };
    return rows + tail;
}

// Builds two variants of one form: with the currency and without bank addresses, or the reverse.
// The steps append in print-table order, so the conditional rows must stay between the fixed ones
// to keep that order.
QList<Row> Remittance(bool withCurrency)
{
    QList<Row> rows;
    if (withCurrency)
        rows.append({u"币别", u"人民币", 200, 150, 14, 0, 0, 0});
    rows += {kYear, kMonth, kDay,
             {u"%A款单位名", u"#fhmna", 350, 230, 14, 0, 0, 0},
             {u"%A方账号", u"#fzhho", 350, 290, 14, 0, 0, 0}};
    if (!withCurrency)
        rows.append({u"%A方开户行址", u"#fhzna", 350, 350, 14, 0, 100, 0});
    // Without a currency the address takes the start of this line, so the bank's name moves right,
    // from 350 to 600. The party's side does the same, from 1150 to 1400.
    rows.append({u"%A方开户行", u"#fkhna", withCurrency ? 350 : 600, 350, 14, 0, 100, 0});
    rows += {{u"%P款单位名", u"#shmna", 1150, 230, 14, 0, 0, 0}, {u"%P方账号", u"#szhho", 1150, 290, 14, 0, 0, 0}};
    if (!withCurrency)
        rows.append({u"%P方开户行址", u"#shzna", 1150, 350, 14, 0, 100, 0});
    rows.append({u"%P方开户行", u"#skhna", withCurrency ? 1150 : 1400, 350, 14, 0, 100, 0});
    rows += {{u"金额(大写)", u"#JE", 350, 420, 14, 0, 0, 0},
             {u"金额(小写不要小数点)", u"#nje", 2000, 420, 14, 5200, 0, 500},
             {u"支付密码", u"#mima", 1150, 490, 14, 0, 0, 0},
             {u"%S", u"#yt", 350, 550, 14, 0, 0, 0}};
    return rows;
}

// The gap between y 440 and y 760 is left for the detail lines of AddPaymentInDetail. With the
// defaults they stand at 510, 550, 590 and 630; at a step of 40 a seventh line would reach 750,
// just above the amount, so a higher limit needs the lower rows moved. The party's name is printed
// twice, at y 260 and y 900.
const QList<Row> kPaymentIn = {
    {u"开票时间", u"#yy年#mm月#dd日", 870, 190, 16, 100, 0, 0},
    {u"%P款单位名", u"#shmna", 350, 260, 14, 0, 0, 0},
    {u"%P款单位名", u"#shmna", 350, 900, 14, 0, 0, 0},
    {u"%P方账号", u"#szhho", 350, 320, 14, 0, 0, 0},
    {u"%P方开户行", u"#skhna", 350, 380, 14, 0, 0, 0},
    {u"%A款单位名", u"#fhmna", 1250, 260, 14, 0, 0, 0},
    {u"%A方账号", u"#fzhho", 1250, 320, 14, 0, 0, 0},
    {u"%A方开户行", u"#fkhna", 1250, 380, 14, 0, 0, 0},
    {u"币种", u"人民币", 200, 440, 14, 0, 0, 0},
    {u"金额(大写)", u"#JE", 400, 760, 14, 0, 0, 0},
    {u"金额(小写)", u"#je", 1600, 760, 14, 200, 0, 0},
    {u"单位主管", u"#zg", 200, 840, 14, 0, 0, 0},
    {u"会计主管", u"#kj", 600, 840, 14, 0, 0, 0},
    {u"复核", u"#fhyna", 1000, 840, 14, 0, 0, 0},
    {u"开单", u"#czyna", 1400, 840, 14, 0, 0, 0},
};

// Adds the coded fields that LayOutPaymentInLines reads back: codes 01 to 03 carry a number in
// their text (lines per form, line spacing, y of the first line), and codes from 50 up are the
// columns of one detail line. The texts of 01 to 03 must therefore stay whole numbers.
void AddPaymentInDetail(QStringList& names, QStringList& texts, QStringList& values)
{
    const struct
    {
        const char16_t* name;
        const char* code;
        int cls, mark;
        // Column heading, the last part of the packed name. Columns 4 and 5 have neither heading
        // nor text by default.
        const char16_t* caption;
        const char16_t* text;
        // The y of a column, 480 here, is replaced when the lines are laid out; x, height and the
        // rest are kept.
        const char* position;
    } rows[] = {
        {u"每单项目数", "01", 1, 1, u"", u"4", ""},
        {u"项目行间距", "02", 1, 1, u"", u"40", ""},
        {u"首行项目垂直坐标", "03", 1, 1, u"", u"510", ""},
        {u"项目明细区第1栏", "50", 2, 0, u"项目码", u"#xmno", "65 480 14 400 100 0 宋体"},
        {u"项目明细区第2栏", "51", 2, 0, u"项目名", u"#xmna", "170 480 14 400 0 0 宋体"},
        {u"项目明细区第3栏", "52", 2, 0, u"项目金额", u"#xmje", "1600 480 14 400 200 0 宋体"},
        {u"项目明细区第4栏", "53", 2, 0, u"", u"", "1040 480 14 400 0 0 宋体"},
        {u"项目明细区第5栏", "54", 2, 0, u"", u"", "1040 480 14 400 0 0 宋体"},
    };
    for (const auto& r : rows) {
        // A mark of 0 is written as an empty part, not as "0", so the parts after it keep their
        // places. Column 1 thus packs as name, 50, 2, nothing, 项目码.
        const QString name = QString::fromUtf16(r.name) + B + QLatin1String(r.code) + B + QString::number(r.cls) + B
                             + (r.mark ? QString::number(r.mark) : QString()) + B + QString::fromUtf16(r.caption);
        CPrintJob::AddTextRow(names, texts, values, name, QString::fromUtf16(r.text), QString::fromUtf8(r.position));
    }
}

// Lists the variables a form of this kind can use, including ones its default layout does not
// place. The names are built from the same labels as the positioned rows, so a variable reads the
// same in both.
void AddCatalogueRows(int kind, const LabelSet& l, QStringList& names, QStringList& texts, QStringList& values)
{
    const auto add = [&](const QString& name, const char* text) {
        AddCatalogue(name, QString::fromLatin1(text), names, texts, values);
    };
    const auto u = [](const char16_t* s) { return QString::fromUtf16(s); };
    add(u(u"开单年(大写)"), "#YY");
    add(u(u"开单月(大写)"), "#MM");
    add(u(u"开单日(大写)"), "#DD");
    add(u(u"开单年(小写)"), "#yy");
    add(u(u"开单月(小写)"), "#mm");
    add(u(u"开单日(小写)"), "#dd");
    add(u(u"单据号"), "#dh");
    add(l.account + u(u"款单位名"), "#fhmna");
    add(l.account + u(u"方开户行"), "#fkhna");
    add(l.account + u(u"方账号"), "#fzhho");
    add(l.account + u(u"方开户行址"), "#fhzna");
    add(l.party + u(u"款单位名"), "#shmna");
    add(l.party + u(u"方开户行"), "#skhna");
    add(l.party + u(u"方账号"), "#szhho");
    add(l.party + u(u"方开户行址"), "#shzna");
    add(l.caption, "#sky");
    add(l.summary, "#yt");
    // The payment password is offered just for kinds that pay money out.
    if (IsPayingKind(kind))
        add(u(u"支付密码"), "#mima");
    add(u(u"全部附加信息"), "#allfjxx");
    add(u(u"附加信息1"), "#fjxx1");
    add(u(u"附加信息2"), "#fjxx2");
    add(u(u"附加信息3"), "#fjxx3");
    add(u(u"单位主管"), "#zg");
    add(u(u"会计主管"), "#kj");
    add(u(u"开单人"), "#czyna");
    add(u(u"开单人码"), "#czyno");
    add(u(u"复核人"), "#fhyna");
    add(u(u"复核人码"), "#fhyno");
    add(u(u"金额(小写)"), "#je");
    add(u(u"金额(大写)"), "#JE");
    add(u(u"金额(填空式大写)"), "#AJE");
    add(u(u"金额(小写不要小数点)"), "#nje");
    if (kind == 4) {
        add(u(u"票据种类"), "#pjzl");
        add(u(u"票据张数"), "#pjzs");
        add(u(u"票据号码"), "#pjhm");
    }
    // These four are the variables that LayOutPaymentInLines fills anew for each detail line, so
    // the two lists have to agree.
    if (kind == 6) {
        add(u(u"项目码"), "#xmno");
        add(u(u"项目名"), "#xmna");
        add(u(u"项目金额"), "#xmje");
        add(u(u"项目金额(不要小数点)"), "#xmnje");
    }
    // Cash forms get four variables for every note denomination: count, amount with point, amount
    // without point, and amount without jiao and fen.
    if (kind == 3) {
        QList<int> fen;
        GetNoteDenominations(&fen);
        // Letter i belongs to words[i], and the layouts spell the results out by hand, so a
        // changed letter breaks their variables.
        const char* letters = "senq";
        const char16_t* const words[] = {u"张数", u"金额(有小数点)", u"金额(无小数点)", u"金额(去角分位)"};
        for (int i = 0; i < 4; ++i)
            for (int d : fen) {
                // Denominations are in fen, and the suffix takes the largest fitting unit: 5 gives
                // "5f", 50 gives "5j", 10000 gives "100y". With the letter s the last becomes
                // "#s100y", the name used in the cash layouts.
                const QString suffix = d < 10    ? QString::number(d) + u'f'
                                       : d < 100 ? QString::number(d / 10) + u'j'
                                                 : QString::number(d / 100) + u'y';
                AddCatalogue(GetDenominationName(d) + u(u"券") + u(words[i]), QStringLiteral("#") + QLatin1Char(letters[i]) + suffix,
                             names, texts, values);
            }
        add(u(u"分币张数"), "#sf");
        add(u(u"分币金额(有小数点)"), "#ef");
        add(u(u"分币金额(无小数点)"), "#nf");
        add(u(u"角币张数"), "#sj");
        add(u(u"角币金额(有小数点)"), "#ej");
        add(u(u"角币金额(无小数点)"), "#nj");
        add(u(u"现金钞张数合计"), "#sh");
    }
}

// The meaning of r depends on the kind: a bank code for kinds 3, 4 and 5, while kinds 1, 2 and 6
// ignore it because one layout serves them all. An unknown kind yields no rows.
QList<Row> PositionedRows(int kind, int r)
{
    switch (kind) {
    case 1:
        return kCheque;
    case 2:
        return kReceipt;
    case 3:
        return r == 2 ? kCash2 : r == 3 ? kCash3 : r == 4 ? kCash4 : r == 5 ? Cash5() : CashOther();
    case 4:
        // Bank code 1 gets the form without a stub; every other code gets the one with it.
        return TransferDeposit(r != 1);
    case 5:
        return Remittance(r == 2);
    case 6:
        return kPaymentIn;
    default:
        return {};
    }
}

// Returns the codes and hands back the names in the same order, so index i in both lists is one
// bank. Without a database both come out empty. The names pointer must not be null.
QStringList Banks(CKxDatabase* db, QStringList* names)
{
    QStringList c[2];
    if (db)
        db->QueryStringColumns(QStringLiteral("Select Rtrim(KNO),Rtrim(NA) From XmBank Order By KNO"), QString(),
                               QVariantList(), c, 2);
    *names = c[1];
    return c[0];
}

} // namespace

// ===== Printers =================================================================================

int CYsSlipPrinter::GetPrintForms(QStringList& numbers, QStringList& names, QStringList& pages) const
{
    // The order is part of the numbering, since form i gets kSlipLayout + i. Inserting a title in
    // the middle would shift the forms after it to other numbers, and GetDefaultFields picks its
    // tables by number.
    const char16_t* const forms[] = {u"拨款单", u"信汇单", u"电汇单", u"转账单"};
    for (int i = 0; i < 4; ++i)
        AddTextRow(numbers, names, pages, QString::number(kSlipLayout + i), QString::fromUtf16(forms[i]),
                   QStringLiteral("1900 1016"));
    // Counts all rows in the list, including any that the caller had put there before.
    return int(numbers.size());
}

// A form number outside 9601 to 9604 adds nothing, and the result is then the size the list
// already had.
int CYsSlipPrinter::GetDefaultFields(int form, QStringList& names, QStringList& texts, QStringList& values) const
{
    const LabelSet none;
    if (form == 9601)
        AddRows(kSlip9601, none, names, texts, values);
    else if (form == 9602 || form == 9603)
        AddRows(kSlip9602, none, names, texts, values);
    else if (form == 9604)
        AddRows(kSlip9604, none, names, texts, values);
    return int(names.size());
}

// Kind 2 has a form for each way, kind 6 a single form, and kinds 1, 3, 4 and 5 a form for each
// bank. If no banks are found, just the forms of kinds 2 and 6 are offered.
int CYsNotePrinter::GetPrintForms(QStringList& numbers, QStringList& names, QStringList& pages) const
{
    QList<int> ways;
    GetWayList(2, &ways, nullptr);
    for (int way : ways)
        AddTextRow(numbers, names, pages, QString::number(NoteLayoutNumber(2, way)), GetSlipTypeName(2, way),
                   QStringLiteral("2100 2970 0 0 0"));
    AddTextRow(numbers, names, pages, QString::number(NoteLayoutNumber(6, 0)), QStringLiteral("缴款单"),
               QStringLiteral("2100 2970 0 0 0"));
    QStringList bankNames;
    // Falls back on the application's database when the printer was made without one. The codes
    // are turned into numbers for the layout number, so a code that is not numeric counts as 0.
    const QStringList codes = Banks(Database ? Database : GetAppEnvironment().GetDatabase(), &bankNames);
    for (int kind : {1, 3, 4, 5})
        for (int i = 0; i < codes.size(); ++i)
            AddTextRow(numbers, names, pages, QString::number(NoteLayoutNumber(kind, codes[i].toInt())), bankNames[i],
                       kind == 1 ? QStringLiteral("2100 2970 775 630 1") : QStringLiteral("2100 2970"));
    return int(numbers.size());
}

int CYsNotePrinter::GetDefaultFields(int form, QStringList& names, QStringList& texts, QStringList& values) const
{
    // The hundreds digit is the kind and the last two digits are the way or bank: a number ending
    // in 304 gives kind 3 and r 4. Storing the kind also changes what GetRightCode returns
    // afterwards.
    m_kind = (form % 1000) / 100;
    const int r = form % 100;
    // Only kind 2 carries a way in its number; for the others r may be a bank code, so the labels
    // are taken for way 0.
    const LabelSet labels = KindLabels(m_kind, m_kind == 2 ? r : 0);
    AddCatalogueRows(m_kind, labels, names, texts, values);
    AddRows(PositionedRows(m_kind, r), labels, names, texts, values);
    if (m_kind == 6)
        AddPaymentInDetail(names, texts, values);
    return int(names.size());
}

// Depends on m_kind being set beforehand. Kind 1 gives "52" and kind 6 gives "62".
QString CYsNotePrinter::GetRightCode() const
{
    return QString::number(50 + 2 * m_kind);
}

// ===== Print operations =========================================================================

namespace {

// Names and values are parallel lists, so values must be at least as long as names.
void AddValues(CPrintJob& job, const CPrintValues& v)
{
    for (int i = 0; i < v.names.size(); ++i)
        job.AddVariable(v.names[i], v.values[i]);
}

// The detail lines of a payment-in form put in front of the job's fields; FALSE after a
// refusal was shown.
bool LayOutPaymentInLines(CYsNotePrinter& job, const QList<CYsMoneyRecord>& lines, CKxDatabase* db)
{
    QList<CPrintField> fields;
    job.LoadFields(job.FormNumber, fields, db);
    // Suppressed fields go before the test for emptiness, so a form whose fields are all
    // suppressed is refused just like one without any.
    fields.removeIf([](const CPrintField& f) { return f.Suppressed != 0; });
    if (fields.isEmpty()) {
        KxError(QString::fromUtf8("未定义打印字域！"));
        return false;
    }
    // Used when the form lacks the matching setting field. They differ from the defaults that
    // AddPaymentInDetail writes, which are 4, 40 and 510.
    int most = 4, spacing = 60, first = 100;
    QList<CPrintField> header, columns;
    // Sorts the fields by code: none means header, "50" and up a detail column, 1 to 3 a setting,
    // and anything between is left out. The test against "50" compares text, so codes need two
    // digits; a "6" would count as a column.
    for (const CPrintField& f : fields) {
        if (f.Code.isEmpty())
            header.append(f);
        else if (f.Code >= QStringLiteral("50"))
            columns.append(f);
        else if (f.Code.toInt() == 1)
            most = f.Text.trimmed().toInt();
        else if (f.Code.toInt() == 2)
            spacing = f.Text.trimmed().toInt();
        else if (f.Code.toInt() == 3)
            first = f.Text.trimmed().toInt();
    }
    // A setting whose text is not a number reads as 0, so a missing or mistyped line limit ends
    // here too.
    if (most <= 0) {
        KxError(QString::fromUtf8("正文每页行数应大于0！"));
        return false;
    }
    // More items than the form holds are refused as a whole, so no slip is printed with items
    // missing. With a limit of 4, a fifth item stops the print.
    if (lines.size() > most) {
        KxError(QString::fromUtf8("明细项目数最多只能有%1项！").arg(most));
        return false;
    }
    // Registers the detail variables empty before the loop, which then changes their values for
    // every line through SetVariable.
    for (const char* name : {"#xmno", "#xmna", "#xmje", "#xmnje"})
        job.AddVariable(QString::fromLatin1(name), QString());
    // The columns are taken out of the job's fields here and come back solely as copies, one set
    // for each line. With no items, no column remains.
    job.Fields = header;
    // Each round sets the values of one line and substitutes them at once. That must happen before
    // the next round, because all copies use the same variable names and would otherwise show the
    // last line's values.
    for (int i = 0; i < lines.size(); ++i) {
        QList<CPrintField> copies = columns;
        // Line i stands at first + i * spacing: with 510 and 40 the third line (i = 2) lands at
        // 590.
        for (CPrintField& f : copies)
            f.Y = first + i * spacing;
        job.Fields = copies + job.Fields;
        const CPrintValues v = BuildLinePrintValues(lines[i], db);
        for (int k = 0; k < v.names.size(); ++k)
            job.SetVariable(v.names[k], v.values[k]);
        job.SubstituteVariables();
    }
    return true;
}

} // namespace

// Prints one slip found by unit, period and number. The result is that of the print count, which
// is entered under the year, the first four characters of the period.
bool PrintSlipOnBankForm(const QString& unit, const QString& period, const QString& number, CKxDatabase* db)
{
    CYsMoneyRecord slip;
    CPrintValues values;
    const int layout = BuildSlipPrintValues(unit, period, number, db, slip, values);
    // A layout of 0 ends without printing yet counts as success, while a negative one is a
    // failure.
    if (layout <= 0)
        return layout == 0;
    CYsSlipPrinter job(db, layout);
    AddValues(job, values);
    job.PrintPages(ID_FILE_PRINT_DIRECT);
    return CountDocumentPrint(unit, 0, -1, period.left(4), number, QString(), db);
}

// Prints a cashier document on the form its values select. The item lines fetched with the values
// matter for kind 6 alone.
bool PrintOnBankForm(CYsMoneyRecord& record, CKxDatabase* db)
{
    CPrintValues values;
    QList<CYsMoneyRecord> lines;
    const int layout = BuildNotePrintValues(record, db, values, &lines);
    if (layout < 0)
        return false;
    CYsNotePrinter job(db, layout);
    // Set by hand because GetDefaultFields, which otherwise derives it from the form number, need
    // not have run on this printer.
    job.m_kind = record.LB;
    AddValues(job, values);
    // A refused layout leaves before printing, so the print is not counted either.
    if (record.LB == 6 && !LayOutPaymentInLines(job, lines, db))
        return false;
    job.PrintPages(ID_FILE_PRINT_DIRECT);
    return CountDocumentPrint(GetCurrentUnitCode(), record.LB, record.Fs, record.TT.left(4), record.DH,
                              PrintLogNote(true, record.LB, record.Fs, record.DH), db);
}

// Composes the layout number from kind and way, so kind 2 with way 3 gives 18203, and uses the
// document type's name as the title.
void SetPlainPaperLayout(CCardPageLayout& layout, int kind, int way, CKxDatabase* db)
{
    layout.SetMargins(200, 100, 200, 2220, 1);
    layout.SetTitle(18000 + 100 * kind + way, 10, GetSlipTypeName(kind, way), db);
}

// Draws the whole document as a table of cells, so it needs no field layout from the printer
// classes. The cells use a grid 100 wide and 70 high: the date and number above, the framed body
// from 10 to 60, and the signatures below.
bool PrintOnPlainPaper(CYsMoneyRecord& r, CKxDatabase* db)
{
    CCardPrintJob job(0); // plain paper: the form's lines are drawn too
    CCardPageLayout& layout = job.m_layout;
    SetPlainPaperLayout(layout, r.LB, r.Fs, db);
    COperatingEnvironment& env = GetAppEnvironment();
    const QString unitName = GetSysTabNA(env);
    // Expects the date as eight digits, year first: "20240305" prints as 2024年03月05日. A shorter
    // text, an empty one included, is printed as it stands.
    const QString date = r.T.size() >= 8 ? r.T.left(4) + QStringLiteral("年") + r.T.mid(4, 2) + QStringLiteral("月")
                                               + r.T.mid(6, 2) + QStringLiteral("日")
                                         : r.T;
    // An empty operator code, as on a document not yet reviewed, leaves the name blank without a
    // lookup.
    const auto name = [](const QString& code) { return code.isEmpty() ? QString() : GetOperatorName(code); };
    const struct
    {
        QString text;
        // The four edges in grid units, then the left, top, right and bottom borders: 0 for none,
        // 1 inside the frame, 2 for the outer frame. Neighbouring cells both state their common
        // border, so a change has to be made in both: the date row ends with 2 below and the first
        // body row starts with 2 above.
        int l, t, rt, b, lb, tb, rb, bb, align;
    } cells[] = {
        {date, 40, 0, 60, 10, 0, 0, 0, 2, 6},
        {QStringLiteral("№") + r.DH, 70, 0, 100, 10, 0, 0, 0, 2, 2},
        {r.Fs == 0 ? QStringLiteral("付款人") : QStringLiteral("收款人"), 0, 10, 20, 20, 2, 2, 1, 1, 6},
        {r.MNA1, 20, 10, 100, 20, 1, 2, 2, 1, 0},
        {r.Fs == 0 ? QStringLiteral("收款单位") : QStringLiteral("付款单位"), 0, 20, 20, 30, 2, 1, 1, 1, 6},
        {unitName, 20, 20, 100, 30, 1, 1, 2, 1, 0},
        {QStringLiteral("事由"), 0, 30, 20, 50, 2, 1, 1, 1, 6},
        {r.Mry, 20, 30, 100, 50, 1, 1, 2, 1, 0},
        {QStringLiteral("金额(大写)"), 0, 50, 20, 60, 2, 1, 1, 2, 6},
        {GetAmountInWords(r.My), 20, 50, 70, 60, 1, 1, 1, 2, 0},
        {QStringLiteral("小写"), 70, 50, 80, 60, 1, 1, 1, 2, 6},
        {QStringLiteral("￥") + FormatNumber(r.My, 0, 2, 2), 80, 50, 100, 60, 1, 1, 2, 2, 6},
        {QStringLiteral("主管：") + GetSysTabKJ(env, false, true), 0, 60, 25, 70, 0, 2, 0, 0, 0},
        {QStringLiteral("复核：") + name(r.OPNO[1]), 25, 60, 50, 70, 0, 2, 0, 0, 0},
        {QStringLiteral("会计："), 50, 60, 75, 70, 0, 2, 0, 0, 0},
        {QStringLiteral("出纳：") + name(r.OPNO[0]), 75, 60, 100, 70, 0, 2, 0, 0, 0},
    };
    for (const auto& c : cells)
        layout.AddCell(c.text, c.l, c.t, c.rt, c.b, c.lb, c.tb, c.rb, c.bb, 1, c.align);
    job.PrintPages(ID_FILE_PRINT_DIRECT);
    // Logged with FALSE in the note, where PrintOnBankForm passes TRUE, so the two ways of
    // printing stay distinguishable.
    return CountDocumentPrint(GetCurrentUnitCode(), r.LB, r.Fs, r.TT.left(4), r.DH, PrintLogNote(false, r.LB, r.Fs, r.DH),
                              db);
}
