// The ledger voucher lines of one fixed-asset business row.

#include "GdBusinessRecord.h"

#include "GdLink.h"
#include "VoucherBook.h"

#include <cmath>
#include <memory>

// Takes the kind and text from the arguments, or from the record's yw and MRY where a pointer is
// null, and replaces an empty text by the kind's standard wording. A kind without wording keeps
// the empty text.
QString CGdBusinessRecord::GetSummaryText(const int* kind, const QString* text)
{
    const int k = kind ? *kind : yw;
    QString summary = text ? *text : MRY;
    if (summary.isEmpty()) {
        switch (k) {
        case gdOpening: summary = QStringLiteral("    年初余额"); break;
        case gdDepreciation: summary = QStringLiteral("计提本月折旧"); break;
        case gdAcquisition: summary = QStringLiteral("新增固定资产"); break;
        case gdChange: summary = QStringLiteral("固定资产信息变更"); break;
        case gdRetirement: summary = QStringLiteral("退役"); break;
        default: break;
        }
    }
    // Only a call without `text` stores the result in the record; AppendVoucherLines passes MRY
    // itself and so leaves it unchanged.
    if (!text)
        MRY = summary;
    return summary;
}

// Turns the row's two amounts into lines through `append`, with the sides reversed for a
// retirement. For example, a retirement with MY0 -1000 and MY1 -700 gives 2100 side -1 with 1000,
// 2101 side 1 with 700, and 2104 side 1 with the remaining 300.
bool CGdBusinessRecord::AppendVoucherLines(CKxDatabase* db, QList<CVoucherLine>& lines, QString* error,
                                           CGdLinkLookup* links)
{
    // MakeVoucherLines shares one lookup across its rows; a caller without one gets a lookup that
    // lives for this call.
    std::unique_ptr<CGdLinkLookup> local;
    if (!links) {
        local = std::make_unique<CGdLinkLookup>();
        links = local.get();
    }
    CVoucherLine line;
    line.MRY = GetSummaryText(nullptr, &MRY);
    // Keys of each kind: 2100, 2101, 2103 category and way; 2102 use, department, category,
    // way; 2104 category and retirement reason.
    const auto append = [&](int kind, int side, double amount) {
        const QString byWay[4] = {LB, BULD, QString(), QString()};
        const QString expense[4] = {FUN, DEP, LB, BULD};
        const QString retire[4] = {LB, REMV, QString(), QString()};
        const QString* codes = kind == 2102 ? expense : kind == 2104 ? retire : byWay;
        CVoucherLine account = line;
        // A missing account ends the whole row, but lines appended before it stay in `lines`, so
        // the caller must not use the list after FALSE.
        if (links->For(db, kind, HDO).LookupAccount(db, error, &account, 2, HDO, codes) == 0)
            return false;
        account.F = side;
        account.MY = amount;
        lines.append(account);
        return true;
    };
    const int s = yw == gdRetirement ? -1 : 1;
    if (std::fabs(MY0) >= 0.001 && !append(2100, s, s * MY0))
        return false;
    if (std::fabs(MY1) >= 0.001 && !append(2101, -s, s * MY1))
        return false;
    if (yw == gdDepreciation && std::fabs(MY1) > 0.001 && !append(2102, 1, MY1))
        return false;
    if (yw == gdAcquisition && std::fabs(MY0) > 0.001 && !append(2103, -1, MY0))
        return false;
    if (yw == gdRetirement && std::fabs(MY0 - MY1) > 0.001) {
        const double d = MY1 - MY0;
        if (!append(2104, d > 1e-7 ? 1 : d < -1e-7 ? -1 : 0, std::fabs(d)))
            return false;
    }
    return true;
}
