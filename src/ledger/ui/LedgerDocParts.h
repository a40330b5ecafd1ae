#pragma once
// Pieces the ledger's book and report documents share: the open parameters kept in the
// template between openings, the common head notes, the OK/cancel column of their open dialogs,
// and the shown columns their multi-row headings are laid out over.

#include "FormDefinition.h"
#include "KxDocTemplate.h"
#include "KxLayout.h"
#include "KxPrompt.h"

#include <QHBoxLayout>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// The `count` open parameters the template keeps. A list of another length (none yet, or an
// older template's) starts over from empty texts, which `defaults` may fill, and is stored back.
inline QStringList LoadLedgerOpenTexts(CKxDocTemplate* tpl, int count,
                                       const std::function<void(QStringList&)>& defaults = {})
{
    QStringList texts = tpl ? tpl->m_openModes : QStringList();
    if (texts.size() != count) {
        texts = QStringList(count, QString());
        if (defaults)
            defaults(texts);
        if (tpl)
            tpl->m_openModes = texts;
    }
    return texts;
}

// The notes the report sheets carry besides their own: 时间, 页码 and 套打页码 in the header, 主管
// and 打印员 in the footer.
inline void AddLedgerSheetHeadNotes(CFormDefinition& definition)
{
    definition.AddHeadNote(0, 0, 45, 1, 0, QStringLiteral("时间"), QStringLiteral("#book_time"));
    definition.AddHeadNote(0, 0, 88, 1, 0, QStringLiteral("页码"), QStringLiteral("#normal_print第 #pp/#pt 页"));
    definition.AddHeadNote(0, 0, 89, 1, 0, QStringLiteral("套打页码"), QString());
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管"), QStringLiteral("会计主管：#co_manager"));
    definition.AddHeadNote(1, 0, 50, 1, 0, QStringLiteral("打印员"), QStringLiteral("打印：#cur_opr_name"));
}

// Lays an open dialog out: its fields on the left, "&O.确定" and "&X.取消" in a column on the right.
inline void LayOutLedgerOpenDlg(QWidget* dlg, QLayout* fields)
{
    auto* ok = new QPushButton(QStringLiteral("&O.确定"), dlg);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), dlg);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(dlg);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
}

// The shown columns (type 100 and up) of a definition whose heading spans `rows` rows, by the
// document's own column ids, numbered from 1 as the heading blocks count them.
class CLedgerHeadingColumns
{
public:
    CLedgerHeadingColumns(CFormDefinition& definition, int rows, const std::function<int(const CFormItem&)>& idOf)
        : m_definition(definition), m_rows(rows)
    {
        for (const CFormItem& c : definition.aColumns) {
            if (c.nType < 100)
                continue;
            ids.append(idOf(c));
            titles.append(c.GetColumnTitle());
        }
    }

    // Where column `id` is shown; 0 when it is not.
    int ShownAt(int id) const { return int(ids.indexOf(id)) + 1; }

    // A block over all heading rows of shown column `col`, titled as the column; none for 0.
    void Whole(int col)
    {
        if (col > 0)
            m_definition.aBlocks.append(CFormItem(col, 1, col, m_rows, titles[col - 1]));
    }

    // Whether the shown ones of `wanted` stand side by side; `cols` gets their places in order.
    bool Adjacent(const QList<int>& wanted, QList<int>& cols) const
    {
        cols.clear();
        for (int id : wanted) {
            if (ShownAt(id) > 0)
                cols.append(ShownAt(id));
        }
        std::sort(cols.begin(), cols.end());
        for (int i = 1; i < cols.size(); ++i) {
            if (cols[i] != cols[i - 1] + 1)
                return false;
        }
        return true;
    }

    // Id and title of each shown column, the first at index 0.
    QList<int> ids;
    QStringList titles;

private:
    CFormDefinition& m_definition;
    int m_rows;
};
