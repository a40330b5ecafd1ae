// The cell tips of the inventory grids: the catalogue data of a line's item, input help for
// empty item cells, the price list in the sales-price cell and help on the header fields.
// Line tips come from the row's own cells, without reading the catalogue.

#include "ChMxbDoc.h"

#include "InventoryParams.h"
#include "KxNumber.h"

#include <memory>

// Builds the tip text for one grid cell, choosing the source by area. TEXT cells go to GetLineTip,
// which maps the column to its definition, unpacks the row with ReadRow and answers by column
// kind: item data, input help or prices. HEAD and TAIL cells are first resolved to a note index
// through the position tables, and GetNoteTip then answers by the note's name. The text is cleared
// at the start, so an unknown area or an unmapped cell gives an empty tip, and the result is both
// stored in the argument and returned.
QString CChMxbDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    Q_UNUSED(view);
    text.clear();
    if (area == QStringLiteral("TEXT")) {
        text = GetLineTip(row, column);
    } else if (area == QStringLiteral("HEAD") || area == QStringLiteral("TAIL")) {
        const bool foot = area == QStringLiteral("TAIL");
        const QList<QList<int>>& positions = foot ? m_footNotePositions : m_headNotePositions;
        const QList<QStringList>& texts = foot ? m_footNoteTexts : m_headNoteTexts;
        const int index = positions.value(row).value(column, -1);
        if (index >= 0 && index < m_def.aNotes.size())
            text = GetNoteTip(m_def.aNotes[index].sNote, texts.value(row).value(column));
    }
    return text;
}

// Answers in three stages: item data when the row carries flag 0x10, input help for the same
// columns when it does not, and the price list for kind 24. Other kinds get an empty string.
QString CChMxbDoc::GetLineTip(int row, int column) const
{
    // A shown column is not an index into aColumns; m_columnPositions translates it, and -1 stands
    // for a column without a definition.
    const int position = m_columnPositions.value(column, -1);
    if (position < 0 || position >= m_def.aColumns.size())
        return QString();
    // Only the last two digits of nType give the kind, so 124 and 24 are treated alike.
    const int kind = m_def.aColumns[position].nType % 100;
    CCh item;
    CStockDocEngine line;
    unsigned flags = 0;
    ReadRow(row, item, line, flags);
    QString tip;
    if (kind >= 1 && kind <= 19 && (flags & 0x10)) {
        const int codeColumn = FindValueColumn(1);
        if (codeColumn >= 0)
            tip = QStringLiteral("代码：") + m_rows.value(row).value(codeColumn);
        tip += QStringLiteral("\n品名规格及型号：") + item.GetNameWithOrigin();
        tip += QStringLiteral("\n单位：") + item.GetBigUnitText();
        // The factor is a floating-point value, so anything within 1e-7 of zero counts as no
        // conversion and its line is left out.
        const double factor = item.NumValue(CCh::kFactor);
        if (qAbs(factor) > 1e-7)
            tip += QStringLiteral("\n单位换算系数：") + DoubleToText(factor);
        tip += QStringLiteral("\n产地：") + item.TextValue(CCh::kOrigin);
        // This column is looked up by name and may be absent; the label is then still printed,
        // with nothing after it.
        const int mnemonic = item.FindColumn(QStringLiteral("ZJM"));
        tip += QStringLiteral("\n助记码：") + (mnemonic >= 0 ? item.TextValue(mnemonic) : QString());
        if (GetInventoryParamInt(2, m_pDb))
            tip += QStringLiteral("\n条码：") + item.TextValue(CCh::kBarCode);
        if (GetInventoryParamInt(13, m_pDb))
            tip += QStringLiteral("\n货位号：") + item.TextValue(CCh::kPosition);
        const double in = item.NumValue(CCh::kInputTax), out = item.NumValue(CCh::kOutputTax);
        // Two rates are listed only when parameter 0 is 1 and they differ: 13 and 9 give two
        // lines, 13 and 13 give one. In the other cases the input rate alone is shown.
        if (GetInventoryParamInt(0, m_pDb) == 1 && qAbs(in - out) >= 1e-7)
            tip += QStringLiteral("\n进项税率：") + DoubleToText(in) + QStringLiteral("\n销项税率：") + DoubleToText(out);
        else
            tip += QStringLiteral("\n税率：") + DoubleToText(in);
        // One number packs four settings, one per decimal digit. For 2431 the cost method is 1,
        // the quantity has 3 decimals, the price has 4, and the other method is 2.
        const int m = TextToInt(HiddenCell(row, 2));
        tip += QStringLiteral("\n数量小数位：%1位").arg(m / 10 % 10);
        tip += QStringLiteral("\n单价小数位：%1位").arg(m / 100 % 10);
        tip += QStringLiteral("\n成本：") + CCh::GetCostMethodName(m % 10);
        tip += QStringLiteral("\n其他：") + CCh::GetOtherMethodName(m / 1000 % 10);
        tip += QStringLiteral("\n备注：") + item.TextValue(CCh::kNote);
        return tip;
    }
    // Reached only without flag 0x10, so the texts below describe what can be typed; a read-only
    // document gets none.
    if (kind >= 1 && kind <= 19) {
        if (m_bReadOnly)
            return QString();
        if (kind == 1) {
            tip = QStringLiteral("可在此处录入存货代码、助记码、名称");
            if (GetInventoryParamInt(2, m_pDb))
                tip += QStringLiteral("、条码");
            if (m_nTrackingInUse & 4)
                tip += QStringLiteral("、身份号");
            tip += QStringLiteral("。\n当录入内容多于1码时，若有匹配的存货，会自动弹出列表供选择。")
                   + QStringLiteral("\n按F2、Enter键或双击鼠标，可调出存货目录框选择存货。")
                   + QStringLiteral("\n若要新增和修改存货，调出存货目录框后即可操作。");
            // The hint appears only while parameter 13 is on and no column of kind 7 is found.
            if (GetInventoryParamInt(13, m_pDb) && FindValueColumn(7) < 0)
                tip += QStringLiteral("\n若要显示货位号栏，可在文档属性中设置栏属性来实现。");
        } else if (kind == 11) {
            tip = QStringLiteral("可在此处录入存货代码、身份号。");
            if (line.KNO.isEmpty() && line.PNO.isEmpty() && line.MNO.size() < 2)
                tip += QStringLiteral("\n当录入内容多于1码时，若有匹配的存货，会自动弹出列表供选择。")
                       + QStringLiteral("\n若列表消失，按F2键或双击鼠标，可重现。");
        } else if (kind == 19) {
            tip = QStringLiteral("若摘要为空，按F2键或双击鼠标，可就近拷贝其它行的摘要。");
        }
        return tip;
    }
    if (kind == 24) {
        const QString prices = HiddenCell(row, 11);
        if (prices.isEmpty())
            return QString();
        QStringList lines;
        // Each entry is a code, a tab and a price. Lines keep the order of the cell, and an entry
        // whose code is not in m_priceKinds is dropped: with only A known, entries A and B give
        // one line.
        for (const QString& entry : prices.split(u'\n')) {
            const QString code = entry.section(u'\t', 0, 0);
            for (int i = 0; i < m_priceKinds.GetSize(); ++i) {
                if (m_priceKinds[i].CodeValue() == code) {
                    lines.append(m_priceKinds[i].NameValue() + QStringLiteral("：")
                                 + DoubleToText(TextToDouble(entry.section(u'\t', 1, 1))));
                    break;
                }
            }
        }
        return lines.join(u'\n');
    }
    return QString();
}

QString CChMxbDoc::GetNoteTip(const QString& note, const QString& value) const
{
    if (note == QStringLiteral("单据号")) {
        if (m_bReadOnly)
            return QString();
        return QStringLiteral("按F2键或双击鼠标，可生成当前最大单据号。\n可通过配置核算参数，改变单号编排方式和长度。");
    }
    if (note == QStringLiteral("开单年") || note == QStringLiteral("开单月") || note == QStringLiteral("开单日")) {
        if (m_bReadOnly)
            return QString();
        return QStringLiteral("核算参数“业务时间控制”有以下两种选择。\n事后记账：每次开新单时默认上次开单时间。"
                              "\n实时业务：每次开新单时默认当前系统时间。");
    }
    int tableKind = 0;
    // The factory reports the kind through tableKind, which the later calls need. The unique_ptr
    // frees the table on every return path, and a null result means that the note has no code
    // table and so no tip.
    std::unique_ptr<CKxTab> table(
        CStockDocEngine::CreateCodeTableForColumn(note, m_nDocClass, m_nDocKind, m_nDocSign, &tableKind));
    if (!table)
        return QString();
    // Nothing can be picked in a read-only document, so the tip is the text that ValidateCodeInput
    // fills in for the cell's value.
    if (m_bReadOnly) {
        QString text;
        const QString unit = GetUnitCode();
        table->ValidateCodeInput(text, m_pDb, tableKind, &unit, value, 0);
        return text;
    }
    return QStringLiteral("按F2、Enter键或双击鼠标，可弹出%1框选择之。").arg(table->GetCaption(tableKind));
}
