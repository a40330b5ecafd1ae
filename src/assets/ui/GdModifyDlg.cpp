/*
 * Shows one fixed asset's card together with a business record, a list of acquisition amounts, a
 * list of department shares and the pictures. InitForRecord settles the kind of business, loads
 * the data and sets up the controls; ShowBusiness then fills them and keeps a copy for comparison.
 * UpdateData moves values between the controls and the card and m_business, while m_bFilling holds
 * back handlers when the dialog itself changes controls. Pane fields reach m_lines through
 * SaveLine, and CheckAndSave checks everything before handing the card and its business to the
 * base class.
 */
#include "GdModifyDlg.h"

#include "GdBis.h"
#include "GdCardEntry.h"
#include "GdFun.h"
#include "GdGb.h"
#include "GdItemDlg.h"
#include "GdLb.h"
#include "GdLbDlg.h"
#include "GdParams.h"
#include "GdUs.h"

#include "ImageStore.h"
#include "KxCommandEvent.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDep.h"
#include "KxDepDlg.h"
#include "KxEdit.h"
#include "KxImageShow.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTabPickCtrl.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <cmath>

namespace {

// One picker serves all instances of the dialog. It stays empty until SetAssetPicker is called, so
// its users test it before calling it.
CGdModifyDlg::AssetPicker& Picker()
{
    static CGdModifyDlg::AssetPicker picker;
    return picker;
}

// Zero is shown as an empty field. The tolerance also blanks rounding residue: 0.00000001 gives an
// empty text, 0.001 does not.
QString NumberText(double value)
{
    return std::fabs(value) < 1e-7 ? QString() : DoubleToText(value);
}

// A date picker needs a valid date, so a code that can't be read, such as an empty one, falls back
// to today.
QDate DateOf(const QString& code)
{
    QDate date;
    if (!DateCodeToOleDate(code, date))
        date = QDate::currentDate();
    return date;
}

} // namespace

// ----- The line lists ------------------------------------------------------------------

CGdModifyList::CGdModifyList(QWidget* parent) : CKxListCtrl(parent) {}

void CGdModifyList::AddContextMenuItems(QMenu* menu)
{
    for (int id : {43004, 43005, 43006, 57634, 57635, 57637})
        KxRemoveMenuItem(menu, id);
}

// OnDeleteLine asks here about 43007 as well, so the lines of a retirement stay even when the
// request comes from the button instead of the list.
bool CGdModifyList::IsCommandAllowed(int id) const
{
    switch (id) {
    case 43004:
    case 43006:
    case 57634:
    case 57635:
    case 57637:
        return false;
    case 43007:
        return !m_bRetirement;
    default:
        return true;
    }
}

// Uses m_nListKind and m_bDepreciation, which must be set beforehand. The three lists run in
// parallel, one entry per column, and FillLineList has to add its texts in the same number and
// order: two or three for acquisitions, four for departments.
void CGdModifyList::SetupColumns()
{
    clear();
    QStringList titles;
    QList<int> widths, formats;
    if (m_nListKind == 0) {
        titles << QStringLiteral("取得方式") << QStringLiteral("原值");
        widths << 100 << 100;
        formats << LVCFMT_LEFT << LVCFMT_RIGHT;
        if (m_bDepreciation) {
            titles << QStringLiteral("累计折旧");
            widths << 100;
            formats << LVCFMT_RIGHT;
        }
    } else {
        titles << QStringLiteral("使用部门") << QStringLiteral("用途") << QStringLiteral("使用状态") << QStringLiteral("份额");
        widths << 100 << 80 << 80 << 60;
        formats << LVCFMT_LEFT << LVCFMT_LEFT << LVCFMT_LEFT << LVCFMT_CENTER;
    }
    setColumnCount(0);
    InsertColumns(widths, titles, formats);
}

// Sent to the dialog as the delete button's command, so key and button share the confirmation and
// checks of OnDeleteLine.
void CGdModifyList::OnDelete()
{
    KxSendCommand(window(), 1195);
}

// ----- The dialog ----------------------------------------------------------------------

void CGdModifyDlg::SetAssetPicker(AssetPicker picker)
{
    Picker() = std::move(picker);
}

CGdModifyDlg::CGdModifyDlg(CKxDatabase* db, QWidget* parent) : CKxTabModifyDlg(842, db, parent)
{
    BuildLayout();
}

void CGdModifyDlg::BuildLayout()
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The control id is what Item and GetDlgItem find a widget by later; an id of 0 marks a label
    // that is never addressed again.
    const auto label = [&](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        if (id > 0)
            KxSetControlId(l, id);
        return l;
    };
    const auto edit = [&](int id) {
        auto* e = new CKxEdit(this);
        KxSetControlId(e, id);
        return e;
    };
    const auto button = [&](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        KxSetControlId(b, id);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field
        // could then press a picker or list button. Only the OK button gets the property back
        // below.
        b->setAutoDefault(false);
        return b;
    };
    // Puts a caption and its fields into the next grid row and advances the shared row counter.
    // The first field becomes the label's buddy, so the caption's shortcut key leads to it; the
    // order of the fields therefore matters.
    const auto line = [&](QWidget* caption, std::initializer_list<QWidget*> fields) {
        grid->addWidget(caption, row, 0);
        auto* box = new QHBoxLayout;
        for (QWidget* f : fields)
            box->addWidget(f);
        grid->addLayout(box, row++, 1);
        if (auto* l = qobject_cast<QLabel*>(caption); l && fields.size())
            l->setBuddy(*fields.begin());
    };
    auto* code = edit(1406);
    line(label(0, QStringLiteral("&D.代码：")), {code, button(1090, QStringLiteral("…"))});
    line(label(0, QStringLiteral("&M.名称：")), {edit(1407)});
    line(label(0, QStringLiteral("规格型号：")), {edit(1137)});
    line(label(0, QStringLiteral("座落或存放位置：")), {edit(1138)});
    line(label(0, QStringLiteral("权属说明：")), {edit(1139)});
    line(label(0, QStringLiteral("制造或建造商：")), {edit(1140)});
    auto* lbName = edit(1143);
    // The category names are looked up from the codes, so these fields are read-only and skipped
    // by the Tab key.
    lbName->setReadOnly(true);
    lbName->setFocusPolicy(Qt::NoFocus);
    line(label(0, QStringLiteral("&L.内部类别：")), {edit(1141), button(1142, QStringLiteral("…")), lbName});
    auto* gbName = edit(1147);
    gbName->setReadOnly(true);
    gbName->setFocusPolicy(Qt::NoFocus);
    line(label(1144, QStringLiteral("&G.国标类别：")), {edit(1145), button(1146, QStringLiteral("…")), gbName});
    line(label(1155, QStringLiteral("&U.数量：")), {edit(1156), label(0, QStringLiteral("计量单位：")), edit(1157)});
    m_pStart = new QDateEdit(this);
    m_pStart->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    KxSetControlId(m_pStart, 1183);
    line(label(0, QStringLiteral("启用(取得)日期：")), {m_pStart});
    line(label(1161, QStringLiteral("使用年限：")), {edit(1162), edit(1163)});
    line(label(1165, QStringLiteral("已提折旧期：")),
         {edit(1166), label(1167, QStringLiteral("年零")), edit(1168), label(1169, QStringLiteral("月"))});
    line(label(1158, QStringLiteral("残值率：")), {edit(1159), label(1160, QStringLiteral("％"))});
    auto* reason = new QComboBox(this);
    KxSetControlId(reason, 1171);
    line(label(1170, QStringLiteral("&T.退役原因：")), {reason});
    line(label(0, QStringLiteral("&Q.备注：")), {edit(1172)});

    m_pTabs = new QTabBar(this);
    KxSetControlId(m_pTabs, 1132);
    m_pTabs->setFocusPolicy(Qt::NoFocus);
    // The tab order fixes the meaning of m_nPane: 0 and 1 also index m_pLists and m_lines, 2 is
    // the picture pane.
    for (const char* text : {"取得", "使用", "图片"})
        m_pTabs->addTab(QString::fromUtf8(text));
    grid->addWidget(m_pTabs, row++, 0, 1, 2);
    // The three panes share one grid cell, as the row advances only after the loop. ShowPane keeps
    // at most one of them visible.
    for (int pane = 0; pane < 3; ++pane) {
        m_pPanes[pane] = new QWidget(this);
        grid->addWidget(m_pPanes[pane], row, 0, 1, 2);
    }
    ++row;
    for (int list = 0; list < 2; ++list) {
        auto* paneGrid = new QGridLayout(m_pPanes[list]);
        paneGrid->setContentsMargins(0, 0, 0, 0);
        m_pLists[list] = new CGdModifyList(m_pPanes[list]);
        KxSetControlId(m_pLists[list], list == 0 ? 1135 : 1136);
        m_pLists[list]->setMinimumHeight(90);
        paneGrid->addWidget(m_pLists[list], 0, 0, 1, 3);
        // The list number is captured by value, since the loop variable is gone when the signal
        // arrives.
        connect(m_pLists[list], &QTreeWidget::currentItemChanged, this, [this, list] { OnLineChanged(list); });
    }
    const auto paneRow = [&](QWidget* pane, int r, int labelId, const QString& text, std::initializer_list<QWidget*> fields) {
        auto* g = qobject_cast<QGridLayout*>(pane->layout());
        auto* l = label(labelId, text);
        // The helpers create their widgets under the dialog. Moving them into the pane makes them
        // appear and vanish with it.
        l->setParent(pane);
        g->addWidget(l, r, 0);
        auto* box = new QHBoxLayout;
        for (QWidget* f : fields) {
            f->setParent(pane);
            box->addWidget(f);
        }
        g->addLayout(box, r, 1);
        l->setBuddy(*fields.begin());
    };
    auto* way = new QComboBox(this);
    KxSetControlId(way, 1148);
    paneRow(m_pPanes[0], 1, 1187, QStringLiteral("&F.取得方式："), {way});
    paneRow(m_pPanes[0], 2, 1086, QStringLiteral("&Y.原值："), {edit(1087), label(1088, QStringLiteral("元"))});
    paneRow(m_pPanes[0], 3, 1091, QStringLiteral("&J.累计折旧："), {edit(1092), label(1093, QStringLiteral("元"))});
    paneRow(m_pPanes[1], 1, 1188, QStringLiteral("&B.使用或管理部门："), {edit(1151), button(1152, QStringLiteral("…"))});
    auto* use = new QComboBox(this);
    KxSetControlId(use, 1150);
    paneRow(m_pPanes[1], 2, 1189, QStringLiteral("&Z.用途："), {use});
    auto* state = new QComboBox(this);
    KxSetControlId(state, 1149);
    paneRow(m_pPanes[1], 3, 1190, QStringLiteral("&W.使用状态："), {state});
    paneRow(m_pPanes[1], 4, 1083, QStringLiteral("&E.份额："), {edit(1084), label(1085, QStringLiteral("％"))});
    {
        auto* g = new QGridLayout(m_pPanes[2]);
        g->setContentsMargins(0, 0, 0, 0);
        m_pShow = new CKxImageShow(m_pPanes[2]);
        KxSetControlId(m_pShow, 1096);
        m_pShow->setMinimumSize(240, 160);
        g->addWidget(m_pShow, 0, 0);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(1193, QStringLiteral("&A.增列表项")));
    buttons->addWidget(button(1194, QStringLiteral("&R.改列表项")));
    buttons->addWidget(button(1195, QStringLiteral("&V.删列表项")));
    const struct
    {
        int id;
        const char16_t* text;
    } pictureButtons[] = {{2020, u"增"}, {2021, u"换"}, {2022, u"删"}, {2023, u"<<"}, {2024, u">>"}};
    for (const auto& b : pictureButtons)
        buttons->addWidget(button(b.id, QString::fromUtf16(b.text)));
    buttons->addStretch(1);
    grid->addLayout(buttons, row++, 0, 1, 2);

    m_pDate = new QDateEdit(this);
    m_pDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    KxSetControlId(m_pDate, 1184);
    auto* made = edit(1177);
    auto* reviewed = edit(1178);
    auto* voucher = edit(1180);
    for (CKxEdit* e : {made, reviewed, voucher}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    line(label(1196, QStringLiteral("&H.业务时间：")),
         {m_pDate, label(1097, QStringLiteral("业务号：")), edit(1095), label(1098, QStringLiteral("摘要：")), edit(1176)});
    line(label(1099, QStringLiteral("操作：")),
         {made, label(1100, QStringLiteral("复核：")), reviewed, label(1179, QStringLiteral("凭证：")), voucher});
    auto* log = new QPlainTextEdit(this);
    KxSetControlId(log, 1202);
    log->setReadOnly(true);
    log->setMaximumHeight(90);
    grid->addWidget(log, row++, 0, 1, 2);
    auto* ok = button(IDOK, QStringLiteral("&S.确定"));
    ok->setAutoDefault(true);
    auto* cancel = button(IDCANCEL, QStringLiteral("&X.取消"));
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(ok);
    closing->addWidget(cancel);
    grid->addLayout(closing, row++, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 360);
    setWindowTitle(QStringLiteral("固定资产卡片"));

    // Typed changes refresh what depends on them; values set by the dialog do not.
    connect(Item<CKxEdit>(1141), &QLineEdit::textEdited, this, [this] { OnChangeCategory(); });
    connect(Item<CKxEdit>(1145), &QLineEdit::textEdited, this, [this] { OnChangeNationalCategory(); });
    connect(Item<CKxEdit>(1163), &QLineEdit::textEdited, this, [this] { OnChangeLifeUnit(); });
    // The category codes and the life unit (1141, 1145, 1163) are absent because their own
    // handlers end in UpdateChangeLog. Original value, depreciation and share are absent too: they
    // belong to a line and count once SaveLine has stored it.
    for (int id : {1095, 1137, 1138, 1139, 1140, 1151, 1156, 1162, 1166, 1168, 1172, 1176, 1406, 1407})
        connect(Item<CKxEdit>(id), &QLineEdit::textEdited, this, [this] { UpdateChangeLog(); });
    for (QDateEdit* picker : {m_pStart, m_pDate})
        connect(picker, &QDateEdit::dateChanged, this, [this] { UpdateChangeLog(); });
    // While the dialog is being filled, a tab change must not run ShowPane, which moves the focus
    // and may select a line.
    connect(m_pTabs, &QTabBar::currentChanged, this, [this] {
        if (!m_bFilling)
            ShowPane();
    });
}

// Returns false in every case, so a check can report and fail in one statement. The focus moves
// only to a visible control; 0 names none.
bool CGdModifyDlg::Refuse(int control, const QString& message)
{
    KxMessageBox(GdMessageText(message), MB_OK | MB_ICONHAND);
    if (QWidget* w = control > 0 ? GetDlgItem(control) : nullptr; w && w->isVisible())
        w->setFocus();
    return false;
}

// The cast gives both branches a common type. m_nPane must lie within 0 to 2, which ShowPane
// ensures.
QWidget* CGdModifyDlg::GetMainControl() const
{
    return m_nPane == 2 ? static_cast<QWidget*>(m_pShow) : m_pLists[m_nPane];
}

bool CGdModifyDlg::DoDataExchange(bool save)
{
    CKxTabModifyDlg::DoDataExchange(save);
    CGd* card = Card();
    if (!card)
        return true;
    const struct
    {
        int control, column;
    } texts[] = {{1137, CGd::kSpec}, {1138, CGd::kPlace}, {1139, CGd::kOwner}, {1140, CGd::kMaker}, {1141, CGd::kLb},
                 {1145, CGd::kGb},   {1157, CGd::kMeasure}, {1163, CGd::kWorkUnit}, {1172, CGd::kNote}};
    for (const auto& t : texts)
        DDX_Text(save, t.control, card->TextValue(t.column));
    CGdBusinessRecord& b = m_business;
    // Passes a number through its text in both directions. The value is written back only on save,
    // so merely showing a record can't round it.
    const auto number = [&](int id, double& value) {
        QString text = NumberText(value);
        DDX_Text(save, id, text);
        if (save)
            value = TextToDouble(text);
    };
    // Kinds below 2 are the card directory, which has no business figures to edit.
    const bool directory = Kind() < 2;
    if (!directory) {
        number(1156, b.NU);
        // A life of 0 is shown as an empty field. Except for workloads, m_business holds the life
        // in years while the dialog is open, see ShowBusiness.
        QString life = b.UY0 ? QString::number(b.UY0) : QString();
        DDX_Text(save, 1162, life);
        if (save)
            b.UY0 = int(TextToLong(life));
    } else if (!save) {
        // The card alone shows that quantity and life exist, not what they are.
        Item<CKxEdit>(1156)->setText(QString(DoubleToText(b.NU).size(), u'*'));
        Item<CKxEdit>(1162)->setText(QString(QString::number(b.UY0).size(), u'*'));
    }
    number(1159, b.CZ);
    number(1087, b.MY0);
    number(1092, b.MY1);
    number(1084, b.USEP);
    DDX_Text(save, 1151, b.DEP);
    DDX_Text(save, 1166, m_strDone);
    DDX_Text(save, 1168, m_strMonths);
    DDX_Text(save, 1095, b.DH);
    DDX_Text(save, 1176, b.MRY);
    DDX_Text(save, 1177, b.OPR0);
    DDX_Text(save, 1178, b.OPR1);
    if (save) {
        // The dates go one way here, from pickers to records. ShowBusiness sets the pickers, and
        // has to do so before the first saving exchange, or the loaded dates would be overwritten.
        card->TextValue(CGd::kStart) = OleDateToCode(m_pStart->date());
        b.T = OleDateToCode(m_pDate->date());
    } else if (auto* log = Item<QPlainTextEdit>(1202); log && log->toPlainText() != m_strLog) {
        log->setPlainText(m_strLog);
    }
    return true;
}

// Loads m_business and both line lists for the asset in m_business.KNO, which must be set first.
// The flag kept in m_bNoEarlierYears decides whether CheckAndSave warns about records of earlier
// years.
bool CGdModifyDlg::LoadBusiness()
{
    bool fromOpening = true;
    CGdBusinessRecord loader;
    const bool loaded = loader.LoadForCard(m_pDatabase, Kind(), m_bOpenedNew, m_business, m_lines, &fromOpening);
    m_bNoEarlierYears = fromOpening;
    return loaded;
}

bool CGdModifyDlg::InitForRecord()
{
    m_bFilling = true;
    m_bDepreciation = GetFixedAssetParamInt(0, m_pDatabase) != 0;
    m_bNational = GetFixedAssetParamInt(1, m_pDatabase) != 0;
    int& type = m_business.yw;
    // Remembered before the mode is changed below: a new change or retirement is a new business on
    // an existing card, so from here on m_bOpenedNew and m_nMode may differ.
    m_bOpenedNew = m_nMode == 1;
    // A change or a retirement modifies the card of an existing asset.
    if (m_nMode == 1 && (type == gdChange || type == gdRetirement))
        m_nMode = 0;
    // Workload and depreciation records are not edited in this dialog, so opening fails.
    if (type == gdWorkload || type == gdDepreciation)
        return false;
    if (m_business.HDO.isEmpty())
        m_business.HDO = GetCurrentUnitCode();
    // Only kind 3 works on a business of its own type. The other kinds are always treated as
    // opening records of the card's asset.
    if (Kind() != 3) {
        type = gdOpening;
        m_business.KNO = Card()->CodeValue();
    }
    // A new change or retirement needs an asset before anything can be loaded. Without a picker,
    // or when the choice is cancelled, the dialog does not open.
    if (Kind() == 3 && m_bOpenedNew && (type == gdChange || type == gdRetirement)) {
        QString code;
        if (!Picker() || !Picker()(m_pDatabase, this, code))
            return false;
        Card()->CodeValue() = code;
        m_business.KNO = code;
    }
    if (!LoadBusiness()) {
        KxMessageBox(QStringLiteral("没有读取到指定的固定资产数据！"), MB_OK | MB_ICONHAND);
        return false;
    }
    // The start date picker can't stay empty, so a missing date is derived from the business date
    // instead of falling back to today in DateOf.
    if (Card()->TextValue(CGd::kStart).isEmpty())
        Card()->TextValue(CGd::kStart) = GetPrevDateCode(m_business.T);
    // For an existing business, the asset it names decides which card is shown.
    if (!m_bOpenedNew)
        Card()->CodeValue() = m_business.KNO;
    if (!CKxTabModifyDlg::InitForRecord())
        return false;
    ShowItem(1090, m_bOpenedNew && (type == gdChange || type == gdRetirement) ? SW_SHOW : SW_HIDE);
    QString suffix;
    if (type == gdOpening)
        suffix = Kind() == 2 ? QStringLiteral("(年初余额)") : QStringLiteral("(目录)");
    else if (type == gdChange)
        suffix = QStringLiteral("(变更)");
    else if (type == gdRetirement)
        suffix = QStringLiteral("(退役)");
    setWindowTitle((m_bOpenedNew ? QStringLiteral("新增") : QStringLiteral("修改")) + QStringLiteral("：固定资产") + suffix);

    // A new card has no pictures to read. A new change or retirement does, since its mode was set
    // to 0 above.
    m_pictures.clear();
    if (m_nMode == 0)
        ReadPictures();

    const bool retirement = type == gdRetirement;
    // A retirement keeps the card as it is: only its reason, date, number and summary.
    for (int id : {1407, 1137, 1138, 1139, 1140, 1141, 1142, 1145, 1146, 1156, 1157, 1183, 1162, 1163, 1166, 1168,
                   1159, 1193, 1194, 1195})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(!retirement);
    Item<CKxEdit>(1172)->setReadOnly(retirement);

    const struct
    {
        int id;
        const char* spec;
        int limit1, limit2;
        bool depreciationOnly;
    } specs[] = {{1406, "MDBSTRING", 20, -1, false},    {1407, "MDBSTRING", 100, -1, false},
                 {1137, "MDBSTRING", 100, -1, false},   {1138, "MDBSTRING", 100, -1, false},
                 {1139, "MDBSTRING", 100, -1, false},   {1140, "MDBSTRING", 100, -1, false},
                 {1176, "MDBSTRING", 100, -1, false},   {1141, "STRING DIGIT", 20, -1, false},
                 {1145, "STRING DIGIT", 20, -1, false}, {1151, "STRING DIGIT", 20, -1, false},
                 {1156, "NUMBER 0", 10, 6, false},      {1157, "MDBSTRING", 16, -1, false},
                 {1163, "MDBSTRING", 16, -1, false},    {1162, "NUMBER 0", 10, -1, false},
                 {1166, "NUMBER 0", 12, -1, true},      {1168, "NUMBER 0", 2, -1, true},
                 {1159, "NUMBER 0", 10, 6, true},       {1172, "MDBSTRING", 255, -1, false},
                 {1087, "NUMBER", 12, 2, false},        {1092, "NUMBER", 12, 2, false}};
    // Fields that exist only for depreciation get no input rule when depreciation is off; they are
    // hidden just below.
    for (const auto& s : specs)
        if (!s.depreciationOnly || m_bDepreciation)
            Item<CKxEdit>(s.id)->SetValueSpec(QString::fromLatin1(s.spec), s.limit1, s.limit2);

    if (!m_bNational)
        for (int id : {1144, 1145, 1146, 1147})
            ShowItem(id, SW_HIDE);
    if (!m_bDepreciation)
        for (int id : {1158, 1159, 1160, 1165, 1166, 1167, 1168, 1169})
            if (QWidget* w = GetDlgItem(id))
                w->setVisible(false);

    auto* reasons = Item<QComboBox>(1171);
    QString reason = m_business.REMV;
    // Kind 1 of this table holds the retirement reasons; kind 0, used further down, the ways of
    // acquisition.
    CGdBis outTable(1);
    FillCombo(outTable, reasons, &reason, retirement ? 0 : 1, m_pDatabase, 1, nullptr, CKxTab::MATCH_BRANCH, nullptr, 0);
    if (!retirement)
        for (int id : {1170, 1171})
            ShowItem(id, SW_HIDE);

    m_nPane = 0;
    m_pTabs->setCurrentIndex(0);
    if (!m_bDepreciation)
        for (int id : {1091, 1092, 1093})
            ShowItem(id, SW_HIDE);
    // An opening balance is not a dated business, so date, number, summary, operators and voucher
    // are hidden.
    if (type == gdOpening)
        for (int id : {1196, 1184, 1097, 1095, 1098, 1176, 1099, 1177, 1100, 1178, 1179, 1180})
            ShowItem(id, SW_HIDE);

    // These combos must be filled before ShowBusiness: SelectCode searches them, and FillLineList
    // takes the names for its rows from them.
    QString way = m_business.BULD, use = m_business.FUN, state = m_business.US;
    CGdBis wayTable(0);
    CGdFun useTable;
    CGdUs stateTable;
    FillCombo(wayTable, Item<QComboBox>(1148), &way, 0, m_pDatabase, 0, nullptr, CKxTab::MATCH_BRANCH, nullptr, 0);
    FillCombo(useTable, Item<QComboBox>(1150), &use, 0, m_pDatabase, 0, nullptr, CKxTab::MATCH_BRANCH, nullptr, 0);
    FillCombo(stateTable, Item<QComboBox>(1149), &state, 0, m_pDatabase, 0, nullptr, CKxTab::MATCH_BRANCH, nullptr, 0);
    // The department names of the use list, read once.
    m_departments.clear();
    {
        QStringList columns[2];
        // Codes and names are trimmed so that padded database values still match the codes in the
        // lines. FillLineList shows the bare code when a department is not found.
        m_pDatabase->QueryStringColumns(QStringLiteral("Select KNO,NA From ") + CKxDep().GetTableName(21), columns, 2);
        for (int i = 0; i < columns[0].size(); ++i)
            m_departments.insert(columns[0][i].trimmed(), columns[1][i].trimmed());
    }
    for (int list = 0; list < 2; ++list) {
        CGdModifyList* l = m_pLists[list];
        // The properties come before SetupColumns, which picks the columns by them.
        l->m_nListKind = list;
        l->m_bDepreciation = m_bDepreciation;
        l->m_bRetirement = retirement;
        l->ApplySavedLook();
        l->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        l->SetupColumns();
    }
    // For a change or retirement the code can't be typed: the asset comes from the picker or from
    // the existing business.
    Item<CKxEdit>(1406)->setReadOnly(type == gdChange || type == gdRetirement);
    // Shows the loaded values while handlers are still held back. ShowBusiness follows with
    // m_bFilling cleared, because its calls to the category handlers are meant to take effect.
    UpdateData(false);
    m_bFilling = false;
    ShowBusiness();

    CGd rights;
    GetDlgItem(IDOK)->setEnabled(rights.GetOption(nullptr, 1) != 0);
    // The directory edits the card alone, so tabs, panes, list and picture buttons, business
    // fields and depreciation periods are hidden, and the masked quantity and life are disabled.
    if (Kind() < 2) {
        for (int id : {1156, 1162})
            GetDlgItem(id)->setEnabled(false);
        m_pTabs->setVisible(false);
        for (QWidget* pane : m_pPanes)
            pane->setVisible(false);
        for (int id : {1193, 1194, 1195, 2020, 2021, 2022, 2023, 2024, 1196, 1184, 1097, 1095, 1098, 1176, 1099,
                       1177, 1100, 1178, 1179, 1180, 1165, 1166, 1167, 1168, 1169, 1158, 1159, 1160})
            ShowItem(id, SW_HIDE);
    }
    ShowItem(1202, type == gdChange ? SW_SHOW : SW_HIDE);
    const bool linked = GetFixedAssetParamInt(3, m_pDatabase) != 0;
    if (linked) {
        QString text;
        if (!m_business.TT.isEmpty())
            text = m_business.CER.isEmpty() ? QStringLiteral("空凭证") : m_business.TT.mid(4) + u'_' + m_business.CER;
        Item<CKxEdit>(1180)->setText(text);
    } else {
        ShowItem(1179, SW_HIDE);
        ShowItem(1180, SW_HIDE);
    }
    adjustSize();
    return true;
}

// Expects freshly loaded records and may run only once per load, because it converts the life from
// months to years in place; a second run would divide it again. InitForRecord and OnPickAsset both
// load just before calling it.
void CGdModifyDlg::ShowBusiness()
{
    // Setting a picker fires dateChanged, whose handler would save the half-filled controls back
    // into the records. The flag prevents that.
    m_bFilling = true;
    m_pStart->setDate(DateOf(Card()->TextValue(CGd::kStart)));
    m_pDate->setDate(DateOf(m_business.T));
    m_bFilling = false;
    // The fields must show the loaded values before OnChangeCategory, which begins by reading the
    // controls back into the records.
    UpdateData(false);
    OnChangeCategory();
    if (m_bNational)
        OnChangeNationalCategory();
    if (Workload()) {
        m_strDone = QString::number(m_business.UY1);
        m_strMonths.clear();
    } else {
        // Months become years for display: a life of 120 shows as 10, and 30 elapsed periods show
        // as 2 years and 6 months. Only UY0 is converted in the record; UY1 stays as loaded and is
        // rebuilt from the two texts when needed.
        m_business.UY0 /= 12;
        m_strDone = QString::number(m_business.UY1 / 12);
        m_strMonths = QString::number(m_business.UY1 % 12);
    }
    UpdateData(false);
    SelectCode(1171, m_business.REMV);
    ShowPane();
    SelectCode(1148, m_business.BULD);
    SelectCode(1150, m_business.FUN);
    SelectCode(1149, m_business.US);
    for (int list = 0; list < 2; ++list) {
        FillLineList(list);
        // Selecting the first row runs OnLineChanged, which copies that line into m_business and
        // the pane's fields.
        if (m_pLists[list]->GetRowCount() > 0)
            m_pLists[list]->SelectRow(0);
    }
    // The baseline is copied after the selection above, so that it matches what the dialog shows
    // and the untouched record counts as unchanged.
    m_pBefore->CopyValuesFrom(*Card());
    m_priorBusiness = m_business;
    if (m_business.yw == gdChange) {
        CGdBusinessRecord loader;
        // The state before the change comes with its life in months and is brought to years like
        // m_business. If it isn't loaded, the copy made above is already in years and must not be
        // divided.
        if (loader.LoadStateBefore(m_pDatabase, &m_priorBusiness, m_priorLines) && !Workload())
            m_priorBusiness.UY0 /= 12;
    } else {
        m_priorLines[0] = m_lines[0];
        m_priorLines[1] = m_lines[1];
    }
    UpdateData(false);
    UpdateChangeLog();
}

// Entries start with the code, followed by a blank and the name. When no entry has the code, the
// combo keeps its selection.
void CGdModifyDlg::SelectCode(int comboId, const QString& code)
{
    auto* combo = Item<QComboBox>(comboId);
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i)
        if (CutAtBlank(combo->itemText(i)) == code) {
            combo->setCurrentIndex(i);
            return;
        }
}

QString CGdModifyDlg::ComboCode(int comboId) const
{
    auto* combo = Item<QComboBox>(comboId);
    return combo ? CutAtBlank(combo->currentText()) : QString();
}

// Takes the name from the combo entry, so "01 abc" gives "abc" for code 01. An unknown code is
// returned itself, which keeps the line recognisable.
QString CGdModifyDlg::NameOf(int comboId, const QString& code) const
{
    if (auto* combo = Item<QComboBox>(comboId))
        for (int i = 0; i < combo->count(); ++i)
            if (CutAtBlank(combo->itemText(i)) == code)
                return combo->itemText(i).section(u' ', 1).trimmed();
    return code;
}

// Looks up the category's name and depreciation method, then adapts the life captions and the unit
// to it. Controls are read first and written back at the end, so text typed elsewhere survives.
void CGdModifyDlg::OnChangeCategory()
{
    UpdateData(true);
    CGdLb category;
    const QString code = Card()->TextValue(CGd::kLb);
    QString name;
    // Stays -1 when the code is empty or unknown; the name field is then cleared and the method is
    // resolved from that value.
    int stored = -1;
    if (!code.isEmpty() && category.LoadByKey(m_pDatabase, 0, code, nullptr, CKxTab::MATCH_KEY, nullptr, 0) > 0) {
        name = category.NameValue();
        stored = category.Method();
    }
    Item<CKxEdit>(1143)->setText(name);
    m_nMethod = category.GetDepreciationMethod(stored);
    Item<QLabel>(1161)->setText(GetLifeFieldLabel(Workload(), 0) + QStringLiteral("："));
    if (!Workload()) {
        // Without workloads the life is always counted in years and the unit is locked. When the
        // method switches to workloads, that unit is removed again so that a real one can be
        // typed.
        Card()->TextValue(CGd::kWorkUnit) = QStringLiteral("年");
        Item<CKxEdit>(1163)->setReadOnly(true);
    } else {
        if (Card()->TextValue(CGd::kWorkUnit) == QStringLiteral("年"))
            Card()->TextValue(CGd::kWorkUnit).clear();
        Item<CKxEdit>(1163)->setReadOnly(false);
    }
    if (m_bDepreciation && Kind() >= 2) {
        Item<QLabel>(1165)->setText(GetLifeFieldLabel(Workload(), 1) + QStringLiteral("："));
        for (int id : {1168, 1169})
            ShowItem(id, Workload() ? SW_HIDE : SW_SHOW, Workload() ? 0 : 1);
    }
    UpdateData(false);
    OnChangeLifeUnit();
}

void CGdModifyDlg::OnChangeLifeUnit()
{
    UpdateData(true);
    Item<QLabel>(1167)->setText(Workload() ? Card()->TextValue(CGd::kWorkUnit) : QStringLiteral("年零"));
    UpdateChangeLog();
}

void CGdModifyDlg::OnChangeNationalCategory()
{
    UpdateData(true);
    CGdGb category;
    const QString code = Card()->TextValue(CGd::kGb);
    QString name;
    if (!code.isEmpty() && category.LoadByKey(m_pDatabase, 0, code, nullptr, CKxTab::MATCH_KEY, nullptr, 0) > 0)
        name = category.NameValue();
    Item<CKxEdit>(1147)->setText(name);
    UpdateChangeLog();
}

void CGdModifyDlg::OnPickCategory(bool national)
{
    UpdateData(true);
    // A reference into the card, so an accepted choice is stored directly and a cancelled one
    // leaves the field as it was.
    QString& code = Card()->TextValue(national ? CGd::kGb : CGd::kLb);
    if (national) {
        CGdGbDlg dlg(m_pDatabase, 1, code);
        if (dlg.DoModal() == IDOK)
            code = dlg.GetTable()->CodeValue();
    } else {
        CGdLbDlg dlg(m_pDatabase, 1, code);
        if (dlg.DoModal() == IDOK)
            code = dlg.GetTable()->CodeValue();
    }
    // The new code must be in the control before the handler runs, since the handler reads the
    // control back and would otherwise restore the old code.
    UpdateData(false);
    national ? OnChangeNationalCategory() : OnChangeCategory();
    GetDlgItem(national ? 1145 : 1141)->setFocus();
}

void CGdModifyDlg::OnPickDepartment()
{
    UpdateData(true);
    CKxDepDlg dlg(m_pDatabase, 1, 21, 1, 0, m_business.DEP);
    // This changes the pane's field only; the line in the list follows when SaveLine stores it.
    if (dlg.DoModal() == IDOK)
        m_business.DEP = dlg.GetTable()->CodeValue();
    UpdateData(false);
    UpdateChangeLog();
    GetDlgItem(1151)->setFocus();
}

void CGdModifyDlg::OnPickAsset()
{
    UpdateData(true);
    QString code = Card()->CodeValue();
    if (!Picker() || !Picker()(m_pDatabase, this, code))
        return;
    CGd chosen;
    const QString unit = GetCurrentUnitCode();
    CKxTabArray found;
    // The dialog keeps the asset it shows until the chosen one is read whole.
    CGdBusinessRecord business = m_business;
    business.KNO = code;
    CGdBusinessArray lines[2];
    bool fromOpening = true;
    CGdBusinessRecord loader;
    // Both the card and its business must load into the local variables before any member is
    // replaced. A failure therefore leaves the dialog with the previous asset intact.
    if (chosen.LoadByKey(m_pDatabase, 0, code, &found, CKxTab::MATCH_KEY, &unit, 0) < 1 ||
        !loader.LoadForCard(m_pDatabase, Kind(), m_bOpenedNew, business, lines, &fromOpening)) {
        KxMessageBox(QStringLiteral("没有读取到指定的固定资产数据！"), MB_OK | MB_ICONHAND);
        return;
    }
    Card()->CopyValuesFrom(found[0]);
    m_business = business;
    m_lines[0] = lines[0];
    m_lines[1] = lines[1];
    m_bNoEarlierYears = fromOpening;
    ReadPictures();
    // Refills everything, including the comparison copies, so the log starts anew for the chosen
    // asset.
    ShowBusiness();
}

void CGdModifyDlg::ReadPictures()
{
    m_pictures.clear();
    // A file whose cards never had pictures has no picture table yet.
    if (m_pDatabase->TableExists(CImageStore::GetTableName(21)))
        CImageStore::ReadItemImages(m_pDatabase, 21, m_pictures, Card()->CodeValue(), Card()->UnitValue());
    // The control is given the address of m_pictures, the same array that CheckAndSave shrinks and
    // saves, so the array must live as long as the control uses it.
    m_pShow->SetImages(&m_pictures);
    m_pShow->SetEditable(true);
}

void CGdModifyDlg::ShowPane()
{
    // A tab bar reports -1 when no tab is current, so the index is bounded before it selects a
    // pane or list.
    m_nPane = qBound(0, m_pTabs->currentIndex(), 2);
    const bool retirement = m_business.yw == gdRetirement;
    for (int pane = 0; pane < 3; ++pane)
        m_pPanes[pane]->setVisible(pane == m_nPane && Kind() >= 2);
    for (int id : {1187, 1148, 1086, 1087, 1088, 1091, 1092, 1093, 1188, 1151, 1152, 1189, 1150, 1190, 1149, 1083,
                   1084, 1085})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(!retirement);
    const bool lists = m_nPane < 2;
    for (int id : {1193, 1194, 1195})
        ShowItem(id, lists && Kind() >= 2 ? SW_SHOW : SW_HIDE, lists && !retirement);
    for (int id = 2020; id <= 2024; ++id)
        ShowItem(id, !lists && Kind() >= 2 ? SW_SHOW : SW_HIDE);
    if (!lists)
        m_pShow->UpdateButtons();
    if (QWidget* main = GetMainControl(); main && main->isVisible())
        main->setFocus();
    // Gives the pane's fields a line to show when nothing is selected yet. An existing selection
    // is kept, because choosing another row would overwrite the fields.
    if (lists && m_pLists[m_nPane]->GetRowCount() > 0 && m_pLists[m_nPane]->GetSelectedIndex() < 0)
        m_pLists[m_nPane]->SelectRow(0);
}

void CGdModifyDlg::FillLineList(int list)
{
    // A negative number means the list of the current pane; the picture pane counts as the
    // department list.
    if (list < 0)
        list = qMin(m_nPane, 1);
    CGdModifyList* l = m_pLists[list];
    // The previous state is restored at the end instead of plain false, so a caller that is itself
    // filling stays protected.
    const bool filling = m_bFilling;
    m_bFilling = true;
    l->DeleteAllRows();
    const CGdBusinessArray& lines = m_lines[list];
    double sums[2] = {0, 0};
    const auto amount = [](double value) { return FormatNumber(value, 0, 2, 2); };
    for (const CGdBusinessRecord& line : lines) {
        if (list == 0) {
            QStringList texts{NameOf(1148, line.BULD), amount(line.MY0)};
            if (m_bDepreciation)
                texts << amount(line.MY1);
            sums[0] += line.MY0;
            sums[1] += line.MY1;
            l->AddRow(texts);
        } else {
            const QString share = DoubleToText(line.USEP);
            l->AddRow({m_departments.value(line.DEP, line.DEP), NameOf(1150, line.FUN), NameOf(1149, line.US),
                       share.isEmpty() ? share : share + QStringLiteral("％")});
            sums[0] += line.USEP;
        }
    }
    // From two lines on, a total row follows that has no entry in m_lines. Shares of 60 and 40
    // give three rows, the last with 100％. Code that turns a row into a line must therefore check
    // the row against the size of m_lines.
    if (lines.size() > 1) {
        if (list == 0) {
            QStringList texts{QStringLiteral("合计"), amount(sums[0])};
            if (m_bDepreciation)
                texts << amount(sums[1]);
            l->AddRow(texts);
        } else {
            l->AddRow({QStringLiteral("合计"), QString(), QString(), DoubleToText(sums[0]) + QStringLiteral("％")});
        }
    }
    m_bFilling = filling;
    UpdateChangeLog();
}

void CGdModifyDlg::OnLineChanged(int list)
{
    if (m_bFilling)
        return;
    // The other fields are read first, because the UpdateData(false) at the end rewrites them from
    // the records.
    UpdateData(true);
    const int row = m_pLists[list]->GetSelectedIndex();
    // The total row, or no selection, leaves the fields unchanged.
    if (row < 0 || row >= m_lines[list].size())
        return;
    if (list == 0) {
        // Only the parts belonging to this list are copied, so the other pane's values and the
        // common business data in m_business are kept.
        m_business.CopyParts(m_lines[0][row], gdPartBuild | gdPartAmount);
        SelectCode(1148, m_business.BULD);
    } else {
        m_business.CopyParts(m_lines[1][row], gdPartUsage | gdPartShare);
        SelectCode(1150, m_business.FUN);
        SelectCode(1149, m_business.US);
    }
    UpdateData(false);
}

// Checks the pane's fields and stores them as a new line or in place of the selected one. Returns
// false, after a message, when a check fails or no line can be changed; m_lines is then untouched.
bool CGdModifyDlg::SaveLine(int list, bool add)
{
    UpdateData(true);
    // DoDataExchange does not cover the combos, so their codes are fetched here.
    m_business.BULD = ComboCode(1148);
    m_business.FUN = ComboCode(1150);
    m_business.US = ComboCode(1149);
    QString message;
    int control = 0;
    const bool valid = list == 0 ? m_business.CheckAcquisitionLine(m_pDatabase, m_business.yw, &message, &control)
                                 : m_business.CheckDepartmentLine(m_pDatabase, m_business.yw, GetCurrentUnitCode(),
                                                                  &message, &control);
    if (!valid)
        return Refuse(control, message);
    CGdModifyList* l = m_pLists[list];
    CGdBusinessArray& lines = m_lines[list];
    const int n = int(lines.size());
    // A new line goes to the end, index n. A change needs a selection, except that a single line
    // is taken without one.
    int target = n;
    if (!add) {
        target = l->GetSelectedIndex();
        if (target < 0 && n == 1)
            target = 0;
        if (target < 0) {
            KxMessageBox(QStringLiteral("上框中没有选择被修改的列表项！"), MB_OK | MB_ICONHAND);
            l->setFocus();
            return false;
        }
        if (target >= n) {
            KxMessageBox(QStringLiteral("不能修改合计行！"), MB_OK | MB_ICONHAND);
            l->setFocus();
            return false;
        }
    }
    // The line must also fit among the others in the list; for an addition the target is one past
    // the last line.
    if (!CheckGdLinePlace(list, lines, target, m_business, &message, &control))
        return Refuse(control, message);
    if (add)
        lines.append(m_business);
    else
        lines[target] = m_business;
    FillLineList(list);
    // The fields already hold this line, so selecting it need not load them again.
    m_bFilling = true;
    l->SelectRow(target);
    m_bFilling = false;
    // After an addition the first field of the pane gets the focus, ready for the next line; after
    // a change the list does.
    if (QWidget* next = add ? GetDlgItem(list == 0 ? 1148 : 1151) : l; next && next->isVisible())
        next->setFocus();
    return true;
}

void CGdModifyDlg::OnDeleteLine()
{
    const int list = qMin(m_nPane, 1);
    CGdModifyList* l = m_pLists[list];
    const int row = l->GetSelectedIndex();
    if (row < 0) {
        KxMessageBox(QStringLiteral("上框中没有选择被删除的列表项！"), MB_OK | MB_ICONHAND);
        l->setFocus();
        return;
    }
    // Retirements and the total row are passed over without a message.
    if (!l->IsCommandAllowed(43007) || row >= m_lines[list].size())
        return;
    if (KxMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    m_lines[list].removeAt(row);
    FillLineList(list);
    // The selection moves to the line that took the deleted one's place, or to the new last line:
    // deleting row 2 of three selects row 1. An emptied list selects nothing.
    const int next = qMin(row, int(m_lines[list].size()) - 1);
    if (next >= 0)
        l->SelectRow(next);
    l->setFocus();
}

// Compares the current state with the one kept by ShowBusiness and shows the differences. The
// controls are read even when the business is not a change, so typed text reaches the records for
// the other types too.
void CGdModifyDlg::UpdateChangeLog()
{
    if (m_bFilling || !Card())
        return;
    UpdateData(true);
    if (m_business.yw != gdChange)
        return;
    // Works on a copy: the elapsed periods are combined from the two fields without touching
    // m_business. 2 years and 6 months become 30; a workload is taken as typed.
    CGdBusinessRecord now = m_business;
    now.UY1 = Workload() ? int(TextToLong(m_strDone)) : int(TextToLong(m_strDone) * 12 + TextToLong(m_strMonths));
    m_strLog = BuildGdChangeLog(*Card(), *PriorCard(), now, m_priorBusiness, m_lines, m_priorLines, Workload());
    if (auto* log = Item<QPlainTextEdit>(1202); log && log->toPlainText() != m_strLog)
        log->setPlainText(m_strLog);
}

bool CGdModifyDlg::OnCommand(int id)
{
    switch (id) {
    case 1090: OnPickAsset(); return true;
    case 1142: OnPickCategory(false); return true;
    case 1146: OnPickCategory(true); return true;
    case 1152: OnPickDepartment(); return true;
    // On the picture pane the index is capped at 1, as there are only two lists.
    case 1193: SaveLine(qMin(m_nPane, 1), true); return true;
    case 1194: SaveLine(qMin(m_nPane, 1), false); return true;
    case 1195: OnDeleteLine(); return true;
    default: return CKxTabModifyDlg::OnCommand(id);
    }
}

// Returns false as long as something keeps the card from being saved. The directory takes a short
// way with the card alone; otherwise both lists are completed, checked as a whole and passed along
// with the card.
bool CGdModifyDlg::CheckAndSave()
{
    CGd* card = Card();
    card->TextValue(CGd::kStart) = OleDateToCode(m_pStart->date());
    QString message;
    const auto savePictures = [&] {
        // Pictures come under the size limit before the save writes them with the card.
        CImageStore::ShrinkImages(CImageStore::GetSizeLimit(GetFixedAssetParamInt(4, m_pDatabase)), m_pictures);
        // The picture table may not exist yet; without it nothing is saved, not even the card.
        if (!CImageStore::CreateTable(m_pDatabase, 21))
            return false;
        card->SetPictures(std::make_shared<const CImageDataArray>(m_pictures));
        const bool saved = CKxTabModifyDlg::CheckAndSave();
        // Pictures and context apply to this one save. They are removed whether it succeeded or
        // not, so that a later save of the card can't pick up stale data.
        card->SetPictures(nullptr);
        card->SetSaveContext(nullptr);
        return saved;
    };
    if (Kind() < 2) {
        // The directory keeps cards, it does not create them.
        if (m_nMode == 1)
            return false;
        // Without a context the card is saved with no business record attached.
        card->SetSaveContext(nullptr);
        if (!card->ValidateCard(m_pDatabase, false, PriorCard(), gdAcquisition, nullptr, &message))
            return Refuse(1406, message);
        return savePictures();
    }
    const int type = m_business.yw;
    if ((type == gdChange || type == gdRetirement) && card->CodeValue().isEmpty())
        return Refuse(1406, QStringLiteral("没有指定需要操作的固定资产"));
    // A list of at most one line takes the pane's fields as its line.
    for (int list = 0; list < 2; ++list) {
        if (m_lines[list].size() > 1)
            continue;
        // The pane is brought up first, so that a refused field is visible and can take the focus.
        // ShowPane is called explicitly because an unchanged tab index sends no signal.
        m_pTabs->setCurrentIndex(list);
        ShowPane();
        if (m_lines[list].size() == 1)
            m_pLists[list]->SelectRow(0);
        // An empty list gets its first line, a single line is overwritten. With two or more lines
        // the fields are not taken over, since it would be unclear which line they belong to.
        if (!SaveLine(list, m_lines[list].isEmpty()))
            return false;
    }
    UpdateData(true);
    m_business.REMV = ComboCode(1171);
    // The business as stored: life and periods in months (workloads as typed).
    CGdBusinessRecord business = m_business;
    if (!Workload())
        business.UY0 *= 12;
    business.UY1 = Workload() ? int(TextToLong(m_strDone)) : int(TextToLong(m_strDone) * 12 + TextToLong(m_strMonths));
    auto context = std::make_shared<GdCardSaveContext>();
    context->business = business;
    context->shares[0] = m_lines[0];
    context->shares[1] = m_lines[1];
    // An existing business is replaced, and the context then carries the earlier record too.
    context->replacing = !m_bOpenedNew;
    if (context->replacing)
        context->replaced = m_priorBusiness;
    // The checks the save repeats, asked first to show the pane, line and field concerned.
    int method = 0, pane = -1, row = -1, control = 1406;
    // The checks get copies of the card, the business and the lines, so whatever they adjust does
    // not reach the dialog's data.
    CGd checked(*card);
    checked.SetSaveContext(nullptr);
    CGdBusinessRecord probe = business;
    CGdBusinessArray lines[2] = {m_lines[0], m_lines[1]};
    const bool valid =
        checked.ValidateCard(m_pDatabase, m_nMode == 1, PriorCard(), type, &method, &message) &&
        probe.CheckCardBusiness(m_pDatabase, type, card->UnitValue(), method, lines, &message, &pane, &row, &control);
    if (!valid) {
        if (pane >= 0) {
            m_pTabs->setCurrentIndex(pane);
            ShowPane();
            if (row >= 0)
                m_pLists[pane]->SelectRow(row);
        }
        return Refuse(control, message);
    }
    // Saving would reduce the earlier years to a single opening record, so this needs an explicit
    // yes; the second button is the default.
    if (!m_bNoEarlierYears &&
        KxMessageBox(QStringLiteral("该固定资产账簿中含有以前年度的业务记录，") +
                         QStringLiteral("如果坚持修改，这些业务记录将被删除，") + QStringLiteral("只留下一条年初余额记录！") +
                         QStringLiteral("坚持修改吗？"),
                     MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    // The original value is summed over the whole list, not taken from the selected line. Zero is
    // allowed after confirmation, and a retirement is not asked.
    CGdBusinessRecord total;
    total.SumParts(m_lines[0], gdPartAmount);
    if (std::fabs(total.MY0) < 0.001 && type != gdRetirement &&
        KxMessageBox(QStringLiteral("固定资产原值为零，继续吗？"), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) !=
            IDYES)
        return false;
    card->SetSaveContext(context);
    return savePictures();
}
