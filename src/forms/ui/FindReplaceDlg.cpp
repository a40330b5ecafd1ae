/*
 * Runs the find and the replace dialog, which share one window: a nonzero mode finds, zero
 * replaces. The constructor takes the current cell's text from the view, and OnInitDialog fills
 * the combo boxes from the stored history and may complete that text from it. CheckData stores the
 * texts and the whole-cell choice and passes them to the view through SetFindTexts; the searching
 * itself is not done here. Find texts, replaced texts and replacements each have their own
 * history.
 */
#include "FindReplaceDlg.h"

#include "FindHistory.h"
#include "KxApp.h"
#include "KxContext.h"
#include "KxDialogPlacement.h"
#include "KxLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTemplate = 751;
constexpr int kFindId = 1000;
constexpr int kReplaceId = 1001;
constexpr int kWholeCellId = 1004;
constexpr int kReplaceLabelId = 1005;
constexpr int kMaxText = 200;

QComboBox* MakeCombo(QWidget* parent, int id)
{
    auto* box = new QComboBox(parent);
    // Must come first: a combo box has a line edit, and so a length limit, only once it is
    // editable.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(260);
    box->lineEdit()->setMaxLength(kMaxText);
    // What is typed stays as typed: no completion from the listed texts.
    box->setCompleter(nullptr);
    KxSetControlId(box, id);
    return box;
}

} // namespace

IKxFindView::~IKxFindView() = default;

CFindReplaceDlg::CFindReplaceDlg(IKxFindView* view, int mode, QWidget* parent)
    : CKxDlg(kTemplate, parent), m_pView(view), m_nMode(mode)
{
    setWindowTitle(QStringLiteral("查找"));
    m_pFindCombo = MakeCombo(this, kFindId);
    m_pReplaceCombo = MakeCombo(this, kReplaceId);
    auto* findLabel = new QLabel(QStringLiteral("查找目标："), this);
    KxSetControlId(findLabel, 1036);
    findLabel->setBuddy(m_pFindCombo);
    auto* replaceLabel = new QLabel(QStringLiteral("替 换 成："), this);
    KxSetControlId(replaceLabel, kReplaceLabelId);
    replaceLabel->setBuddy(m_pReplaceCombo);
    m_pReplaceLabel = replaceLabel;
    auto* hidden = new QLineEdit(this);
    KxSetControlId(hidden, 1037);
    hidden->hide();
    hidden->setEnabled(false);
    auto* whole = new QCheckBox(QStringLiteral("全部匹配"), this);
    KxSetControlId(whole, kWholeCellId);
    auto* ok = new QPushButton(QStringLiteral("确认(&S)"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    KxSetControlId(cancel, IDCANCEL);

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_pFindCombo, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(m_pReplaceCombo, 1, 1);
    grid->addWidget(whole, 2, 1, Qt::AlignLeft);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // Without a view the find text starts empty.
    m_strFind = m_pView ? m_pView->GetCurrentCellText() : QString();
    // When replacing, the replacement also starts as the cell's text, so that a small change needs
    // little typing.
    if (!m_nMode)
        m_strReplace = m_strFind;
    // Enter in a text box confirms, as in any find dialog.
    m_bEnterMovesFocus = false;
}

CFindReplaceDlg::~CFindReplaceDlg() = default;

// Fills the box with the history for `purpose` and selects the first entry that begins with
// `text`; with "10" and a stored "100" the box shows "100". When nothing matches, the text itself
// is shown.
void CFindReplaceDlg::FillFromHistory(QComboBox* box, int purpose, const QString& text)
{
    box->clear();
    box->addItems(KxFindHistory::Load(KxContext().GetDatabase(), purpose));
    int found = -1;
    // Every string starts with an empty one, so without this test an empty text would select the
    // first history entry.
    if (!text.isEmpty()) {
        for (int i = 0; i < box->count() && found < 0; ++i) {
            if (box->itemText(i).startsWith(text))
                found = i;
        }
    }
    if (found >= 0)
        box->setCurrentIndex(found);
    else
        box->setEditText(text);
}

bool CFindReplaceDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // Finding needs only the first box; the replacement row is hidden, though its text is still
    // exchanged and passed to the view.
    if (m_nMode) {
        FillFromHistory(m_pFindCombo, KxFindHistory::kFound, m_strFind);
        m_pReplaceLabel->hide();
        m_pReplaceCombo->hide();
    } else {
        FillFromHistory(m_pFindCombo, KxFindHistory::kReplaced, m_strFind);
        FillFromHistory(m_pReplaceCombo, KxFindHistory::kReplacements, m_strReplace);
        setWindowTitle(QStringLiteral("替换"));
    }
    Item<QCheckBox>(kWholeCellId)->setChecked(KxFindHistory::LoadWholeCell(KxContext().GetDatabase()));
    // The size is adjusted after the row has been hidden and before the stored placement is
    // restored, so that it does not override that placement.
    adjustSize();
    if (IKxDialogPlacement* store = KxApp().GetDialogPlacement())
        store->RestoreWindowPos(kTemplate, this);
    // The boxes may now show something other than the cell's text, either a longer history entry
    // or a text cut at kMaxText, so the members are read back from them.
    m_strFind = m_pFindCombo->currentText();
    m_strReplace = m_pReplaceCombo->currentText();
    m_pFindCombo->setFocus();
    // With the whole text selected, the first key typed replaces the suggestion.
    m_pFindCombo->lineEdit()->selectAll();
    return true;
}

bool CFindReplaceDlg::DoDataExchange(bool save)
{
    if (save) {
        m_strFind = m_pFindCombo->currentText();
        m_strReplace = m_pReplaceCombo->currentText();
    } else {
        m_pFindCombo->setEditText(m_strFind);
        m_pReplaceCombo->setEditText(m_strReplace);
    }
    return true;
}

// Stores a text unless the box already lists it, and counts a listed text as success.
// MatchFixedString ignores case, so "abc" is not stored again when "ABC" is in the list.
bool CFindReplaceDlg::EnterHistory(QComboBox* box, int purpose, const QString& text)
{
    if (box->findText(text, Qt::MatchFixedString) >= 0)
        return true;
    return KxFindHistory::Enter(KxContext().GetDatabase(), purpose, text);
}

// Uses the texts last exchanged by DoDataExchange. A failure to store does not stop the search:
// the view still gets its texts and the dialog may close.
bool CFindReplaceDlg::CheckData()
{
    // An empty find text keeps the dialog open without a word.
    if (m_strFind.isEmpty())
        return false;
    bool stored = true;
    if (m_nMode) {
        stored = EnterHistory(m_pFindCombo, KxFindHistory::kFound, m_strFind);
    } else {
        stored = EnterHistory(m_pFindCombo, KxFindHistory::kReplaced, m_strFind);
        // `stored` stands last on purpose: the replacement is entered even when storing the find
        // text has failed. The whole-cell choice below follows the same pattern.
        stored = EnterHistory(m_pReplaceCombo, KxFindHistory::kReplacements, m_strReplace) && stored;
    }
    const bool whole = Item<QCheckBox>(kWholeCellId)->isChecked();
    stored = KxFindHistory::SaveWholeCell(KxContext().GetDatabase(), whole) && stored;
    // The database layer has shown what could not be stored; the search itself goes on.
    if (!stored)
        qWarning("The find history could not be stored");
    // The view gets the mode as a flag, true for finding, along with the whole-cell choice read
    // from the check box, which DoDataExchange does not cover.
    if (m_pView)
        m_pView->SetFindTexts(m_nMode != 0, m_strFind, m_strReplace, whole);
    return true;
}

void CFindReplaceDlg::done(int result)
{
    // The placement is kept only after OK, and is taken before the base class ends the dialog; a
    // cancelled dialog leaves the stored one as it was.
    if (result == IDOK) {
        if (IKxDialogPlacement* store = KxApp().GetDialogPlacement())
            store->SaveWindowPos(kTemplate, this);
    }
    CKxDlg::done(result);
}
