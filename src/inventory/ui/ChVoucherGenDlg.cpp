/*
 * Feeds a selection of stock documents to the base voucher dialog: the lines come from the stock
 * engine, and the same key list later marks those documents as vouchered.
 */
#include "ChVoucherGenDlg.h"

#include "AccountingPeriods.h"
#include "KxUnitServices.h"
#include "StockDocEngine.h"

CChVoucherGenDlg::CChVoucherGenDlg(CKxDatabase* db, int kind, int sign, int step, const QStringList& keys,
                                   QWidget* parent)
    : CVoucherGenDlg(798, 1, db, 0, parent), m_nBusinessKind(kind), m_nSign(sign), m_nStep(step), m_arrKeys(keys)
{
    // An empty selection leaves the header date as the base set it. Otherwise the last key is
    // parsed, and the first six characters of its TT name the month whose date is fetched.
    if (!m_arrKeys.isEmpty()) {
        CStockDocEngine last;
        last.SetKeyFromKeyText(0, m_nBusinessKind, m_nSign, m_arrKeys.last());
        m_strDefaultDate = CAccountingPeriods(m_pDatabase, 1).GetMonthDateByCode(last.TT.left(6), 1);
        m_header.T = m_strDefaultDate;
    }
}

CChVoucherGenDlg::~CChVoucherGenDlg() = default;

bool CChVoucherGenDlg::BuildLines()
{
    CStockDocEngine engine;
    return engine.GenerateVoucherLines(m_pDatabase, m_nStep, m_nBusinessKind, m_nSign, m_arrKeys, &m_lines,
                                       &m_strMessage)
           != 0;
}

bool CChVoucherGenDlg::AfterWrite(int lineCount)
{
    Q_UNUSED(lineCount);
    CStockDocEngine engine;
    return engine.MarkDocumentsVouchered(m_pDatabase, m_nStep, m_nBusinessKind, m_nSign, m_arrKeys, m_header,
                                         &m_strMessage)
           != 0;
}

bool RunStockVoucherDialog(CKxDatabase* db, int kind, int sign, int step, const QStringList& keys,
                           const QString& unit, QWidget* parent)
{
    SetCurrentUnit(unit, true);
    int result = IDCANCEL;
    {
        // The inner block destroys the dialog before the unit is restored, so its constructor, its
        // run and its destructor all come under the same unit.
        CChVoucherGenDlg dlg(db, kind, sign, step, keys, parent);
        result = dlg.DoModal();
    }
    RestoreCurrentUnit();
    return result == IDOK;
}
