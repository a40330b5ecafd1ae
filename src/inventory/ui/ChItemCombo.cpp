/*
 * Turns an editable combo box into a search field: each edit by the user searches the catalogue
 * and rebuilds the list around the typed text.
 */
#include "ChItemCombo.h"

#include "StockDocEngine.h"

#include <QLineEdit>
#include <QSignalBlocker>

CChItemCombo::CChItemCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The signal comes only from user edits, so the setText in OnEditChange does not start another
    // search.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { OnEditChange(); });
}

CChItemCombo::~CChItemCombo() = default;

void CChItemCombo::OnEditChange()
{
    const QString typed = lineEdit()->text();
    const int caret = lineEdit()->cursorPosition();
    QStringList entries;
    if (m_pDatabase && SearchItems(m_pDatabase, typed, false, m_nBusinessKind, m_nSign, &entries) < 0)
        entries.clear();
    {
        const QSignalBlocker blocker(this);
        clear();
        addItems(entries);
        setCurrentIndex(-1);
        // Refilling the list disturbs the edit line, so the text and caret taken beforehand are
        // put back.
        lineEdit()->setText(typed);
        lineEdit()->setCursorPosition(caret);
    }
    if (!entries.isEmpty())
        showPopup();
    else
        hidePopup();
}
