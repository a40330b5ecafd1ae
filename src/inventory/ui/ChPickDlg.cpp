/*
 * Lets the user pick source documents and leaves the result in the list: m_arrKeys holds the
 * chosen keys, m_bNewDocument tells 新单 (1) from 原单 (0). The constructor turns the type to be
 * written into its source type, and both dialog and list then work on that. Commands given in the
 * list go up to the dialog as ID_KX_NEW, which the dialog treats as OK; CheckAndSave then decides
 * by the flag what must be chosen. The list reads the date and filter through pointers into the
 * dialog, so it has to be reloaded when they change.
 */
#include "ChPickDlg.h"

#include "KxCommandEvent.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxSqlText.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

constexpr int kSourceDocument = 44224;
constexpr int kStopOrders = 44225;

// Gives one part of the source type (0 class, 1 kind, else sign), because the base class
// constructor needs the three as separate arguments. GetSourceType is static, so it can be called
// before the dialog exists.
int Source(int docClass, int kind, int sign, int part)
{
    int c = docClass, k = kind, s = sign;
    CChPickDlg::GetSourceType(docClass, kind, sign, &c, &k, &s);
    return part == 0 ? c : part == 1 ? k : s;
}

} // namespace

// ===== The list ==================================================================================

CChPickList::CChPickList(QWidget* parent) : CChDocList(parent) {}

QString CChPickList::BuildWhere() const
{
    QString where = CChDocList::BuildWhere();
    // The additions begin with " And", so the base condition must not be empty. For kinds 3 and 4
    // fDH is tested for NULL as well, since in SQL a NULL is not equal to ''.
    if (m_nBusinessKind == 0)
        where += QStringLiteral(" And (DOCASE='0' Or DOCASE='1')");
    else if (m_nBusinessKind == 3 || m_nBusinessKind == 4)
        where += QStringLiteral(" And DOCASE<>'4' And (fDH='' Or fDH Is NULL)");
    return where;
}

void CChPickList::AddContextMenuItems(QMenu* menu)
{
    if (!menu)
        return;
    CChDocList::AddContextMenuItems(menu);
    QAction* remove = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == ID_KX_NEW)
            a->setText(QStringLiteral("新单"));
        if (a->data().toInt() == ID_KX_DELETE)
            remove = a;
    }
    // 原单 goes in before the delete entry, which serves as the anchor; that is why the unwanted
    // entries are taken out only afterwards.
    auto* source = new QAction(QStringLiteral("原单"), menu);
    source->setData(kSourceDocument);
    menu->insertAction(remove, source);
    for (int id : {int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE), int(ID_KX_OPEN), int(ID_KX_MODIFY),
                   int(ID_KX_DELETE)})
        KxRemoveMenuItem(menu, id);
}

bool CChPickList::IsCommandAllowed(int id) const
{
    const int chosen = int(GetSelectedRows().size());
    if (id == ID_KX_NEW || id == ID_KX_OPEN || id == ID_KX_MODIFY) {
        // Kinds 0 and 6 take no source or one, kinds 3 and 4 exactly one. Beyond that the user
        // needs the right to the first flow step of the list's type.
        if ((m_nBusinessKind == 0 && chosen > 1) || ((m_nBusinessKind == 3 || m_nBusinessKind == 4) && chosen != 1)
            || (m_nBusinessKind == 6 && chosen > 1))
            return false;
        QList<int> steps;
        CStockDocEngine::ListFlowSteps(2, m_nDocClass, m_nBusinessKind, m_nSign, &steps);
        if (steps.isEmpty()
            || !CStockDocEngine::CheckFlowStepRights(m_nDocClass, m_nBusinessKind, m_nSign, steps.first(), false))
            return false;
        return CChDocList::IsCommandAllowed(id);
    }
    if (id == kSourceDocument)
        return chosen > 0;
    return CChDocList::IsCommandAllowed(id);
}

bool CChPickList::OnCommand(int id)
{
    switch (id) {
    case ID_KX_NEW:
    case ID_KX_OPEN:
    case ID_KX_MODIFY:
        OnAddItem();
        return true;
    case kSourceDocument:
        OnSourceDocument();
        return true;
    default:
        return CChDocList::OnCommand(id);
    }
}

// The parent is the dialog, which answers ID_KX_NEW with its OK handling.
void CChPickList::OnAddItem()
{
    if (IsCommandEnabled(ID_KX_NEW) && parentWidget())
        KxSendCommand(parentWidget(), ID_KX_NEW);
}

void CChPickList::OnSourceDocument()
{
    // The flag has to be 0 before the command goes out, as CheckAndSave reads it. Once the dialog
    // has closed it stays 0, so the choice of 原单 can still be read from it.
    m_bNewDocument = 0;
    OnAddItem();
    // A dialog still open stays in 新单.
    if (isVisible() && window()->isVisible())
        m_bNewDocument = 1;
}

// ===== The dialog ================================================================================

void CChPickDlg::GetSourceType(int docClass, int kind, int sign, int* sourceClass, int* sourceKind, int* sourceSign)
{
    *sourceClass = docClass;
    *sourceKind = kind;
    *sourceSign = sign;
    // Goods class 0 with kind 0 or 6 draws on class 1; kinds 3 and 4 with a positive sign draw on
    // the same type with the opposite sign. So (0, 0, 1) gives (1, 0, 1) and (0, 3, 1) gives (0,
    // 3, -1). Other types are their own source.
    if (docClass == 0 && kind == 0)
        *sourceClass = 1;
    else if ((kind == 3 || kind == 4) && sign > 0)
        *sourceSign = -1;
    else if (docClass == 0 && kind == 6)
        *sourceClass = 1;
}

CChPickDlg::CChPickDlg(CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent)
    : CChCondDlg(825, db, Source(docClass, kind, sign, 0), Source(docClass, kind, sign, 1),
                 Source(docClass, kind, sign, 2), parent)
{
    setWindowTitle(QStringLiteral("存货单据"));
    m_bYearOptional = true;
    m_bMonthOptional = true;
    const auto place = [this](QWidget* w, int id, int x, int y, int width, int height = 22) {
        if (id != 0)
            KxSetControlId(w, id);
        w->setGeometry(x, y, width, height);
        return w;
    };
    const auto label = [this, &place](int id, const char* text, int x, int y, int width = 60) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(l, id, x, y, width);
    };
    m_pList = new CChPickList(this);
    place(m_pList, 1022, 8, 8, 560, 260);
    label(0, "&T.时间：", 8, 276);
    place(new QComboBox(this), 2004, 72, 276, 64);
    place(new QComboBox(this), 2005, 140, 276, 48);
    place(new QComboBox(this), 2006, 192, 276, 48);
    const auto button = [this, &place](int id, const char* text, int x) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // Without autoDefault a focused button does not become the default, so Enter stays with
        // 新单.
        b->setAutoDefault(false);
        place(b, id, x, 276, 72, 24);
        return b;
    };
    button(1045, "中止", 256);
    button(1036, "原单", 334);
    button(IDOK, "&O.新单", 412)->setDefault(true);
    button(IDCANCEL, "&X.取消", 490);
    label(1023, "单位：", 8, 308);
    place(new QComboBox(this), 2001, 72, 308, 180);
    // Four pairs of label and text in two columns and two rows, hidden at first. For i = 3 the
    // label is 1043 at (288, 364) and the text 1044 at (352, 364).
    for (int i = 0; i < 4; ++i) {
        label(1037 + 2 * i, "单位：", 8 + (i % 2) * 280, 336 + (i / 2) * 28);
        auto* text = new QLabel(this);
        place(text, 1038 + 2 * i, 72 + (i % 2) * 280, 336 + (i / 2) * 28, 180);
        text->hide();
        GetDlgItem(1037 + 2 * i)->hide();
    }
    label(1025, "仓库：", 8, 400);
    place(new QComboBox(this), 1024, 72, 400, 180);
    label(1030, "客单：", 288, 400);
    place(new QComboBox(this), 1031, 352, 400, 180);
    label(1026, "客户：", 8, 428);
    place(new QComboBox(this), 1027, 72, 428, 180);
    label(1028, "客二：", 288, 428);
    place(new QComboBox(this), 1029, 352, 428, 180);
    resize(580, 460);
}

CChPickDlg::~CChPickDlg() = default;

CKxListCtrl* CChPickDlg::GetMainList() const
{
    return m_pList;
}

void CChPickDlg::GetCommandButtons(QList<int>& commands, QList<int>& buttons) const
{
    // The two lists belong together by position: each command stands at the same index as its
    // button.
    commands << int(ID_KX_NEW) << kSourceDocument << kStopOrders;
    buttons << IDOK << 1036 << 1045;
}

bool CChPickDlg::OnInitDialog()
{
    // Type and pointers must be in the list before the base initialisation and LoadRows, which may
    // already use them.
    m_pList->m_pDatabase = m_pDatabase;
    m_pList->m_nDocClass = m_nDocClass;
    m_pList->m_nBusinessKind = m_nBusinessKind;
    m_pList->m_nSign = m_nSign;
    m_pList->m_pYear = &m_strYear;
    m_pList->m_pMonth = &m_strMonth;
    m_pList->m_pDay = &m_strDay;
    m_pList->m_pFilter = &m_filter;
    if (!CChCondDlg::OnInitDialog())
        return false;
    if (m_nBusinessKind != 0)
        ShowItem(1045, 0, 0);
    m_pList->LoadRows();
    // Documents can be selected only once their rows are loaded. The keys are handed over as a
    // copy, apart from the list's own member.
    QStringList keys = m_pList->m_arrKeys;
    m_pList->SelectDocuments(keys);
    UpdateControlStates();
    return true;
}

bool CChPickDlg::OnCommand(int id)
{
    if (id == ID_KX_NEW) {
        CKxVrkDlg::OnOK();
        return true;
    }
    if (id == 43180) {
        UpdateControlStates();
        return true;
    }
    return CChCondDlg::OnCommand(id);
}

void CChPickDlg::OnConditionChanged()
{
    // No reload while initialising: OnInitDialog loads the rows itself when the conditions are
    // set.
    if (!m_bInitializing && m_pList)
        m_pList->LoadRows();
}

bool CChPickDlg::CheckAndSave()
{
    CChPickList& list = *m_pList;
    // 原单 needs at least one chosen document. With none the flag goes back to 1, so that the
    // dialog, which stays open, is in 新单 again.
    if (!list.m_bNewDocument) {
        list.m_arrKeys = list.GetSelectedTexts();
        if (!list.m_arrKeys.isEmpty())
            return CChCondDlg::CheckAndSave();
        list.m_bNewDocument = 1;
        return false;
    }
    // Tested here too, as an OK need not have come through OnAddItem.
    if (!list.IsCommandEnabled(ID_KX_NEW))
        return false;
    list.m_arrKeys = list.GetSelectedTexts();
    // Without a source document there is none to give the unit, so the unit choice is checked
    // instead.
    if (list.m_arrKeys.isEmpty() && !CheckUnitChoice(0))
        return false;
    return CChCondDlg::CheckAndSave();
}
