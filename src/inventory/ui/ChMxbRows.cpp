// The detail list's query and its rows: the lines the conditions choose, each turned into a
// grid row with the item's data kept in the twelve hidden cells, and read back from them when
// the rows are laid out again.

#include "ChMxbDoc.h"

#include "ChxjRecord.h"
#include "KxDate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"
#include "MakeDateCondition.h"
#include "StockLedgerPages.h"

namespace {

constexpr double kNil = 1e-7;

QString Text(double value, int decimals) { return DoubleToText(RoundDouble(value, decimals)); }

// "%lf": six decimals.
QString Lf(double value) { return QString::number(value, 'f', 6); }

// A date condition of four, six or eight digits that is a real year, month or day.
bool IsDateCode(const QString& code)
{
    // A short code is completed to the first day it covers, so that one check serves all three
    // lengths: 202402 is tested as 20240201, and 202413 fails on its month.
    QString day = code;
    if (code.size() == 4)
        day += QStringLiteral("0101");
    else if (code.size() == 6)
        day += QStringLiteral("01");
    else if (code.size() != 8)
        return false;
    for (QChar c : code)
        if (!c.isDigit())
            return false;
    return ValidateDateText(day) == 0;
}

// The catalogue codes are read this many at a time.
constexpr int kCodesPerRead = 400;

QString InList(const QStringList& codes, int first, int count, CKxDatabase* db)
{
    QString list;
    for (int i = first; i < first + count; ++i) {
        if (i > first)
            list += u',';
        list += KxSqlLiteral(codes[i], db);
    }
    return QStringLiteral("Where KNO In (") + list + u')';
}

} // namespace

// Only the outermost instance builds the table; one made while a table exists leaves it alone on
// both ends. The column definition must not change while the table lives, since the positions are
// not recalculated.
CChMxbDoc::ColumnTable::ColumnTable(const CChMxbDoc* d) : doc(d), owner(d->m_columnTable.isEmpty())
{
    if (!owner)
        return;
    QList<int> table(100, -1);
    int n = 0;
    // Positions count only columns of type 100 and above, and the first column of an id wins:
    // types 50, 101 and 205 put id 1 at position 0 and id 5 at position 1.
    for (const CFormItem& c : doc->m_def.aColumns) {
        if (c.nType < 100)
            continue;
        if (table[c.nType % 100] < 0)
            table[c.nType % 100] = n;
        ++n;
    }
    doc->m_columnTable = table;
}

CChMxbDoc::ColumnTable::~ColumnTable()
{
    if (owner)
        doc->m_columnTable.clear();
}

// ----- Query -----------------------------------------------------------------------------------

QString CChMxbDoc::BuildQueryCondition() const
{
    // Both dates are checked before the condition is built, and an empty result tells FetchRecords
    // that one is wrong. An empty date is allowed and sets no limit on its side.
    for (const QString& date : m_dateRange)
        if (!date.isEmpty() && !IsDateCode(date))
            return QString();
    const bool done = m_bFlowStepDone != 0;
    QString where = CStockDocEngine::BuildDocFilter(m_nDocKind, m_nDocSign, m_condRecord, &m_nFlowStep, &done,
                                                    &m_sFlowOperator, GetUnitCode(), m_pDb);
    if (!m_dateRange[0].isEmpty())
        where += QStringLiteral(" And ") + MakeDateCondition(QStringLiteral(">="), m_dateRange[0]);
    if (!m_dateRange[1].isEmpty())
        where += QStringLiteral(" And ") + MakeDateCondition(QStringLiteral("<="), m_dateRange[1]);
    return where;
}

bool CChMxbDoc::FetchRecords()
{
    m_records.clear();
    QString where = BuildQueryCondition();
    if (where.isEmpty()) {
        KxError(QStringLiteral("日期不正确！"));
        return false;
    }
    QVariantList params;
    const QString lines = BuildStockLineFilterRange(&params, 0, QString(), QString(), m_sItemClass, m_sItemCategory,
                                                    m_sItemCode, m_sBatch, m_expiryRange[0], m_expiryRange[1],
                                                    m_sIdentity, m_pDb);
    // The line filter carries its own Where; dropping those five letters leaves its leading blank,
    // so no blank follows And here. Its values travel separately in params.
    if (!lines.isEmpty())
        where += QStringLiteral(" And") + lines.mid(5);
    bool ok = true;
    // The order keeps the lines of one document together, which FillRow relies on to show the
    // header data once per document.
    m_docRecord.LoadRecords(m_pDb, m_nDocClass, false, where, QStringLiteral("Order By T,RD,DH,RN"), &m_records, params,
                            &ok);
    if (!ok)
        m_records.clear();
    UpdateTrackingFlagsFromRecords();
    return ok;
}

void CChMxbDoc::Refresh()
{
    if (!GetUnitCode().isEmpty())
        SetCurrentUnit(GetUnitCode());
    // The records come before the base class's refresh because the tracking switches they set
    // decide on the columns. A failed read does not stop the refresh, which then runs with an
    // empty list.
    FetchRecords();
    CKxDoc::Refresh();
}

void CChMxbDoc::LoadData()
{
    CKxBusyCursor busy;
    FillRowsFromRecords();
}

// ----- Caches of one load ----------------------------------------------------------------------

bool CChMxbDoc::LoadItemCache(const QStringList& codes)
{
    m_itemCache.RemoveAll();
    m_itemIndex.clear();
    m_priceLines.clear();
    m_names.clear();
    m_bCachesLoaded = true;
    const bool prices = m_nDocKind == 0 && m_nDocSign < 0 && m_priceKinds.GetSize() > 0;
    QHash<QString, bool> kinds;
    for (int i = 0; i < m_priceKinds.GetSize(); ++i)
        kinds.insert(m_priceKinds[i].CodeValue(), true);
    bool ok = true;
    for (int first = 0; first < codes.size(); first += kCodesPerRead) {
        const int count = qMin(kCodesPerRead, int(codes.size()) - first);
        const QString where = InList(codes, first, count, m_pDb);
        CCh reader;
        CKxTabArray found;
        QList<QList<int>> extras;
        // A failed block does not stop the others. The false result lets FillRowsFromRecords mark
        // codes it cannot find as failed reads and not as unknown codes.
        if (!reader.SelectRecordsWith(m_pDb, 0, where, QString(), QStringList(), found, extras)) {
            ok = false;
            continue;
        }
        for (int i = 0; i < found.GetSize(); ++i) {
            // The size before adding is the index the record is about to get, so the insert must
            // come before Add.
            m_itemIndex.insert(found[i].CodeValue(), m_itemCache.GetSize());
            m_itemCache.Add(found[i]);
        }
        if (!prices)
            continue;
        // The price in force of each kind: the latest row per item and kind in the item's unit.
        CChxjRecordArray rows;
        bool read = false;
        CChxjRecord().Select(m_pDb, 0, where + QStringLiteral(" And DW=") + KxSqlLiteral(QStringLiteral("0"), m_pDb),
                             QStringLiteral("Order By KNO,CHX,T DESC"), &rows, &read);
        if (!read)
            ok = false;
        QString lastItem, lastKind;
        for (const CChxjRecord& r : std::as_const(rows)) {
            // Rows are sorted by item and kind with the latest first, so the first of each pair is
            // kept and the rest are skipped.
            if (r.KNO == lastItem && r.CHX == lastKind)
                continue;
            lastItem = r.KNO;
            lastKind = r.CHX;
            if (!kinds.contains(r.CHX))
                continue;
            QString& text = m_priceLines[r.KNO];
            if (!text.isEmpty())
                text += u'\n';
            // One line per kind, the kind and the price separated by a tab: kind 2 at 12.5 gives
            // 2, a tab and 12.500000.
            text += r.CHX + u'\t' + Lf(r.PR);
        }
    }
    return ok;
}

QString CChMxbDoc::PriceLines(const QString& item)
{
    if (m_bCachesLoaded)
        return m_priceLines.value(item);
    // A single row filled outside a load reads its item's prices alone.
    LoadItemCache({item});
    // LoadItemCache has set the flag; it is taken back so that the next single row reads its
    // prices afresh.
    m_bCachesLoaded = false;
    return m_priceLines.value(item);
}

QString CChMxbDoc::CachedName(int column, const CStockDocEngine& line)
{
    const QString* code = column == 80 ? &line.LNO : column == 82 ? &line.FNO : column == 84 ? &line.FDO : &line.FNO2;
    if (code->isEmpty())
        return QString();
    // The column and the unit are part of the key because one code can name different parties in
    // different roles or units.
    const QString key = QString::number(column) + u'\t' + line.HDO + u'\t' + *code;
    const auto found = m_names.constFind(key);
    if (found != m_names.constEnd())
        return *found;
    QString name;
    bool known = false;
    const int c = m_nDocClass, k = m_nDocKind, s = m_nDocSign;
    if (column == 80)
        known = line.CheckWarehouse(m_pDb, c, k, s, &name, nullptr);
    else if (column == 82)
        known = line.CheckCounterpart(m_pDb, c, k, s, &name, nullptr);
    else if (column == 84)
        known = line.CheckAccountingUnit(c, k, s, &name, nullptr);
    else
        known = line.CheckSecondCounterpart(m_pDb, c, k, s, &name, nullptr);
    if (!known)
        name.clear();
    m_names.insert(key, name);
    return name;
}

// ----- Rows ------------------------------------------------------------------------------------

void CChMxbDoc::SetCell(int row, int id, const QString& text)
{
    // Hidden columns and rows outside the grid are ignored, so callers write their cells without
    // testing first.
    const int column = Shown(id);
    if (column >= 0 && row >= 0 && row < m_rows.size() && column < m_rows[row].size())
        m_rows[row][column] = text;
}

void CChMxbDoc::FillRowsFromRecords()
{
    QString message;
    // Called for its marks on the notes; the message is not shown, and stop is false so that the
    // check does not end at the first bad note.
    ValidateHeadNotes(message, false);
    int direction = 1;
    ForEachNote(&direction);

    QStringList codes;
    QHash<QString, bool> seen;
    for (const CStockDocEngine& r : std::as_const(m_records)) {
        if (!r.KNO.isEmpty() && !seen.contains(r.KNO)) {
            seen.insert(r.KNO, true);
            codes.append(r.KNO);
        }
    }
    const bool read = LoadItemCache(codes);
    const ColumnTable bulk(this);

    m_rows.clear();
    m_rowFlags.clear();
    m_rows.reserve(m_records.size());
    m_rowFlags.reserve(m_records.size());
    for (int i = 0; i < m_records.size(); ++i) {
        m_rows.append(QStringList());
        m_rowFlags.append(QString());
    }
    CCh none;
    for (int i = 0; i < m_records.size(); ++i) {
        CStockDocEngine& r = m_records[i];
        const auto found = m_itemIndex.constFind(r.KNO);
        // Stays kLookupNone when the read succeeded but the code is not in the catalogue, which
        // keeps an unknown code apart from a read that failed.
        unsigned flags = CStockDocEngine::kLookupNone;
        if (r.KNO.isEmpty()) {
            flags = CStockDocEngine::kLookupEmpty;
        } else if (!read && found == m_itemIndex.constEnd()) {
            flags = CStockDocEngine::kLookupFailed;
        } else if (found != m_itemIndex.constEnd()) {
            flags = CStockDocEngine::kLookupByCode;
        }
        const CCh* use = &none;
        // The iterator is dereferenced below, so of the values set above only kLookupByCode may
        // carry bit 0x10.
        if (flags & 0x10) {
            // The cache holds catalogue records (copies keep their class).
            use = static_cast<const CCh*>(&m_itemCache[*found]);
            const double factor = use->NumValue(CCh::kFactor);
            // Lines in the big unit are converted by its factor: 24 with a factor of 12 become 2.
            // The record itself is changed, so a second fill from the same records would divide
            // again; they must be fetched anew first. A factor of zero leaves the figures as they
            // are.
            if (r.DW != 0 && qAbs(factor) > kNil) {
                r.NU /= factor;
                r.KNU0 /= factor;
                r.KNU1 /= factor;
            }
        } else {
            none.ClearValues();
            none.CodeValue() = r.KNO;
        }
        FillRow(*use, r, flags, i);
    }
    m_bCachesLoaded = false;
}

// Lays out one row from an item and a line: the hidden cells keep the item's data whichever
// columns are shown, so ReadRow can rebuild it, and SetCell then fills the visible ones. Rows are
// added up to the one asked for; a negative row is ignored.
void CChMxbDoc::FillRow(const CCh& item, const CStockDocEngine& line, unsigned flags, int row)
{
    if (row < 0)
        return;
    while (m_rows.size() <= row) {
        m_rows.append(QStringList());
        m_rowFlags.append(QString());
    }
    // The row must get its full width here, since the hidden cells below are written by index
    // without a bounds check.
    MakeEmptyRow(m_rows[row], m_rowFlags[row]);
    QStringList& cells = m_rows[row];
    const int h = m_nShownColumns;
    // The value -2 means not looked up yet; a negative result afterwards means the catalogue has
    // no such column.
    if (m_nMnemonicId == -2)
        m_nMnemonicId = item.FindColumn(QStringLiteral("ZJM"));
    const int mnemonic = m_nMnemonicId;
    // ReadRow splits these seven texts by position, so the order must match there and an absent
    // ZJM still leaves its empty place.
    cells[h + 0] = item.NameValue() + u'\n' + item.TextValue(CCh::kSpec) + u'\n' + item.TextValue(CCh::kOrigin) + u'\n'
                   + (mnemonic >= 0 ? item.TextValue(mnemonic) : QString()) + u'\n' + item.TextValue(CCh::kBarCode)
                   + u'\n' + item.TextValue(CCh::kPosition) + u'\n' + item.TextValue(CCh::kNote);
    cells[h + 1] = item.TextValue(CCh::kUnit) + u'\n' + item.TextValue(CCh::kBigUnit) + u'\n'
                   + Lf(item.NumValue(CCh::kFactor));
    const int method = item.Group3Value(CCh::kCostMethod);
    const int other = item.Group3Value(CCh::kOtherMethod);
    // One decimal digit each for the first three: method 1, 3 quantity and 4 price decimals and
    // other method 2 give 2431. Each of those three must stay below 10 for ReadRow to take them
    // apart.
    cells[h + 2] = QString::number(method + 10 * item.IntValue(CCh::kQtyDecimals)
                                   + 100 * item.IntValue(CCh::kPriceDecimals) + 1000 * other);
    cells[h + 3] = Lf(item.NumValue(CCh::kInputTax)) + u'\n' + Lf(item.NumValue(CCh::kOutputTax));
    cells[h + 4] = QString::number(flags);
    // A bit mask: 1 batch, 2 expiry and 4 identity number, the last standing for cost method 2.
    cells[h + 10] = QString::number(other + (method == 2 ? 4 : 0));
    if (m_nDocKind == 0 && m_nDocSign < 0 && !item.CodeValue().isEmpty() && m_priceKinds.GetSize() > 0
        && (flags & 0x10))
        cells[h + 11] = PriceLines(item.CodeValue());

    const QString code = (flags & 0x10) ? item.CodeValue() : line.KNO;
    SetCell(row, 1, code);
    const int codeColumn = Shown(1);
    if (codeColumn >= 0 && codeColumn < m_rowFlags[row].size())
        m_rowFlags[row][codeColumn] = (flags & 0x10) ? u'0' : u'1';
    SetCell(row, 2, item.GetNameWithOrigin());
    SetCell(row, 3, item.NameValue());
    SetCell(row, 4, item.TextValue(CCh::kSpec));
    if (m_nListMode == 2)
        SetCell(row, 5, item.GetBigUnitText());
    else
        SetCell(row, 5, line.DW != 0 ? item.TextValue(CCh::kBigUnit) : item.TextValue(CCh::kUnit));
    SetCell(row, 6, item.TextValue(CCh::kOrigin));
    SetCell(row, 7, item.TextValue(CCh::kPosition));
    SetCell(row, 8, item.TextValue(CCh::kBarCode));
    SetCell(row, 9, line.PNO);
    SetCell(row, 10, line.QNO);
    SetCell(row, 11, line.MNO);

    FillAmountCells(item, line, flags, row, 20);
    if (m_bSwitches[ShowYearToDate] && row < m_periodRecords.size())
        FillAmountCells(item, m_periodRecords[row], flags, row, 30);
    SetCell(row, 19, line.MRY);

    // Header data goes only on the first line of a document: of three lines in rows 5 to 7, row 5
    // gets it. A row beyond the records has no previous record to compare and is treated as a new
    // document.
    if (m_nListMode == 0
        && (row == 0 || row > m_records.size() || !line.IsSameDocument(m_records[row - 1], m_nDocClass))) {
        SetCell(row, 90, line.T.left(4));
        SetCell(row, 91, line.T.mid(4, 2));
        SetCell(row, 92, line.T.mid(6));
        if (!line.DH.isEmpty())
            SetCell(row, 93, GetBusinessTypeShortName(0, m_nDocKind, m_nDocSign) + line.DH);
        SetCell(row, 80, line.LNO);
        SetCell(row, 81, CachedName(80, line));
        SetCell(row, 82, line.FNO);
        SetCell(row, 83, CachedName(82, line));
        SetCell(row, 84, line.FDO);
        SetCell(row, 85, CachedName(84, line));
        SetCell(row, 86, line.FNO2);
        SetCell(row, 87, CachedName(86, line));
    }
    // Field numbers outside 0 to 9 are skipped, here and in ReadRow, because they index the line's
    // NT.
    for (const CBookCardField& f : GetLineFieldDefs())
        if (f.rn >= 0 && f.rn < 10)
            SetCell(row, m_nExtraFieldBase + f.rn, line.NT[f.rn]);

    if (m_nListMode == 2 && m_nDocClass != 0) {
        const bool withTax = m_nDocSign > 0 ? m_bSwitches[CostInclTax] : m_bSwitches[SalesInclTax];
        const int p = item.IntValue(CCh::kPriceDecimals);
        const QList<double>* v = m_summaryValues;
        if (row < v[0].size())
            SetCell(row, 60, Text(v[0][row] - (withTax ? 0 : v[1].value(row)), p));
        if (row < v[2].size())
            SetCell(row, 61, Text(v[2][row] - (withTax ? 0 : v[3].value(row)), p));
    }
}

// Fills one block of cells, ids 20 to 28 with 40 and 41 for the period, 30 to 38 with 50 and 51
// for the year to date. Only the period block also writes hidden cells 5 to 9, from which ReadRow
// recovers amounts whose columns are hidden.
void CChMxbDoc::FillAmountCells(const CCh& item, const CStockDocEngine& line, unsigned flags, int row, int base)
{
    Q_UNUSED(flags);
    const int q = item.IntValue(CCh::kQtyDecimals);
    const int p = item.IntValue(CCh::kPriceDecimals);
    const int h = m_nShownColumns;
    QStringList& cells = m_rows[row];
    const bool period = base == 20;
    const bool summary = m_nListMode == 2;
    SetCell(row, base + 20, Text(line.KNU0, q));
    SetCell(row, base + 21, Text(line.KNU1, q));
    SetCell(row, base, summary ? item.FormatQtyByUnits(line.NU) : Text(line.NU, q));
    const bool hasQuantity = qAbs(line.NU) > kNil;

    // The stored amount includes the tax: 113 with a tax of 13 shows 100 when CostInclTax is off,
    // and a quantity of 4 gives the price 25.
    const double a = line.MY - (m_bSwitches[CostInclTax] ? 0 : line.TAX);
    QString price;
    if (hasQuantity)
        price = summary ? item.FormatPriceByUnits(line.NU, a) : Text(a / line.NU, p);
    if (period)
        cells[h + 5] = price;
    SetCell(row, base + 1, price);
    SetCell(row, base + 2, Text(a, 2));
    if (period)
        cells[h + 6] = Text(a, 2);
    SetCell(row, base + 3, Text(line.TAX, 2));
    if (period)
        cells[h + 7] = Text(line.TAX, 2);
    SetCell(row, base + 6, DoubleToText(line.MYPERCENT));
    const double s = line.MYS - (m_bSwitches[SalesInclTax] ? 0 : line.TAXS);
    SetCell(row, base + 7, Text(s, 2));
    // The gross amount is worked back from the net: 90 at a rate of 10 gives 90 / 0.9 = 100. At a
    // rate of 100 the divisor would be zero, so the net amount is used.
    const double g = qAbs(line.MYPERCENT - 100) > kNil ? s / (1 - line.MYPERCENT * 0.01) : s;
    SetCell(row, base + 5, Text(g, 2));
    if (period)
        cells[h + 8] = Text(g, 2);
    const double sales = PriceFromNetAmount(base) ? s : g;
    if (hasQuantity)
        SetCell(row, base + 4, summary ? item.FormatPriceByUnits(line.NU, sales) : Text(sales / line.NU, p));
    SetCell(row, base + 8, Text(line.TAXS, 2));
    if (period)
        cells[h + 9] = Text(line.TAXS, 2);
}

// Decides from the layout which amount the sales price belongs to, so moving or hiding a column
// can change the price shown.
bool CChMxbDoc::PriceFromNetAmount(int base) const
{
    const int price = Shown(base + 4);
    const int gross = Shown(base + 5);
    const int net = Shown(base + 7);
    if (gross < 0)
        return true;
    if (net < 0)
        return false;
    if (price < 0)
        return gross >= net;
    // A price between the two amounts belongs to the one on its right.
    if (gross < price && price < net)
        return true;
    if (net < price && price < gross)
        return false;
    // With both amounts on the same side the nearer one counts: price at 4, gross at 5 and net at
    // 7 compare 1 with 3, so the gross amount is used.
    return qAbs(gross - price) >= qAbs(net - price);
}

// ----- Reading rows back -----------------------------------------------------------------------

void CChMxbDoc::ReadRow(int row, CCh& item, CStockDocEngine& line, unsigned& flags) const
{
    // Reverses FillRow. The item is first rebuilt from the hidden cells, then shown cells replace
    // the kept values, so edits win; the opposite order would lose them.
    line.Reset();
    item.ClearValues();
    const auto cell = [this, row](int id, bool* shown = nullptr) {
        const int column = Shown(id);
        if (shown)
            *shown = column >= 0;
        return column >= 0 ? m_rows.value(row).value(column) : QString();
    };
    const QStringList texts = HiddenCell(row, 0).split(u'\n');
    if (m_nMnemonicId == -2)
        m_nMnemonicId = item.FindColumn(QStringLiteral("ZJM"));
    const int mnemonic = m_nMnemonicId;
    item.NameValue() = texts.value(0);
    item.TextValue(CCh::kSpec) = texts.value(1);
    item.TextValue(CCh::kOrigin) = texts.value(2);
    if (mnemonic >= 0)
        item.TextValue(mnemonic) = texts.value(3);
    item.TextValue(CCh::kBarCode) = texts.value(4);
    item.TextValue(CCh::kPosition) = texts.value(5);
    item.TextValue(CCh::kNote) = texts.value(6);
    const QStringList units = HiddenCell(row, 1).split(u'\n');
    item.TextValue(CCh::kUnit) = units.value(0);
    item.TextValue(CCh::kBigUnit) = units.value(1);
    item.NumValue(CCh::kFactor) = TextToDouble(units.value(2));
    const int packed = TextToInt(HiddenCell(row, 2));
    item.Group3Value(CCh::kOtherMethod) = packed / 1000;
    item.IntValue(CCh::kPriceDecimals) = packed / 100 % 10;
    item.IntValue(CCh::kQtyDecimals) = packed / 10 % 10;
    item.Group3Value(CCh::kCostMethod) = packed % 10;
    const QStringList rates = HiddenCell(row, 3).split(u'\n');
    item.NumValue(CCh::kInputTax) = TextToDouble(rates.value(0));
    item.NumValue(CCh::kOutputTax) = TextToDouble(rates.value(1));
    flags = unsigned(TextToInt(HiddenCell(row, 4)));
    const int tracking = TextToInt(HiddenCell(row, 10));
    item.Group3Value(CCh::kCostMethod) = (tracking & 4) ? 2 : 0;
    item.Group3Value(CCh::kOtherMethod) = tracking & 3;

    bool shown = false;
    const QString code = cell(1);
    line.KNO = code;
    item.CodeValue() = code;
    QString text = cell(3, &shown);
    if (shown)
        item.NameValue() = text;
    text = cell(4, &shown);
    if (shown)
        item.TextValue(CCh::kSpec) = text;
    const QString unit = cell(5);
    line.DW = !item.TextValue(CCh::kBigUnit).isEmpty() && unit == item.TextValue(CCh::kBigUnit) ? 1 : 0;
    text = cell(6, &shown);
    if (shown)
        item.TextValue(CCh::kOrigin) = text;
    text = cell(7, &shown);
    if (shown)
        item.TextValue(CCh::kPosition) = text;
    text = cell(8, &shown);
    if (shown)
        item.TextValue(CCh::kBarCode) = text;
    line.PNO = cell(9);
    line.QNO = cell(10);
    line.MNO = cell(11);
    const int q = item.IntValue(CCh::kQtyDecimals);
    line.KNU0 = RoundDouble(TextToDouble(cell(40)), q);
    line.KNU1 = RoundDouble(TextToDouble(cell(41)), q);
    line.NU = m_nListMode == 2 ? item.ParseQtyByUnits(cell(20)) : RoundDouble(TextToDouble(cell(20)), q);

    const auto amount = [&](int id, int hidden) {
        bool on = false;
        const QString t = cell(id, &on);
        return RoundDouble(TextToDouble(on ? t : HiddenCell(row, hidden)), 2);
    };
    line.TAX = amount(23, 7);
    line.MY = amount(22, 6) + (m_bSwitches[CostInclTax] ? 0 : line.TAX);
    // The sales side: the gross amount (shown or kept), the net amount and the rate as shown,
    // each missing one derived from the others; the row keeps MYM and MYS with tax.
    line.TAXS = amount(28, 9);
    const bool withTax = m_bSwitches[SalesInclTax] != 0;
    const double gross = amount(25, 8);
    bool netShown = false, rateShown = false;
    const QString netText = cell(27, &netShown);
    const QString rateText = cell(26, &rateShown);
    double net = netShown ? RoundDouble(TextToDouble(netText), 2) : gross;
    // The shown rate is taken as it is; otherwise gross 100 and net 90 give 10. A gross amount
    // near zero gives no rate.
    if (rateShown)
        line.MYPERCENT = TextToDouble(rateText);
    else if (netShown && qAbs(gross) > 0.001)
        line.MYPERCENT = (gross - net) * 100 / gross;
    const bool discounted = qAbs(line.MYPERCENT - 100) > kNil;
    const double d = line.MYPERCENT * 0.01;
    if (!netShown && discounted)
        net = RoundDouble(gross * (1 - d), 2);
    line.MYS = net + (withTax ? 0 : line.TAXS);
    // The tax belongs to the net amount and is raised to the level of the gross: at rate 10 a tax
    // of 11.7 becomes 13, and gross 100 is kept as 113.
    line.MYM = RoundDouble(gross + (withTax ? 0 : discounted ? line.TAXS / (1 - d) : line.TAXS), 2);
    line.MRY = cell(19);
    for (const CBookCardField& f : GetLineFieldDefs())
        if (f.rn >= 0 && f.rn < 10)
            line.NT[f.rn] = cell(m_nExtraFieldBase + f.rn);
}

// Holds an item tracked by identity number at one piece: 5 or -3 becomes 1, while 1 and -1 stay. A
// zero is raised to 1 only when the column passed in is the code column, and otherwise stays zero.
void CChMxbDoc::ForceIdentityQuantity(const CCh& item, CStockDocEngine& line, int column) const
{
    if (m_nDocClass != 0 || item.Group3Value(CCh::kCostMethod) != 2)
        return;
    if (qAbs(qAbs(line.NU) - 1) > kNil && (qAbs(line.NU) > kNil || column == FindValueColumn(1)))
        line.NU = 1;
}

void CChMxbDoc::SaveRows(CKxTabArray& items, CStockDocEngineArray& lines, QList<unsigned>& flags) const
{
    items.RemoveAll();
    lines.clear();
    flags.clear();
    const ColumnTable bulk(this);
    // One catalogue record for all rows: making one reads the catalogue's column list.
    CCh item;
    for (int i = 0; i < m_rows.size(); ++i) {
        CStockDocEngine line;
        unsigned f = 0;
        ReadRow(i, item, line, f);
        items.Add(item);
        lines.append(line);
        flags.append(f);
    }
}

void CChMxbDoc::RestoreRows(const CKxTabArray& items, const CStockDocEngineArray& lines, const QList<unsigned>& flags)
{
    const int count = int(lines.size());
    m_rows = QList<QStringList>(count);
    m_rowFlags = QStringList(count, QString());
    const ColumnTable bulk(this);
    // The price lines of the restored items are read once for all of them.
    QStringList codes;
    QHash<QString, bool> seen;
    for (int i = 0; i < count && i < items.GetSize(); ++i) {
        const QString code = items[i].CodeValue();
        if (!code.isEmpty() && !seen.contains(code)) {
            seen.insert(code, true);
            codes.append(code);
        }
    }
    if (m_nDocKind == 0 && m_nDocSign < 0 && m_priceKinds.GetSize() > 0) {
        LoadItemCache(codes);
    } else {
        // Nothing to read: the items come with the rows.
        m_itemCache.RemoveAll();
        m_itemIndex.clear();
        m_priceLines.clear();
        m_names.clear();
        m_bCachesLoaded = true;
    }
    CCh item;
    for (int i = 0; i < count; ++i) {
        // Clearing keeps the previous row's data out of a row that has no saved item.
        item.ClearValues();
        if (i < items.GetSize())
            item.CopyValuesFrom(items[i]);
        // A row without saved flags gets 0, which FillRow shows as a code not found. In list mode
        // 0 m_records must still be in step with the rows, as FillRow compares neighbours there.
        FillRow(item, lines[i], flags.value(i), i);
    }
    m_bCachesLoaded = false;
}

void CChMxbDoc::UpdateTrackingFlagsFromRecords()
{
    m_bSwitches[HasBatch] = m_bSwitches[HasExpiry] = m_bSwitches[HasIdentity] = 0;
    // The columns apply only to class 0 or kind 6 and not to the summary; they stay off otherwise.
    if (m_nListMode == 2 || !(m_nDocClass == 0 || m_nDocKind == 6))
        return;
    for (const CStockDocEngine& r : std::as_const(m_records)) {
        if (!r.PNO.isEmpty())
            m_bSwitches[HasBatch] = 1;
        if (!r.QNO.isEmpty())
            m_bSwitches[HasExpiry] = 1;
        if (!r.MNO.isEmpty())
            m_bSwitches[HasIdentity] = 1;
    }
}

// Goes by what the items call for and not by the numbers entered, so a column shows before it is
// filled in. Rows with masks 1 and 4 give 5, which turns on batch and identity number.
int CChMxbDoc::UpdateTrackingFlagsFromRows()
{
    m_bSwitches[HasBatch] = m_bSwitches[HasExpiry] = m_bSwitches[HasIdentity] = 0;
    if (m_nListMode == 2 || !(m_nDocClass == 0 || m_nDocKind == 6))
        return 0;
    int mask = 0;
    for (int i = 0; i < m_rows.size(); ++i)
        mask |= TextToInt(HiddenCell(i, 10)) & 7;
    m_bSwitches[HasBatch] = (mask & 1) ? 1 : 0;
    m_bSwitches[HasExpiry] = (mask & 2) ? 1 : 0;
    m_bSwitches[HasIdentity] = (mask & 4) ? 1 : 0;
    return mask;
}
