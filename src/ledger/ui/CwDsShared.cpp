/*
 * Prepares date spans, moves marks, authors and header values between grid cells and voucher
 * records, and guards the start of a save. The functions keep no state of their own: the caller
 * passes in rows, cell indexes and the closed-month count. For a save, the count read earlier with
 * LoadClosedMonths goes to LockForSave; lines are then built under the lock, and a refusal
 * recorded by Fault reaches the user through ShowFault. Hidden cells are addressed behind the
 * shown columns, so their indexes depend on the journal's layout.
 */
#include "CwDsShared.h"

#include "CwDsDoc.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDoc.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxPeriodControls.h"
#include "KxPrompt.h"
#include "OperatingEnvironment.h"
#include "ThirdView.h"
#include "VoucherBook.h"
#include "VoucherRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>

#include <algorithm>

namespace cwds {

int ColumnId(const CKxDoc* doc, int column)
{
    // The shown column is first translated to its place in the definition. A type of 121 gives id
    // 21; a column without a place, or with one beyond the definition, gives -1.
    const int position = doc->m_columnPositions.value(column, -1);
    return position >= 0 && position < doc->m_def.aColumns.size() ? doc->m_def.aColumns.at(position).nType % 100 : -1;
}

int CategoryWidth(CKxDatabase* db)
{
    QList<CVoucherCategory> categories;
    // The width stays 0 when no category is loaded. Codes are trimmed so that padding does not
    // widen the column.
    int width = 0;
    if (CVoucherCategory::LoadVoucherCategories(db, &categories) > 0) {
        for (const CVoucherCategory& c : std::as_const(categories))
            width = std::max(width, int(c.CNO.trimmed().size()));
    }
    return width;
}

void EnsureCells(QStringList& row, int count)
{
    while (row.size() < count)
        row.append(QString());
}

void DefaultOpenParameters(QStringList& parameters, int count)
{
    // A list of the right length is kept as it is, even with empty entries. The count must be at
    // least 2, because the two months are written by index.
    if (parameters.size() == count)
        return;
    parameters = QStringList(count, QString());
    const QString month = NormalizeDateCode(QString()).left(6);
    parameters[0] = month;
    parameters[1] = month;
}

void DialogSpan(const QString typed[2], QString* from, QString* to)
{
    *from = typed[0];
    *to = typed[1];
    // Only six-character values are completed: 202402 for both ends becomes 20240201 and 20240229.
    // A full date passes unchanged. A month that does not exist, such as 202413, cannot give a
    // last day and gets 01 appended.
    if (from->size() == 6)
        *from += QStringLiteral("01");
    if (to->size() == 6) {
        const QDate first(TextToInt(to->left(4)), TextToInt(to->mid(4, 2)), 1);
        *to = first.isValid() ? first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyyMMdd"))
                              : *to + QStringLiteral("01");
    }
}

void SetPeriodTexts(CKxPeriodControls& controls, const QString& from, const QString& to)
{
    controls.m_strYear1 = from.left(4);
    controls.m_strMonth1 = from.mid(4, 2);
    // The day is whatever follows the sixth character, so a plain month leaves it empty.
    controls.m_strDay1 = from.mid(6);
    controls.m_strYear2 = to.left(4);
    controls.m_strMonth2 = to.mid(4, 2);
    controls.m_strDay2 = to.mid(6);
}

void TypedDates(const CKxPeriodControls& controls, QString typed[2])
{
    // Both ends are joined whether or not the range box is ticked; ChosenDates is the one that
    // respects it.
    typed[0] = controls.m_strYear1 + controls.m_strMonth1 + controls.m_strDay1;
    typed[1] = controls.m_strYear2 + controls.m_strMonth2 + controls.m_strDay2;
}

void ChosenDates(const CKxPeriodControls& controls, QString dates[2])
{
    dates[0] = controls.m_strYear1 + controls.m_strMonth1 + controls.m_strDay1;
    dates[1] = controls.m_bRange ? controls.m_strYear2 + controls.m_strMonth2 + controls.m_strDay2 : dates[0];
}

QHBoxLayout* MakePeriodRow(QWidget* parent)
{
    auto* period = new QHBoxLayout;
    for (int id : {2007, 2008, 2009}) {
        auto* box = new QComboBox(parent);
        KxSetControlId(box, id);
        period->addWidget(box);
    }
    auto* range = new QCheckBox(QStringLiteral("至"), parent);
    KxSetControlId(range, 2013);
    period->addWidget(range);
    for (int id : {2010, 2011, 2012}) {
        auto* box = new QComboBox(parent);
        KxSetControlId(box, id);
        period->addWidget(box);
    }
    period->addStretch(1);
    return period;
}

QCheckBox* MakeExternalModeBox(QWidget* parent)
{
    auto* mode = new QCheckBox(QStringLiteral("与外部对账模式"), parent);
    KxSetControlId(mode, 1102);
    return mode;
}

bool Fault(int* row, int* column, QString* message, int faultRow, int faultColumn, const QString& text)
{
    // Each output may be null if the caller does not need it. A negative column is recorded as 0
    // so that the cursor has a cell to go to.
    if (row)
        *row = faultRow;
    if (column)
        *column = faultColumn < 0 ? 0 : faultColumn;
    if (message)
        *message = text;
    return false;
}

bool TakeMarkAndAuthor(const QString& markText, const QString& author, CVoucherHeader& header, CVoucherLine& line)
{
    QString mark = markText.trimmed();
    if (mark.isEmpty() || mark == QStringLiteral("0"))
        mark = QStringLiteral("3");
    // "2" is accepted, while "4" and "x" are refused. On refusal line.DZ has already been
    // overwritten, but the author fields are untouched.
    bool numeric = false;
    line.DZ = mark.toInt(&numeric);
    if (!numeric || line.DZ < 1 || line.DZ > 3)
        return false;
    line.OPNO = author.trimmed();
    if (line.OPNO.isEmpty())
        line.OPNO = KxContext().GetOperatorCode();
    header.OPP = line.OPNO;
    return true;
}

void FillRowStamp(QStringList& row, CVoucherHeader& header, const CVoucherLine& line, int month, int day,
                  int number, int bill, int mark)
{
    // Columns that are negative or beyond the row are skipped, so a form may leave out any of
    // these cells. A header date of 20240315 gives month 03 and day 15.
    auto set = [&row](int column, const QString& text) {
        if (column >= 0 && column < row.size())
            row[column] = text;
    };
    set(month, header.T.mid(4, 2));
    set(day, header.T.mid(6, 2));
    set(number, header.CER);
    set(bill, header.DecodeSourceDocument());
    set(mark, QString::number(line.DZ));
}

int LoadClosedMonths(CKxDatabase* db)
{
    COperatingEnvironment& env = GetAppEnvironment();
    // The table is read again on each call, so a month closed by someone else in the meantime is
    // noticed.
    env.LoadSystemTable(db);
    return env.m_nMM;
}

bool LockForSave(CKxDatabase* db, CLedgerBookContext& engine, int closedMonths)
{
    // The closed months are compared after the lock is obtained, not before. When the count has
    // grown, the lock is released before the message, so it is not held while the user reads it.
    if (!db->LockExclusiveWrite(engine.GetLineTable(false), QStringLiteral("保存单式账")))
        return false;
    if (LoadClosedMonths(db) > closedMonths) {
        db->UnlockExclusiveWrite();
        KxError(QStringLiteral("有人做过月结，不能再保存！"));
        return false;
    }
    return true;
}

void ShowFault(CKxDoc* doc, int row, int column, const QString& message)
{
    for (IKxDocView* view : doc->GetViews()) {
        if (auto* grid = dynamic_cast<CKxFormView*>(view))
            grid->SetCurrentCell(row, column, QStringLiteral("TEXT"));
    }
    if (!message.isEmpty())
        KxError(message);
}

bool EditableByAuthor(const QStringList& cells, int sourceCell, int authorCell)
{
    if (TextToInt(cells.value(sourceCell)) != 0)
        return false;
    const QString author = cells.value(authorCell).trimmed();
    return author.isEmpty() || author == KxContext().GetOperatorCode();
}

QColor CellTextColor(bool editable, const QString& flags, int column)
{
    // The lock colour takes precedence over the flag. A flag string shorter than the column counts
    // as not flagged.
    if (!editable)
        return QColor(127, 127, 127);
    if (column < flags.size() && flags.at(column) != QLatin1Char('0'))
        return QColor(0, 0, 255);
    return QColor();
}

void StoreMark(QStringList& cells, int cellCount, int markCell, int markTextCell, const QString& text)
{
    // The row is padded before the two indexed writes; cellCount must therefore be greater than
    // both indexes.
    EnsureCells(cells, cellCount);
    cells[markCell] = text.trimmed();
    cells[markTextCell] = CCwDsDoc::MarkText(TextToInt(text.trimmed()));
}

void DrawMarkCell(CThirdView& view, const CKxDoc* doc, KxFormPaint& dc, int row, int column, int markTextCell)
{
    const int position = doc->m_columnPositions.value(column, -1);
    // A missing row or hidden cell gives an empty text instead of an index error.
    view.DrawCellTextByName(row, column, dc, doc->m_rows.value(row).value(doc->m_nShownColumns + markTextCell),
                            doc->m_aligns.value(position), QStringLiteral("TEXT"), 0, 0);
}

} // namespace cwds
