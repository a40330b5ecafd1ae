/*
 * Prints the fields of a pre-printed form at their stored positions, and a measuring chart for the
 * same paper. Stored rows belong to a form and a printer; when the current printer has none,
 * LoadFields has them created from the defaults that a derived class supplies. OnPreparePrinting
 * gathers fields and page settings and sets up the printer, then OnPrint puts the variables into
 * the texts and draws each field. Positions, paper sizes and offsets are in tenths of a millimetre
 * until Scales turns them into pixels.
 */
#include "PositionedPrintJob.h"

#include "KxApp.h"
#include "KxPrinterPage.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "PrintSettings.h"
#include "ReportHelper.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace {

const QChar kTextSeparator(7);

// Pixels in a tenth of a millimetre across and down on the painter's device.
void Scales(const QPainter& painter, double& sx, double& sy)
{
    // At 254 dpi a tenth of a millimetre is exactly one pixel, at 600 dpi about 2.36. Across and
    // down are kept apart because a printer's two resolutions may differ.
    const QPaintDevice* d = painter.device();
    sx = d->logicalDpiX() * 0.1 / 25.4;
    sy = d->logicalDpiY() * 0.1 / 25.4;
}

} // namespace

CPrintJob::~CPrintJob() = default;

// The base class knows no forms and no default fields. A derived class fills the three parallel
// lists and returns the number of entries.
int CPrintJob::GetPrintForms(QStringList&, QStringList&, QStringList&) const
{
    return 0;
}

int CPrintJob::GetDefaultFields(int, QStringList&, QStringList&, QStringList&) const
{
    return 0;
}

void CPrintJob::AddTextRow(QStringList& a, QStringList& b, QStringList& c, const QString& x, const QString& y,
                           const QString& z)
{
    a.append(x);
    b.append(y);
    c.append(z);
}

// The members go in as starting values and are replaced only when loading succeeds, so a failure
// leaves them as they were. The order of the five values must match SavePageSetup.
bool CPrintJob::LoadPageSetup(int form, CKxDatabase* db)
{
    int values[5] = {PaperWidth, PaperLength, OffsetX, OffsetY, Landscape};
    if (!LoadPrintPage(db, form, values))
        return false;
    PaperWidth = values[0];
    PaperLength = values[1];
    OffsetX = values[2];
    OffsetY = values[3];
    Landscape = values[4];
    return true;
}

bool CPrintJob::SavePageSetup(int form, CKxDatabase* db) const
{
    const int values[5] = {PaperWidth, PaperLength, OffsetX, OffsetY, Landscape};
    return SavePrintPage(db, form, values, QString::fromUtf8("纸张尺寸及打印偏移量"));
}

// Numbers the defaults from 1 by their place in the lists and passes them through FromParam, so
// they are read just like stored rows. The rows built here are not inserted anywhere.
QList<CPrintField> CPrintJob::BuildDefaultFields(int form) const
{
    QList<CPrintField> fields;
    QStringList names, texts, values;
    const int count = GetDefaultFields(form, names, texts, values);
    for (int i = 0; i < count && i < names.size(); ++i) {
        CSysCsParam row(Database, 1);
        row.Cs = form;
        row.CsN = i + 1;
        row.CsNa = names[i] + kTextSeparator + texts.value(i);
        row.CsVal = values.value(i);
        CPrintField field;
        field.FromParam(row);
        fields.append(field);
    }
    return fields;
}

// Replaces all rows of the form for the current printer by the defaults. Deleting and inserting
// share one transaction, so that a failed insert does not cost the printer its old rows.
bool CPrintJob::CreateDefaultFields(int form, CKxDatabase* db)
{
    const QString printer = GetCurrentPrinterName();
    QList<CSysCsParam> rows;
    QStringList numbers, names, pages;
    const int forms = GetPrintForms(numbers, names, pages);
    for (int i = 0; i < forms && i < numbers.size(); ++i) {
        if (numbers[i].trimmed().toInt() != form)
            continue;
        CSysCsParam row(db, 1);
        // Number 0 holds the form's name and page entry, not a field; LoadFields skips it.
        row.Set(form, 0, names.value(i), pages.value(i), printer);
        rows.append(row);
    }
    for (const CPrintField& field : BuildDefaultFields(form)) {
        // Defaults with flag 2 are not stored as fields; they only serve GetContentChoices.
        if (field.ChoiceFlag == 2)
            continue;
        CSysCsParam row(db, 1);
        row.Cs = form;
        row.LPO = printer;
        field.ToParam(row);
        rows.append(row);
    }
    CKxTransaction tx(db);
    CSysCsParam param(db, 1);
    if (!tx.IsActive() || !param.DeleteGroup(form, printer) || !CSysCsParam::InsertAll(rows, db))
        return false;
    return tx.Commit();
}

// Appends to the list without clearing it, and the result counts what was in it before, so callers
// should pass an empty one. After creating the defaults it reads the group again, to return the
// rows as they are stored.
int CPrintJob::LoadFields(int form, QList<CPrintField>& fields, CKxDatabase* db)
{
    CSysCsParam param(db, 1);
    QList<CSysCsParam> rows;
    if (param.LoadGroup(form, &rows, GetCurrentPrinterName()) <= 0) {
        if (!CreateDefaultFields(form, db))
            return int(fields.size());
        rows.clear();
        param.LoadGroup(form, &rows, GetCurrentPrinterName());
    }
    for (const CSysCsParam& row : rows) {
        if (row.CsN < 1)
            continue;
        CPrintField field;
        field.FromParam(row);
        fields.append(field);
    }
    return int(fields.size());
}

// Offers each distinct text once, in the order of first appearance, taken from defaults that
// contain exactly one "#" and do not have flag 1.
int CPrintJob::GetContentChoices(int form, QList<CPrintField>& fields) const
{
    fields.clear();
    QList<CPrintField> candidates;
    for (const CPrintField& field : BuildDefaultFields(form))
        if (field.ChoiceFlag != 1 && field.Text.count(QLatin1Char('#')) == 1)
            candidates.append(field);
    QStringList seen;
    for (const CPrintField& field : candidates) {
        if (seen.contains(field.Text))
            continue;
        seen.append(field.Text);
        const CPrintField* chosen = nullptr;
        for (const CPrintField& other : candidates)
            if (other.Text == field.Text && other.ChoiceFlag == 2) {
                chosen = &other;
                break;
            }
        // Without an entry of flag 2 the last one with this text wins, as the loop does not stop
        // early: flags 0, 2, 0 give the second entry, flags 0, 0 the last.
        if (!chosen)
            for (const CPrintField& other : candidates)
                if (other.Text == field.Text)
                    chosen = &other;
        fields.append(*chosen);
    }
    return int(fields.size());
}

void CPrintJob::AddVariable(const QString& name, const QString& value)
{
    VarNames.append(name);
    VarValues.append(value);
}

// Changes the first variable of this name; an unknown name is reported with false and not added.
bool CPrintJob::SetVariable(const QString& name, const QString& value)
{
    const qsizetype i = VarNames.indexOf(name);
    if (i < 0)
        return false;
    VarValues[i] = value;
    return true;
}

// Variables are replaced in the order they were added, each on the result of the one before. With
// "#1" ahead of "#12", a text "#12" would turn into the value of "#1" followed by "2", so longer
// names belong first. The texts are changed in place, so values must be set before printing
// starts.
void CPrintJob::SubstituteVariables()
{
    for (CPrintField& field : Fields)
        for (int i = 0; i < VarNames.size(); ++i)
            field.Text.replace(VarNames[i], VarValues.value(i));
}

bool CPrintJob::OnPreparePrinting(KxPrintInfo& info)
{
    if (!Database || FormNumber < 0)
        return false;
    // Fields put in by the caller are used as they are; only loaded ones are rid of the suppressed
    // entries.
    if (Fields.isEmpty()) {
        LoadFields(FormNumber, Fields, Database);
        Fields.removeIf([](const CPrintField& f) { return f.Suppressed != 0; });
        if (Fields.isEmpty())
            KxError(QString::fromUtf8("未定义打印字域！"));
    }
    // The result is not needed: without stored settings the members keep their present values.
    LoadPageSetup(FormNumber, Database);
    KxPrinterPage page;
    page.nPaperWidth = PaperWidth;
    page.nPaperLength = PaperLength;
    page.bLandscape = Landscape != 0;
    if (!KxApp().CreatePrinterDC(page))
        return false;
    info.nMinPage = 1;
    info.nMaxPage = 1;
    return PreparePrinting(info);
}

void CPrintJob::OnPrint(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(info);
    // Must come before the loop, as a text may become empty only through its variable and is then
    // skipped.
    SubstituteVariables();
    for (const CPrintField& field : Fields)
        if (!field.Text.isEmpty())
            DrawField(painter, field);
}

void CPrintJob::DrawField(QPainter& painter, const CPrintField& field)
{
    double sx = 0, sy = 0;
    Scales(painter, sx, sy);
    const double fontScale = sy * kPrintFontUnit;
    // Positions count from the paper's corner; the device starts at its printable corner.
    const int x = int((field.X + OffsetX - KxApp().GetPrinterOffsetX()) * sx);
    // With Y 300, a form offset of 20 and a printer offset of 42, the field lands 278 tenths below
    // the device's origin.
    const int y = int((field.Y + OffsetY - KxApp().GetPrinterOffsetY()) * sy);

    KxLogFont log;
    CReportHelper::GetDefaultLogFont(log);
    log.lfHeight = field.Height;
    log.lfWeight = field.Weight;
    log.lfItalic = static_cast<unsigned char>(field.Italic);
    log.lfUnderline = static_cast<unsigned char>(field.Underline);
    if (!field.Face.isEmpty())
        log.lfFaceName = field.Face;
    QFont font = KxFontFromLogFont(log, fontScale);
    if (field.Spacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, int(field.Spacing * fontScale));
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Measured for the printing device; screen metrics would give wrong widths and line heights.
    const QFontMetrics metrics(font, painter.device());
    const int lineHeight = metrics.height();
    QStringList lines;
    field.SplitLines(lines);
    // Several lines are centred on the place of a single one: three lines of 40 pixels start 40
    // higher, so the middle line begins at y.
    int top = y - (int(lines.size()) - 1) * lineHeight / 2;
    for (const QString& line : lines) {
        const int width = metrics.horizontalAdvance(line);
        // For x 500 and a width of 120, the text starts at 440 when centred (1), at 380 when it
        // ends at x (2), and at 500 otherwise.
        const int left = field.Align == 1 ? x - width / 2 : field.Align == 2 ? x - width : x;
        // drawText counts from the baseline, so the ascent is added to the top of the line.
        painter.drawText(QPoint(left, top + metrics.ascent()), line);
        top += lineHeight;
    }
    painter.restore();
}

bool CPrintChartJob::OnPreparePrinting(KxPrintInfo& info)
{
    // The chart has no fields of its own: only the form's paper.
    if (!Database || FormNumber < 0)
        return false;
    // Takes the same paper and orientation as the form, so that the chart lies on the sheet just
    // as the form will.
    LoadPageSetup(FormNumber, Database);
    KxPrinterPage page;
    page.nPaperWidth = PaperWidth;
    page.nPaperLength = PaperLength;
    page.bLandscape = Landscape != 0;
    if (!KxApp().CreatePrinterDC(page))
        return false;
    info.nMinPage = 1;
    info.nMaxPage = 1;
    return PreparePrinting(info);
}

void CPrintChartJob::OnPrint(QPainter& painter, KxPrintInfo& info)
{
    Q_UNUSED(info);
    double sx = 0, sy = 0;
    Scales(painter, sx, sy);
    const int ox = KxApp().GetPrinterOffsetX();
    const int oy = KxApp().GetPrinterOffsetY();
    // Only the printer's own offset is taken off. The form's print offsets are left out, so the
    // chart shows distances from the paper's edge.
    auto px = [&](int tenths) { return int((tenths - ox) * sx); };
    auto py = [&](int tenths) { return int((tenths - oy) * sy); };
    painter.setPen(QPen(Qt::black, 0));
    // Squares of 5 mm; each reaches one tenth past the start of the next, so that neighbours share
    // their lines.
    for (int x = 50; x < 2000; x += 50)
        for (int y = 50; y < 2400; y += 50)
            painter.drawRect(QRect(QPoint(px(x), py(y)), QPoint(px(x + 51), py(y + 51))));
    QFont font = painter.font();
    // Digits 3 mm high, but at least one pixel, since Qt does not accept a pixel size of 0.
    font.setPixelSize(qMax(1, int(30 * sy)));
    painter.setFont(font);
    for (int y = 200; y <= 2400; y += 200)
        painter.drawText(QPoint(px(0), py(y - 10)), QString::number(y));
    for (int x = 200; x <= 2000; x += 200) {
        const QString text = QString::number(x);
        const int width = painter.fontMetrics().horizontalAdvance(text);
        // Each number ends 2 mm left of the line it names, whatever its width.
        painter.drawText(QPoint(px(x - 20) - width, py(20) + painter.fontMetrics().ascent()), text);
    }
}
