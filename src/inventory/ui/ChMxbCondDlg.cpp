/*
 * Lets the user set the conditions of a stock detail list: period, item, batch, expiry range,
 * identity number, business flow and parties. The constructor creates the controls in code and
 * gives them numeric ids, through which the other methods find them again. On opening, rows that
 * do not apply are hidden and their conditions emptied before the remaining values go into the
 * controls. On confirmation the expiry range is checked and put in order, and the base class then
 * does its own checks. PlaceButtons fits the buttons and the window to the selectors in use.
 */
#include "ChMxbCondDlg.h"

#include "ChCategoryCombos.h"
#include "ChItemCombo.h"

#include "KxDate.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Dialog units of the template to pixels: 1.5 across, 1.75 down.
QRect Dlu(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 7 / 4, w * 3 / 2, h * 7 / 4); }

} // namespace

// The order in which controls are created matters: OnInitDialog hides rows as ranges from their
// first to their last control, so a new control belongs within its own row.
CChMxbCondDlg::CChMxbCondDlg(CKxDatabase* db, int docClass, int kind, int sign, QWidget* parent)
    : CChCondDlg(839, db, docClass, kind, sign, parent)
{
    // A year and a month must always be chosen.
    m_bYearOptional = false;
    m_bMonthOptional = false;
    setWindowTitle(QStringLiteral("存货业务明细表"));
    // An id of 0 means that no id is set, so such a control cannot be reached through GetDlgItem.
    const auto place = [this](QWidget* w, int id, QRect rect) {
        if (id != 0)
            KxSetControlId(w, id);
        w->setGeometry(rect);
        return w;
    };
    const auto label = [this, &place](int id, const char* text, int x, int y, int w = 39) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(l, id, Dlu(x, y, w, 12));
    };
    const auto combo = [this, &place](int id, int x, int y, int w, bool editable = false) {
        auto* c = new QComboBox(this);
        c->setEditable(editable);
        place(c, id, Dlu(x, y, w, 12));
    };
    const auto edit = [this, &place](int id, int x, int y, int w) { place(new CKxEdit(this), id, Dlu(x, y, w, 12)); };
    label(0, "&T.时间：", 7, 7);
    combo(2007, 46, 7, 36);
    combo(2008, 84, 7, 28);
    combo(2009, 114, 7, 28);
    place(new QCheckBox(QStringLiteral("至"), this), 2013, Dlu(145, 7, 13, 12));
    combo(2010, 162, 7, 36);
    combo(2011, 200, 7, 28);
    combo(2012, 230, 7, 28);
    label(1011, "&F.分类：", 7, 23);
    combo(2002, 46, 23, 46);
    combo(1047, 94, 23, 89);
    label(1012, "&C.存货：", 7, 39);
    place(new CChItemCombo(this), 1065, Dlu(46, 39, 137, 12));
    label(1073, "&H.批号：", 7, 55);
    edit(1015, 46, 55, 90);
    label(1074, "&H.效期：", 7, 71);
    edit(1076, 46, 71, 38);
    auto* tilde = new QLabel(QStringLiteral("～"), this);
    tilde->setAlignment(Qt::AlignCenter);
    place(tilde, 1075, Dlu(86, 71, 10, 12));
    edit(1077, 98, 71, 38);
    label(1078, "&M.身份号：", 7, 87);
    edit(1016, 46, 87, 109);
    label(0, "&P.流程：", 7, 103);
    combo(1033, 46, 103, 84);
    combo(1034, 135, 103, 48);
    label(1023, "单位：", 7, 119);
    combo(2001, 46, 119, 118);
    // Four spare rows, 16 units apart from 135 to 183, with id pairs from 1037/1038 to 1043/1044.
    // They start hidden.
    for (int i = 0; i < 4; ++i) {
        label(1037 + 2 * i, "单位：", 7, 135 + 16 * i);
        auto* text = new QLabel(this);
        place(text, 1038 + 2 * i, Dlu(46, 135 + 16 * i, 118, 12));
        ShowControl(GetDlgItem(1037 + 2 * i), 0, 0);
        ShowControl(text, 0, 0);
    }
    label(1025, "仓库：", 7, 213);
    combo(1024, 46, 212, 118);
    label(1030, "客单：", 7, 229);
    combo(1031, 46, 228, 118);
    label(1026, "客户：", 7, 245);
    combo(1027, 46, 245, 118);
    label(1028, "客二：", 7, 262);
    combo(1029, 46, 262, 118);
    auto* ok = new QPushButton(QStringLiteral("&O.打开"), this);
    ok->setDefault(true);
    place(ok, IDOK, Dlu(196, 268, 36, 12));
    place(new QPushButton(QStringLiteral("&X.取消"), this), IDCANCEL, Dlu(234, 268, 36, 12));
    // Integer arithmetic drops the fractions: 277 by 287 units become 415 by 502 pixels.
    resize(Dlu(0, 0, 277, 287).size());
}

CChMxbCondDlg::~CChMxbCondDlg() = default;

bool CChMxbCondDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    struct Spec
    {
        int id;
        const char* spec;
        int limit;
    };
    // Batch and identity number accept up to 30 characters; the expiry bounds accept digits only,
    // at most 8, enough for a full date.
    for (const Spec& s : {Spec{1015, "MDBSTRING", 30}, Spec{1076, "STRING DIGIT", 8}, Spec{1077, "STRING DIGIT", 8},
                          Spec{1016, "MDBSTRING", 30}})
        if (auto* e = Item<CKxEdit>(s.id))
            e->SetValueSpec(QString::fromLatin1(s.spec), s.limit);
    QWidget* item = GetDlgItem(1065);
    if (auto* items = qobject_cast<CChItemCombo*>(item)) {
        items->m_pDatabase = m_pDatabase;
        items->m_nDocClass = m_nDocClass;
        items->m_nBusinessKind = m_nBusinessKind;
        items->m_nSign = m_nSign;
    }
    // Outside list mode 0 the list is not narrowed to an item, so these conditions are emptied as
    // well as hidden; a value left from earlier would otherwise go on filtering unseen.
    if (m_nListMode != 0) {
        m_strItem.clear();
        m_strBatch.clear();
        m_strExpiry[0].clear();
        m_strExpiry[1].clear();
        m_strIdentity.clear();
        ShowItemRange(1012, 1016, 0, 0);
        AlignRowsWith(GetDlgItem(1033), item, 20);
    } else {
        // Each of the bits 1, 2 and 4 stands for one row: batch, expiry and identity number. The
        // three tests must run from top to bottom, because each hidden row is lined up with the
        // row above, which may itself just have moved.
        if (!(m_nTrackingInUse & 1)) {
            m_strBatch.clear();
            ShowItemRange(1073, 1015, 0, 0);
            AlignRowsWith(GetDlgItem(1015), item, 20);
        }
        if (!(m_nTrackingInUse & 2)) {
            m_strExpiry[0].clear();
            m_strExpiry[1].clear();
            ShowItemRange(1074, 1077, 0, 0);
            AlignRowsWith(GetDlgItem(1077), GetDlgItem(1015), 20);
        }
        if (!(m_nTrackingInUse & 4)) {
            m_strIdentity.clear();
            ShowItemRange(1078, 1016, 0, 0);
            AlignRowsWith(GetDlgItem(1016), GetDlgItem(1077), 20);
        }
    }
    // The class combos are filled before UpdateData writes the members to the controls, and that
    // in turn comes after the clearing above, so hidden fields start empty.
    InitItemClassCombos(m_pDatabase, this, m_strItemClass, m_strItemCategory);
    UpdateData(false);
    return InitConditions();
}

// The base class exchanges its own fields first, and a failure there leaves the fields of this
// dialog unread.
bool CChMxbCondDlg::DoDataExchange(bool save)
{
    if (!CChCondDlg::DoDataExchange(save))
        return false;
    DDX_Text(save, 1065, m_strItem);
    DDX_Text(save, 1015, m_strBatch);
    DDX_Text(save, 1076, m_strExpiry[0]);
    DDX_Text(save, 1077, m_strExpiry[1]);
    DDX_Text(save, 1016, m_strIdentity);
    return true;
}

bool CChMxbCondDlg::CheckAndSave()
{
    if (GetDlgItem(1065))
        m_strItem = CutAtBlank(m_strItem);
    for (int i = 0; i < 2; ++i) {
        const int id = 1076 + i;
        if (!GetDlgItem(id) || m_strExpiry[i].isEmpty())
            continue;
        // A shortened date is completed on a copy for the check: 2024 becomes 202401 and then
        // 20240101, which is why the test for 4 characters precedes the one for 6. The member
        // keeps what was typed.
        QString date = m_strExpiry[i];
        if (date.size() == 4)
            date += QStringLiteral("01");
        if (date.size() == 6)
            date += QStringLiteral("01");
        if (ValidateDateText(date) != 0)
            return FailAt(id, (i == 0 ? QStringLiteral("起始") : QStringLiteral("终止")) + QStringLiteral("效期不正确！"));
    }
    // Bounds entered the wrong way round are exchanged instead of refused. Digits compare as text
    // in date order, and a shorter date sorts before a longer one that begins with it. An empty
    // bound stays where it is, leaving that end open.
    if (!m_strExpiry[0].isEmpty() && !m_strExpiry[1].isEmpty() && m_strExpiry[0].toUtf8() > m_strExpiry[1].toUtf8())
        std::swap(m_strExpiry[0], m_strExpiry[1]);
    return CChCondDlg::CheckAndSave();
}

// The selectors are arranged first because buttons and window edge are measured from the last one.
// If none is in use the result is negative, and the flow combo 1033 serves as the reference.
void CChMxbCondDlg::PlaceButtons()
{
    const int last = ArrangeSelectors();
    QWidget* reference = GetDlgItem(last >= 0 ? last : 1033);
    if (!reference)
        return;
    PlaceWindowBy(0, GetDlgItem(IDOK), reference, 30);
    PlaceWindowBy(0, GetDlgItem(IDCANCEL), reference, 30);
    StretchWindowTo(this, reference, 30, 16);
}
