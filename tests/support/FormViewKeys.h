#pragma once
// Clicks and keys on the body cells of a grid form view, as a user gives them: a click into
// the cell, its old text selected and deleted, the new text typed and Tab to leave it.

#include "UiTestSupport.h"

#include <QApplication>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QTest>

namespace KxTest {

// Loads the opened document and shows it in `view`, offscreen, `width` × `height` pixels.
template <class Doc, class View>
bool ShowFormDocument(Doc& doc, View& view, int width, int height)
{
    doc.LoadFormat();
    doc.RefreshReadOnly();
    doc.LoadData();
    doc.Rebuild();
    view.SetDocument(&doc);
    view.resize(width, height);
    view.OnInitialUpdate();
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    QApplication::setActiveWindow(&view);
    view.setFocus();
    Pump();
    view.UpdateScrollSizes(true);
    return true;
}

template <class View>
void ClickFormCell(View& view, int row, int column)
{
    const QRect r = view.Layout(false).CellRect(row, column, QStringLiteral("TEXT"));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(r.left() + 3 - view.horizontalScrollBar()->value(), r.center().y()));
}

template <class View>
void TypeFormCell(View& view, int row, int column, const QString& text)
{
    ClickFormCell(view, row, column);
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::keyClicks(&view, text);
    QTest::keyClick(&view, Qt::Key_Tab);
    Pump();
}

} // namespace KxTest
