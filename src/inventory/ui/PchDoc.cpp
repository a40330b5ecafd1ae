/*
 * Builds and fills report grids whose rows stand for items, customers or fund accounts, and opens
 * further forms from the row under the cursor. The column makers number a column as a base plus a
 * field number, and the fillers look the same numbers up again, so both sides must agree on them.
 * The codes are read in one statement per table, then spread over the rows through a hash. The
 * codes the drill-downs need sit in cells after the shown columns; the view reads them through
 * KeyCell, checks the command again and hands the parameters to a replaceable opener.
 */
#include "PchDoc.h"

#include "AccountingPeriods.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "FormDataType.h"
#include "FormDefinition.h"
#include "ImageStore.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxImageShowDlg.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "LedgerMenus.h"
#include "StockDocEngine.h"
#include "StockReportVocabulary.h"

#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>

namespace {

constexpr int kPchModule = 7;
// Up to this many distinct codes are asked for by name; more read the unit's whole table, in
// the same one statement, so that the statement stays short on every engine.
constexpr int kPchCodesByName = 1000;

// Holds the one opener shared by all views. Being a static inside a function, it is made at the
// first call, and the returned reference lets SetDocumentOpener replace it in place.
CPchView::DocumentOpener& PchOpenerSlot()
{
    static CPchView::DocumentOpener opener = [](int templateNumber, int form, const QStringList& parameters) {
        return CFormDataType::OpenFormDocument(templateNumber, form, parameters) != nullptr;
    };
    return opener;
}

// The records of the table whose codes are among `codes`, for `unit` (its own records and,
// where the table has them, the public ones), read in one statement; `index` maps each code
// to its record, the unit's own before a public one. FALSE when the read failed.
bool PchLoadByCodes(CKxTab& table, CKxDatabase* db, int variant, const QStringList& codes, const QString& unit,
                 CKxTabArray& records, QHash<QString, int>& index)
{
    // Cleared before anything can return, so after an early exit or a failed read no row finds a
    // record left from an earlier call.
    index.clear();
    QSet<QString> wanted;
    for (const QString& c : codes) {
        if (!c.isEmpty())
            wanted.insert(c);
    }
    // Nothing to look up: an In list without entries would not be valid SQL.
    if (wanted.isEmpty())
        return true;
    QString where = table.BuildWhere(0, false, -1, &unit, 0, db);
    const QString column = table.GetCodeColumn();
    if (wanted.size() <= kPchCodesByName) {
        QStringList literals;
        for (const QString& c : std::as_const(wanted))
            literals.append(KxSqlLiteral(c, db));
        // A QSet has no fixed order; sorting gives the same statement text for the same codes.
        literals.sort();
        where += (where.isEmpty() ? QString() : QStringLiteral(" And ")) + column + QStringLiteral(" In (")
                 + literals.join(u',') + u')';
    }
    // The conditions are joined without the keyword, which goes in front only if there are any.
    if (!where.isEmpty())
        where = QStringLiteral(" Where ") + where;
    QList<QList<int>> none;
    if (!table.SelectRecordsWith(db, variant, where, QString(), QStringList(), records, none))
        return false;
    for (int i = 0; i < records.GetSize(); ++i) {
        const QString code = records[i].CodeValue();
        // The whole-table read also brings codes nobody asked for.
        if (!wanted.contains(code))
            continue;
        const auto found = index.constFind(code);
        // The unit's own record replaces a public one whatever the reading order. For unit 01, a
        // public record at 0 and an own one at 3 give 3; with the own one first, the later public
        // one is passed over.
        if (found == index.constEnd() || (records[*found].UnitValue() != unit && records[i].UnitValue() == unit))
            index.insert(code, i);
    }
    return true;
}

// The positions of the shown columns b .. b + count - 1 (-1 when hidden); FALSE when none.
bool PchShownPositions(const CKxDoc& doc, int b, int count, QList<int>& at)
{
    at.clear();
    bool any = false;
    for (int k = 0; k < count; ++k) {
        // Hidden columns add -1 too, so at[k] belongs to field k and the list has `count` entries
        // even when the result is FALSE.
        at.append(doc.FindValueColumn(b + k));
        any = any || at.back() >= 0;
    }
    return any;
}

} // namespace

CPchDoc::CPchDoc() = default;
CPchDoc::~CPchDoc() = default;

// ===== Column sets ===============================================================================

void CPchDoc::AddItemColumns(CFormDefinition& definition, int b)
{
    // The list order is the column order, while the offset without its 100 is the field number
    // that FillItemCells counts by. With b = 200, 单位 gets 304 and is field 4, 货位号 gets 206 and is
    // field 6. Changing an offset means changing the texts there as well.
    const struct
    {
        const char* spec;
        int offset;
        int fact;
    } columns[] = {
        {"存货代码/MDBSTRING/LEFT", 100, 1616}, {"品名及规格/MDBSTRING/LEFT", 101, 4040},
        {"名称/MDBSTRING/LEFT", 2, 3030},       {"规格/MDBSTRING/LEFT", 3, 2020},
        {"产地/MDBSTRING/LEFT", 5, 808},        {"条码/MDBSTRING/LEFT", 7, 4020},
        {"货位号/MDBSTRING/LEFT", 6, 1699},     {"单位/MDBSTRING/MID", 104, 606},
        {"存货备注/MDBSTRING/LEFT", 8, 2020},
    };
    for (const auto& c : columns)
        definition.AddColumn(b + c.offset, c.fact, 0, 0, QString::fromUtf8(c.spec));
}

void CPchDoc::AddCustomerColumns(CFormDefinition& definition, int b)
{
    // Offsets without their 100 run from 0 to 13 and match the positions FillCustomerColumns
    // writes; from 2 on they also follow the order of the table's text columns.
    const struct
    {
        const char* spec;
        int offset;
        int fact;
    } columns[] = {
        {"客户代码/MDBSTRING/LEFT", 100, 1630}, {"客户名称/MDBSTRING/LEFT", 101, 3030},
        {"客户全称/MDBSTRING/LEFT", 2, 5050},   {"地址/MDBSTRING/LEFT", 3, 5050},
        {"网址/MDBSTRING/MID", 4, 2020},        {"邮箱/MDBSTRING/LEFT", 5, 2020},
        {"联系人/MDBSTRING/LEFT", 6, 1010},     {"电话/MDBSTRING/LEFT", 7, 1515},
        {"税号/MDBSTRING/LEFT", 8, 1818},       {"账号/MDBSTRING/LEFT", 9, 1818},
        {"银行户名/MDBSTRING/LEFT", 10, 4040},  {"开户行名/MDBSTRING/LEFT", 11, 2020},
        {"开户行址/MDBSTRING/LEFT", 12, 4040},  {"客户备注/MDBSTRING/LEFT", 13, 2020},
    };
    for (const auto& c : columns)
        definition.AddColumn(b + c.offset, c.fact, 0, 0, QString::fromUtf8(c.spec));
}

void CPchDoc::AddAccountColumns(CFormDefinition& definition, int b)
{
    definition.AddColumn(b + 100, 1630, 0, 0, QStringLiteral("账户代码/MDBSTRING/LEFT"));
    definition.AddColumn(b + 101, 3030, 0, 0, QStringLiteral("账户名称/MDBSTRING/LEFT"));
    definition.AddColumn(b + 2, 2020, 0, 0, QStringLiteral("账户备注/MDBSTRING/LEFT"));
}

void CPchDoc::AddValueColumn(CFormDefinition& definition, int kind, int number, int shown,
                             const QString& prefix) const
{
    const QString title = SplitTextEvenly(8, prefix + GetReportValueColumnTitle(kind, m_pDb));
    // The last part becomes 0000 for kinds 0 and 1 and 0010 from kind 2 on, which marks the
    // amounts. The title goes in as UTF-8, as asprintf expects for %s.
    const QString spec = QString::asprintf("%s/NUMBER/RIGHT/00%d0", title.toUtf8().constData(), kind >= 2 ? 1 : 0);
    // std::min gives kinds 3 and 4 the same figure as 金额: 1010, 1212, then 1414. The two figures
    // after it are 0 and 6 for kind 0, 2 and 6 for kind 1, and 2 and 2 for the rest.
    definition.AddColumn(shown ? number + 100 : number, 1010 + 202 * std::min(kind, 2), kind == 0 ? 0 : 2,
                         kind <= 1 ? 6 : 2, spec);
}

void CPchDoc::SetPageFootFields(QList<CFormHeadNote>& notes)
{
    const struct
    {
        const char* name;
        int percent;
        const char* words;
    } fields[] = {
        {"页码", 88, "#normal_print第 #pp/#pt 页"}, {"套打页码", 89, ""}, {"单位", 0, "单位：#co_name"},
        {"主管", 50, "主管：#co_manager"},          {"打印员", 70, "打印：#cur_opr_name"},
    };
    // Appends without clearing, so a caller can put its own notes first; a second call on the same
    // list would double the fields.
    for (const auto& f : fields)
        notes.append(CFormHeadNote(1, 0, f.percent, 1, 0, QString::fromUtf8(f.name), QString::fromUtf8(f.words)));
}

void CPchDoc::SetTimeAndFootNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 44, 1, 0, QStringLiteral("时间"), QStringLiteral("#ch_t"));
    SetPageFootFields(definition.aNotes);
}

// ===== Cells =====================================================================================

QString CPchDoc::DescribeRowCode(QString& text, int row, int column, const QString& area, int key, int first,
                                 int last, CKxTab& table, int variant)
{
    text.clear();
    // A column that is not shown gives -1 and ends with an empty text, as does a position past the
    // definition.
    const int position = m_columnPositions.value(column, -1);
    if (area != QLatin1String("TEXT") || position < 0 || position >= m_def.aColumns.size())
        return text;
    // The column number modulo 100 is the field number if the base is a multiple of 100: 301 and
    // 201 both give field 1.
    const int field = m_def.aColumns[position].nType % 100;
    const QString code = KeyCell(row, key);
    if (field >= first && field <= last && !code.isEmpty()) {
        const QString unit = GetUnitCode();
        table.ValidateCodeInput(text, m_pDb, variant, &unit, code, 0);
    }
    return text;
}

void CPchDoc::GetItemCommandText(int command, bool& remove, QString& text)
{
    // The base goes first, so that its answer for the two item commands is overwritten here.
    CKxDoc::GetCommandText(command, remove, text);
    if (command == 43044) {
        remove = false;
        text = QStringLiteral("查存货明细账");
    } else if (command == 43050) {
        remove = false;
        text = QStringLiteral("图片");
    }
}

QStringList& CPchDoc::PeriodOpenTexts(int count)
{
    // Static because a reference to it is returned; documents without a template share this list.
    static QStringList none;
    QStringList& texts = m_pTemplate ? m_pTemplate->m_openModes : none;
    // Only the length is compared: texts of the right count are kept as the last caller left them.
    // `count` must be at least 2, since the first two entries are written.
    if (texts.size() != count) {
        texts = QStringList(count, QString());
        texts[0] = texts[1] = CAccountingPeriods::NormalizeDateCode(QString()).left(6);
    }
    return texts;
}

QString CPchDoc::KeyCell(int row, int key) const
{
    if (key < 0 || row < 0 || row >= m_rows.size())
        return QString();
    // With 5 shown columns, key 1 reads position 6. A row too short for it gives an empty text
    // through value().
    return m_rows[row].value(m_nShownColumns + key);
}

void CPchDoc::SetKeyCell(int row, int key, const QString& text)
{
    // Without this test, key -1 would address the last shown column and overwrite a visible cell.
    if (key >= 0)
        SetCell(row, m_nShownColumns + key, text);
}

void CPchDoc::SetCell(int row, int position, const QString& text)
{
    // Hidden columns come here as -1 and are dropped, so the fillers need no test of their own. A
    // row is not lengthened: its key cells must exist before they are set.
    if (position >= 0 && row >= 0 && row < m_rows.size() && position < m_rows[row].size())
        m_rows[row][position] = text;
}

bool ShowStockItemPictures(CKxDatabase* db, const QString& code, const QString& unit)
{
    if (code.isEmpty())
        return false;
    // Declared before the dialog and so destroyed after it.
    CImageDataArray images;
    if (CImageStore::ReadItemImages(db, 7, images, code, unit) == 0)
        return false;
    CKxImageShowDlg dlg;
    dlg.SetImages(images);
    dlg.DoModal();
    return true;
}

bool CPchDoc::ShowItemPictures(int row)
{
    // In a report without an item key KeyCell gives an empty code, and the result is FALSE.
    return ShowStockItemPictures(m_pDb, KeyCell(row, nItemKey), GetUnitCode());
}

// ===== Fillers ===================================================================================

QList<int> CPchDoc::ItemColumnPositions(int b) const
{
    QList<int> at;
    // The result is not needed: the list has nine entries even if no item column is shown.
    PchShownPositions(*this, b, 9, at);
    return at;
}

void CPchDoc::FillItemCells(int row, const CCh& item, int bigUnit, const QList<int>& at)
{
    // Ordered by field number, not by place in the grid; entry 4 is the unit, in its big-unit form
    // if `bigUnit` is set.
    const QString texts[9] = {item.CodeValue(),
                              item.GetNameWithOrigin(),
                              item.NameValue(),
                              item.TextValue(CCh::kSpec),
                              bigUnit ? item.GetBigUnitText() : item.TextValue(CCh::kUnit),
                              item.TextValue(CCh::kOrigin),
                              item.TextValue(CCh::kPosition),
                              item.TextValue(CCh::kBarCode),
                              item.TextValue(CCh::kNote)};
    for (int k = 0; k < 9 && k < at.size(); ++k)
        SetCell(row, at[k], texts[k]);
}

// Reads the catalogue even when the item columns are hidden, because callers need the decimals and
// factors for their own figures. The three arrays are appended to, so they must come in empty for
// entry i to belong to row i.
bool CPchDoc::FillItemColumns(int bigUnit, const QStringList& codes, QList<int>& quantityDecimals,
                              QList<int>& priceDecimals, QList<double>& factors, int b)
{
    const QList<int> at = ItemColumnPositions(b);
    CCh table;
    CKxTabArray records;
    QHash<QString, int> index;
    const int rows = int(m_rows.size());
    // Codes beyond the last row are not asked for. A list shorter than the rows gives empty codes
    // below, which the index never holds.
    const bool ok = PchLoadByCodes(table, m_pDb, 0, codes.mid(0, rows), GetUnitCode(), records, index);
    for (int i = 0; i < rows; ++i) {
        const auto found = index.constFind(codes.value(i));
        if (found == index.constEnd()) {
            quantityDecimals.append(0);
            priceDecimals.append(4);
            factors.append(0);
            continue;
        }
        // The cast relies on the records being CCh objects, as read through the CCh table above.
        const auto& item = static_cast<const CCh&>(records[*found]);
        quantityDecimals.append(item.IntValue(CCh::kQtyDecimals));
        priceDecimals.append(item.IntValue(CCh::kPriceDecimals));
        factors.append(item.NumValue(CCh::kFactor));
        FillItemCells(i, item, bigUnit, at);
    }
    return ok;
}

bool CPchDoc::FillCustomerColumns(const QStringList& codes, int b)
{
    QList<int> at;
    // This filler returns nothing but cells, so with all its columns hidden the read is spared.
    if (!PchShownPositions(*this, b, 14, at))
        return true;
    // The kind selects the table and the variant of the read alike: 1 for the receive side, 0 for
    // the pay side.
    const int kind = nSign < 1 ? 1 : 0;
    CChKh table(kind);
    CKxTabArray records;
    QHash<QString, int> index;
    const int rows = int(m_rows.size());
    const bool ok = PchLoadByCodes(table, m_pDb, kind, codes.mid(0, rows), GetUnitCode(), records, index);
    // 客户全称 .. 客户备注 are the text columns after the code, the group and the name.
    for (int i = 0; i < rows; ++i) {
        const auto found = index.constFind(codes.value(i));
        if (found == index.constEnd())
            continue;
        const CKxTab& customer = records[*found];
        SetCell(i, at[0], customer.CodeValue());
        SetCell(i, at[1], customer.NameValue());
        // Relies on the field numbers of CChKh being consecutive: k = 2 reads kFullName, k = 13
        // reads kFullName + 11.
        for (int k = 2; k < 14; ++k)
            SetCell(i, at[k], customer.TextValue(CChKh::kFullName + k - 2));
    }
    return ok;
}

bool CPchDoc::FillAccountColumns(const QStringList& codes, int b)
{
    QList<int> at;
    if (!PchShownPositions(*this, b, 3, at))
        return true;
    CChDesh table;
    CKxTabArray records;
    QHash<QString, int> index;
    const int rows = int(m_rows.size());
    const bool ok = PchLoadByCodes(table, m_pDb, 0, codes.mid(0, rows), GetUnitCode(), records, index);
    for (int i = 0; i < rows; ++i) {
        const auto found = index.constFind(codes.value(i));
        if (found == index.constEnd())
            continue;
        const CKxTab& account = records[*found];
        SetCell(i, at[0], account.CodeValue());
        SetCell(i, at[1], account.NameValue());
        // The note is found by its column name, unlike the items and customers, whose fields have
        // constants.
        SetCell(i, at[2], account.TextValue(account.FindColumn(QStringLiteral("NT"))));
    }
    return ok;
}

bool IsColumnUniform(const CKxDoc* doc, int number)
{
    if (!doc)
        return false;
    const int position = doc->FindValueColumn(number);
    if (position < 0)
        return false;
    // Empty cells before the first text are passed over, but one after it counts as a difference:
    // "", A, A gives TRUE, while A, "" gives FALSE.
    bool remembered = false;
    QString text;
    for (int r = 0; r < doc->m_rows.size(); ++r) {
        if (doc->IsRowEmpty(r, false))
            continue;
        const QString cell = doc->m_rows[r].value(position);
        if (!remembered) {
            if (!cell.isEmpty()) {
                text = cell;
                remembered = true;
            }
        } else if (cell != text) {
            return false;
        }
    }
    return true;
}

// ===== The view ==================================================================================

CPchView::CPchView(QWidget* parent) : CForthView(parent)
{
}

CPchView::~CPchView() = default;

CPchDoc* CPchView::GetPchDoc() const
{
    // Null without a document or with one of another class; the callers test for it.
    return dynamic_cast<CPchDoc*>(GetDocument());
}

CPchView::DocumentOpener CPchView::SetDocumentOpener(DocumentOpener opener)
{
    DocumentOpener previous = std::move(PchOpenerSlot());
    // Assigned straight after the move, as a moved-from function has no defined content.
    PchOpenerSlot() = std::move(opener);
    return previous;
}

bool CPchView::OpenForm(int templateNumber, int form, const QStringList& parameters)
{
    // An empty opener is tested first, since calling an empty std::function throws.
    return PchOpenerSlot() && PchOpenerSlot()(templateNumber, form, parameters);
}

bool CPchView::IsCommandEnabled(int command)
{
    CPchDoc* doc = GetPchDoc();
    // Pictures depend on the item key alone; row and code are checked when they are shown.
    if (doc && command == 43050 && doc->nItemKey >= 0)
        return true;
    if (!doc || (command != 43044 && command != 43040 && command != 43043))
        return CForthView::IsCommandEnabled(command);
    const int row = m_cur.nRow;
    const bool body = m_cur.sArea == QLatin1String("TEXT");
    switch (command) {
    case 43044:
        // KeyCell also covers a cursor outside the rows: it gives an empty code, which disables
        // the command.
        return body && doc->nItemKey >= 0 && !doc->KeyCell(row, doc->nItemKey).isEmpty()
               && HasModuleRight(kPchModule, QStringLiteral("71"));
    case 43040:
        // The right follows the side: 72 for nSign 1 or more, 73 below that.
        return body && doc->nCustomerKey >= 0 && !doc->KeyCell(row, doc->nCustomerKey).isEmpty()
               && HasModuleRight(kPchModule, ZeroPadInt(72 + (doc->nSign < 1 ? 1 : 0), 2));
    default:
        // Not bound to the body area, unlike the two above. Rows of kind 7 are refused; without a
        // kind key only the number counts.
        return doc->nDocNumberKey >= 0 && !doc->KeyCell(row, doc->nDocNumberKey).isEmpty()
               && (doc->nDocKindKey < 0 || TextToInt(doc->KeyCell(row, doc->nDocKindKey)) != 7);
    }
}

bool CPchView::OnCommand(int id)
{
    CPchDoc* doc = GetPchDoc();
    // Both commands end here with TRUE even if nothing opens, so the base does not handle them a
    // second time.
    if (doc && doc->nItemKey >= 0 && (id == 43044 || id == 43050)) {
        if (id == 43044)
            OnItemLedger();
        else
            OnItemPictures();
        return true;
    }
    return CForthView::OnCommand(id);
}

void CPchView::OnItemPictures()
{
    if (CPchDoc* doc = GetPchDoc())
        doc->ShowItemPictures(m_cur.nRow);
}

void CPchView::keyPressEvent(QKeyEvent* e)
{
    CPchDoc* doc = GetPchDoc();
    // Only the bare key: F8 with Shift or Ctrl goes on to the base, as does F8 in a report without
    // an item key.
    if (doc && doc->nItemKey >= 0 && e->key() == Qt::Key_F8 && e->modifiers() == Qt::NoModifier) {
        e->accept();
        OnItemPictures();
        return;
    }
    CForthView::keyPressEvent(e);
}

void CPchView::InsertItemMenuItems(QMenu* menu)
{
    // Qt shows the part after the tab as the shortcut; the key itself is handled in keyPressEvent.
    InsertMenuItems(menu, {{43044, QStringLiteral("查存货明细账")}, {43050, QStringLiteral("图片 ...\tF8")}});
}

void CPchView::OpenItemLedger(const QString& time, const QString& warehouse)
{
    CPchDoc* doc = GetPchDoc();
    if (!doc || !IsCommandEnabled(43044))
        return;
    // The receiver reads the parameters by place: time, unit, warehouse, item code, then three
    // left empty.
    OpenForm(154, 0, {time, doc->GetUnitCode(), warehouse, doc->KeyCell(m_cur.nRow, doc->nItemKey), QString(),
                      QString(), QString()});
}

void CPchView::OpenCustomerLedger(const QString& time)
{
    CPchDoc* doc = GetPchDoc();
    if (!doc || !IsCommandEnabled(43040))
        return;
    OpenForm(152, doc->nSign < 1 ? 153 : 152, {time, doc->GetUnitCode(), doc->KeyCell(m_cur.nRow, doc->nCustomerKey)});
}

void CPchView::OpenSourceDocument(int kind)
{
    CPchDoc* doc = GetPchDoc();
    if (!doc || !IsCommandEnabled(43043))
        return;
    const int row = m_cur.nRow;
    // Without a kind key the value stays negative and the next test ends the call.
    if (kind < 0 && doc->nDocKindKey >= 0)
        kind = TextToInt(doc->KeyCell(row, doc->nDocKindKey));
    // Kind 7 is tested again because the caller's `kind` may differ from the row's, which is what
    // IsCommandEnabled looked at.
    if (kind < 0 || kind == 7)
        return;
    // The right to the document's own step is asked separately, after the command itself was found
    // enabled.
    if (!CStockDocEngine::CheckFlowStepRights(0, kind, doc->nSign, -2, true))
        return;
    OpenForm(150, CStockDocEngine::EncodeDocType(doc->nSign, 0, kind),
             {QStringLiteral("0"), QString::number(kind), QString::number(doc->nSign),
              doc->KeyCell(row, doc->nDocNumberKey)});
}

void CPchView::InsertMenuItems(QMenu* menu, const QList<QPair<int, QString>>& items)
{
    if (!menu)
        return;
    // Inserting each action before the same anchor keeps the order of `items`; with a null anchor
    // Qt appends at the end.
    QAction* before = LedgerMenuAnchor(menu, true);
    for (const auto& [id, text] : items) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        // Settled when the menu is built, for the row the cursor is on then.
        action->setEnabled(IsCommandEnabled(id));
        menu->insertAction(before, action);
    }
    menu->insertSeparator(before);
}
