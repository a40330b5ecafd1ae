/*
 * Holds the brackets of a progressive salary tax, checks them when they are edited and computes
 * the tax of an amount from them. BeforeSave judges a bracket by itself, while CheckBeforeModify
 * judges it among the stored ones, which it reads afresh from the database. ComputeTax needs no
 * database: it works on the list it is given and taxes each slice of the amount at the rate of its
 * own bracket.
 */
#include "KxIncomTax.h"

#include "KxNumber.h"
#include "KxRights.h"
#include "KxTransaction.h"

#include <algorithm>
#include <vector>

namespace {
// In yuan, a tenth of a fen: start amounts that differ by no more than this count as equal, which
// absorbs the rounding of doubles.
constexpr double kTaxTolerance = 0.001;
}

CKxIncomTax::CKxIncomTax()
{
    InitValueArrays();
}

QString CKxIncomTax::GetTableName(int) const
{
    return QStringLiteral("KxIncomTax");
}

QString CKxIncomTax::GetCaption(int) const
{
    return QStringLiteral("薪酬所得税税率");
}

int CKxIncomTax::GetOption(QObject*, int question) const
{
    switch (question) {
    case 1:
        return RequireRight(0, QStringLiteral("15")) ? 1 : 0;
    case 10:
        return 0;
    case 11:
        return 31;
    default:
        return 0;
    }
}

QString CKxIncomTax::GetTemplateWord(int, const QString& key) const
{
    return TemplateWordOf(key, {u"序号", u"说明", u"父项", u"子项", u"说明", u"项", u"账务信息"});
}

int CKxIncomTax::DeclareNumColumns(QStringList* defs) const
{
    if (!defs)
        return 2;
    // MY stands before RATE, the same order as kStart and kRate, through which the two values are
    // reached.
    defs->append(QStringLiteral("MY 薪酬起点金额 0 12 22 0 110 2 RIGHT"));
    defs->append(QStringLiteral("RATE 税率(％) 0 9 6 0 80 3 CENTER"));
    return int(defs->size());
}

int CKxIncomTax::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 2;
    defs->append(QStringLiteral("KNO 序号 0 3 0 0 50 0"));
    defs->append(QStringLiteral("NA 说明 0 60 0 0 160 1"));
    return int(defs->size());
}

QString CKxIncomTax::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("1");
    if (flags)
        *flags = CODE_DIGITS | CODE_LEVELS;
    return QStringLiteral("KNO");
}

bool CKxIncomTax::AllowMerge(CKxDatabase*, int, const CKxTab&, const CKxTab&)
{
    return false;
}

bool CKxIncomTax::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    QString reason;
    // A start of -0.0005 still passes as zero.
    if (StartAmount() < -kTaxTolerance)
        reason = QStringLiteral("起点金额不能小于0.00元！");
    else if (Rate() < kTaxTolerance)
        reason = QStringLiteral("税率应该大于0％！");
    else if (Rate() > 99.999 + 1e-9)
        reason = QStringLiteral("税率应该小于100％！");
    if (reason.isEmpty())
        return true;
    if (message)
        *message = reason;
    return false;
}

bool CKxIncomTax::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                                    QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    // The values to check are those of the record when one is given, otherwise those of this
    // object.
    const CKxIncomTax& bracket = record ? static_cast<const CKxIncomTax&>(*record) : *this;
    CKxTabArray brackets;
    CKxIncomTax loader;
    loader.SelectRecords(db, 0, QString(), QStringLiteral("Order By KNO"), &brackets);
    bool replaced = false;
    for (int i = 0; i < brackets.GetSize(); ++i) {
        // The edited bracket takes the place of the stored one with its number, so that it is not
        // compared with its own old values; a new number is added after the loop.
        if (brackets[i].CodeValue() == bracket.CodeValue()) {
            brackets.SetAt(i, bracket);
            replaced = true;
        }
    }
    if (!replaced)
        brackets.Add(bracket);
    std::vector<std::pair<int, double>> ordered;
    // Numbers are compared as integers, since as text "10" would come before "2".
    for (const CKxTab& b : brackets)
        ordered.emplace_back(b.CodeValue().toInt(), b.NumValue(kStart));
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < ordered.size(); ++i) {
        // A start must exceed that of each lower number by more than the tolerance. Starts 3500,
        // 5000, 5000 give a step of 0 and the message about duplicates; 3500, 5000, 4000 give
        // -1000 and the one about the order.
        for (size_t j = i + 1; j < ordered.size(); ++j) {
            const double step = ordered[j].second - ordered[i].second;
            if (step > kTaxTolerance)
                continue;
            if (message) {
                *message = step >= -kTaxTolerance ? QStringLiteral("起点金额数不能重复！")
                                                  : QStringLiteral("起点金额数和序号大小顺序不一致！");
            }
            return false;
        }
    }
    return true;
}

int CKxIncomTax::GetDefaultBrackets(CKxTabArray& brackets)
{
    static const struct
    {
        const char* number;
        const char16_t* text;
        double start;
        double rate;
    } defaults[] = {
        {"1", u"3500～5000元", 3500, 3},      {"2", u"5000～8000元", 5000, 10},
        {"3", u"8000～12500元", 8000, 20},    {"4", u"12500～38500元", 12500, 25},
        {"5", u"38500～58500元", 38500, 30},  {"6", u"58500～83500元", 58500, 35},
        {"7", u"超过83500元", 83500, 45},
    };
    brackets.RemoveAll();
    for (const auto& d : defaults) {
        CKxIncomTax bracket;
        bracket.CodeValue() = QString::fromLatin1(d.number);
        bracket.NameValue() = QString::fromUtf16(d.text);
        bracket.StartAmount() = d.start;
        bracket.Rate() = d.rate;
        brackets.Add(bracket);
    }
    return brackets.GetSize();
}

bool CKxIncomTax::InsertDefaultBrackets(CKxDatabase* db)
{
    CKxTabArray brackets;
    GetDefaultBrackets(brackets);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (const CKxTab& bracket : brackets) {
        // The loop's element is const and InsertRecord is not, so a temporary copy is inserted.
        if (!CKxIncomTax(static_cast<const CKxIncomTax&>(bracket)).InsertRecord(db, 0, kExecOptions))
            return false;
    }
    return tx.Commit();
}

double CKxIncomTax::ComputeTax(double amount, const CKxTabArray& brackets)
{
    std::vector<std::pair<double, double>> steps;
    for (const CKxTab& b : brackets)
        steps.emplace_back(b.NumValue(kStart), b.NumValue(kRate));
    // The slices need rising starts, because each ends where the next bracket begins.
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double tax = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const double start = steps[i].first;
        // An amount equal to a start owes nothing in that bracket, and the higher ones cannot
        // apply either. An empty list gives a tax of 0.
        if (amount - start < kTaxTolerance)
            break;
        // With the default brackets, 9000 is cut into 1500 at 3%, 3000 at 10% and 1000 at 20%: 45
        // + 300 + 200 = 545.
        const double upper = i + 1 < steps.size() ? qMin(amount, steps[i + 1].first) : amount;
        tax += (upper - start) * steps[i].second * 0.01;
    }
    // Rounded once at the end, so that the fractions of the slices do not add up to a rounding
    // error.
    return RoundDouble(tax, 2);
}
