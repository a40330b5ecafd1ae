// The lines behind the detail rows of an account book: one query of the columns the rows show.
// The file engine keeps texts as written, so the query leaves the trimming to the record set,
// which trims the same trailing blanks.

#include "VoucherBook.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"

#include <iterator>

int CLedgerBookContext::LoadBookDetailLines(const QString& where, const QString& order, bool cashFlow,
                                            const QVariantList& params)
{
    // On the servers the statement stays as it was: narrower rows gain little there, and a new
    // statement may get a new plan, and with it another order of lines whose sort keys (date,
    // unit, number, line) are equal.
    if (m_db->IsServer())
        return LoadVoucherRows(where, order, cashFlow, params);
    m_headers.clear();
    m_lines.clear();
    static const char* const kTexts[] = {"T", "TT", "CER", "DH", "MRY", "KNO", "K0", "K1",
                                         "K2", "K3", "K4", "OPNO", "LY", "bz", "HDO"};
    QString sql = QStringLiteral("Select F,MY,NU,WB");
    for (const char* column : kTexts)
        sql += u',' + QString::fromLatin1(column);
    sql += QStringLiteral(" From ") + GetLineTable(cashFlow) + u' ' + where + u' ' + order;
    CKxRecordset rs(1, 3, int(std::size(kTexts)), m_db);
    if (!rs.Open(sql, QString(), BoundValues(params)))
        return 0;
    // One header made once: its defaults ask for the current unit.
    CVoucherHeader header;
    header.PN = 0;
    header.OPN.clear();
    CVoucherLine line;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        line.F = rs.GetInt(0);
        line.MY = rs.GetDouble(0);
        line.NU = rs.GetDouble(1);
        line.WB = rs.GetDouble(2);
        line.MRY = rs.GetString(4);
        line.KNO = rs.GetString(5);
        for (int i = 0; i < 5; ++i)
            line.K[i] = rs.GetString(6 + i);
        line.OPNO = rs.GetString(11);
        header.T = rs.GetString(0);
        header.TT = rs.GetString(1);
        header.CER = rs.GetString(2);
        header.DH = rs.GetString(3);
        header.OPP = line.OPNO;
        header.LY = TextToInt(rs.GetString(12));
        header.bz = TextToInt(rs.GetString(13));
        header.HDO = rs.GetString(14);
        m_headers.append(header);
        m_lines.append(line);
    }
    return int(m_headers.size());
}
