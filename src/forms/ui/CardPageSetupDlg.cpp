/*
 * Builds and runs the card page dialog: the constructor creates the controls under numeric ids, by
 * which the later steps find them. OnInitDialog loads the settings into m_layout and turns them
 * into texts, DoDataExchange moves these between members and controls, and CheckData parses them,
 * writes them back to m_layout and saves it. Inside the dialog the paper size is a portrait one;
 * OnInitDialog and CheckData convert from and to the page as it lies. KxCardPageSetup wraps the
 * run and hands the layout back after IDOK.
 */
#include "CardPageSetupDlg.h"

#include "FontDlg.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString CsText(const char* text)
{
    return QString::fromUtf8(text);
}

// Margins left, top, right, bottom; screen width, height.
const int kNumberIds[6] = {1023, 1024, 1026, 1025, 1029, 1031};

// The leading decimal number of `text` (which starts with a digit or a sign), 0 when none.
int LeadingNumber(const QString& text, int* digits = nullptr)
{
    // `digits` counts the sign as well, so it tells the caller where in `text` the number ends.
    int i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    // isDigit alone also accepts full-width and other Unicode digits; the second test keeps the
    // scan to ASCII.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (digits)
        *digits = i;
    // No digits, a lone sign or a number beyond the int range does not convert and gives 0, while
    // `digits` still reports the length scanned.
    bool ok = false;
    const int v = text.left(i).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

CCardPageSetupDlg::CCardPageSetupDlg(QWidget* parent) : CKxDlg(708, parent)
{
    setWindowTitle(CsText("页面设置"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* titleLabel = new QLabel(CsText("&T.标题："), this);
    auto* titleEdit = new CKxEdit(this);
    KxSetControlId(titleEdit, 1015);
    titleLabel->setBuddy(titleEdit);
    grid->addWidget(titleLabel, 0, 0);
    grid->addWidget(titleEdit, 0, 1, 1, 3);
    for (const auto& [id, text, column] :
         QList<std::tuple<int, const char*, int>>{{1028, "&B.标题字体", 1}, {1030, "&W.正文字体", 2}}) {
        auto* b = new QPushButton(CsText(text), this);
        KxSetControlId(b, id);
        grid->addWidget(b, 1, column);
    }
    auto* paperLabel = new QLabel(CsText("&P.纸张："), this);
    auto* paper = new QComboBox(this);
    paper->setEditable(true);
    // A typed size stays in the edit field and is not added to the list of standard papers.
    paper->setInsertPolicy(QComboBox::NoInsert);
    KxSetControlId(paper, 1019);
    paperLabel->setBuddy(paper);
    grid->addWidget(paperLabel, 2, 0);
    grid->addWidget(paper, 2, 1, 1, 3);
    layout->addLayout(grid);

    auto* middle = new QHBoxLayout;
    auto* direction = new QGroupBox(CsText("打印方向"), this);
    auto* dirLayout = new QVBoxLayout(direction);
    auto* portrait = new QRadioButton(CsText("纵向(正常)"), direction);
    KxSetControlId(portrait, 1034);
    auto* across = new QRadioButton(CsText("横向"), direction);
    KxSetControlId(across, 1035);
    dirLayout->addWidget(portrait);
    dirLayout->addWidget(across);
    middle->addWidget(direction);
    auto* margins = new QGroupBox(CsText("纸边距"), this);
    auto* marginGrid = new QGridLayout(margins);
    const char* marginNames[4] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
        auto* e = new CKxEdit(margins);
        KxSetControlId(e, kNumberIds[i]);
        auto* l = new QLabel(CsText(marginNames[i]), margins);
        l->setBuddy(e);
        // Two label and field pairs to a row: left and top in row 0, right and bottom in row 1.
        // For i = 3 the label goes to row 1, column 2 and the field to column 3.
        marginGrid->addWidget(l, i / 2, (i % 2) * 2);
        marginGrid->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }
    middle->addWidget(margins);
    layout->addLayout(middle);

    auto* screen = new QGroupBox(CsText("屏幕大小(单位：像素)"), this);
    KxSetControlId(screen, 1039);
    auto* screenRow = new QHBoxLayout(screen);
    auto* sw = new CKxEdit(screen);
    KxSetControlId(sw, 1029);
    auto* sh = new CKxEdit(screen);
    KxSetControlId(sh, 1031);
    screenRow->addWidget(sw);
    screenRow->addWidget(new QLabel(CsText("×"), screen));
    screenRow->addWidget(sh);
    layout->addWidget(screen);
    layout->addWidget(new QLabel(CsText("注：纸张大小和纸边距的单位\n均为0.1毫米"), this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(CsText("&S.确认"), this);
    // The confirming button carries 1027, not IDOK, so OnCommand has to pass it on to OnOK.
    KxSetControlId(ok, 1027);
    ok->setDefault(true);
    auto* cancel = new QPushButton(CsText("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

CCardPageSetupDlg::~CCardPageSetupDlg() = default;

// Each entry must begin with "width x length" in tenths of a millimetre, portrait, with single
// spaces around the x: OnInitDialog compares this beginning with the stored size, and CheckData
// reads the two numbers back out of the chosen text.
QStringList CCardPageSetupDlg::PaperEntries()
{
    return {CsText("3556 x 2794 宽行打印纸"), CsText("2100 x 2970 A4纸"), CsText("2970 x 4200 A3纸"),
            CsText("1480 x 2100 A5纸"),       CsText("1820 x 2570 B5纸"), CsText("2600 x 3680 8开"),
            CsText("1840 x 2600 16开"),        CsText("1400 x 2030 大32开")};
}

bool CCardPageSetupDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // m_pDb and m_bPrintOnly must be set before the dialog is run, because they are read here and
    // not in the constructor.
    m_layout.LoadSettings(m_pDb);
    // Shown and stored as in portrait, next to the orientation.
    if (m_layout.landscape)
        std::swap(m_layout.paperWidth, m_layout.paperLength);
    auto* paper = Item<QComboBox>(1019);
    paper->clear();
    paper->addItems(PaperEntries());
    // The text has the form of the list entries, so that a stored standard size finds its entry. A
    // landscape A4 page is held as 2970 x 2100, has just been swapped, and gives "2100 x 2970",
    // the beginning of the A4 entry.
    m_paperText = QStringLiteral("%1 x %2").arg(m_layout.paperWidth).arg(m_layout.paperLength);
    int found = -1;
    for (int i = 0; i < paper->count() && found < 0; ++i)
        if (paper->itemText(i).startsWith(m_paperText))
            found = i;
    if (found >= 0) {
        paper->setCurrentIndex(found);
        // The member takes the whole entry because UpdateData below writes it into the combo box;
        // with the bare size the paper's name would vanish from the field.
        m_paperText = paper->itemText(found);
    } else {
        // The added word is only for the reader; CheckData stops at the end of the second number
        // and ignores it.
        m_paperText += CsText(" 自定义");
    }
    Item<CKxEdit>(1015)->SetValueSpec(QStringLiteral("MDBSTRING"), 200);
    m_title = m_layout.title.text;
    for (int i = 0; i < 4; ++i)
        m_numbers[i] = QString::number(m_layout.printMargins[i]);
    m_numbers[4] = QString::number(m_layout.screenSize.width());
    m_numbers[5] = QString::number(m_layout.screenSize.height());
    m_landscape = m_layout.landscape ? 1 : 0;
    // The hidden fields still take part in DoDataExchange and CheckData, so the loaded screen size
    // is stored again unchanged.
    if (m_bPrintOnly) {
        // The screen size is the window's business, not a printed card's.
        for (int id : {1039, 1029, 1031})
            ShowItem(id, 0, 0);
        adjustSize();
    }
    UpdateData(false);
    return true;
}

// m_numbers[i] belongs to the control kNumberIds[i]; CheckData relies on the same order when it
// picks margins and screen size by index, so the two arrays can only change together.
bool CCardPageSetupDlg::DoDataExchange(bool save)
{
    DDX_Text(save, 1015, m_title);
    DDX_Text(save, 1019, m_paperText);
    for (int i = 0; i < 6; ++i)
        DDX_Text(save, kNumberIds[i], m_numbers[i]);
    if (save) {
        m_landscape = Item<QRadioButton>(1035)->isChecked() ? 1 : 0;
    } else {
        Item<QRadioButton>(1034)->setChecked(m_landscape == 0);
        Item<QRadioButton>(1035)->setChecked(m_landscape != 0);
    }
    return true;
}

// Works on the members, not the controls, so DoDataExchange(true) must have run before. Nothing is
// written to m_layout until all the checks have passed; a failing check returns through FailAt
// with the id of the field concerned.
bool CCardPageSetupDlg::CheckData()
{
    int numbers[6];
    // Spaces are trimmed because LeadingNumber does not skip them. An empty field counts as 0 and
    // text after the number is ignored, so "100mm" gives 100.
    for (int i = 0; i < 6; ++i)
        numbers[i] = LeadingNumber(m_numbers[i].trimmed());
    QString text = m_paperText;
    while (!text.isEmpty() && text.front().isSpace())
        text.remove(0, 1);
    int digits = 0;
    const int width = LeadingNumber(text, &digits);
    // The width must stand in the text exactly as the number prints. "abc" gives 0 and does not
    // start with "0"; "+2100", "02100" and a number too large for int are refused in the same way.
    // A plain "0" or "-5" gets through here and is caught by the size check.
    if (!text.startsWith(QString::number(width)) || digits == 0)
        return FailAt(1019, CsText("未录入有效的纸张宽度！"));
    QString rest = text.mid(digits);
    // Whatever separates the numbers is skipped up to the next ASCII digit, so "2100x2970",
    // "2100*2970" and "2100 x 2970 A4纸" all give 2970 as the length.
    while (!rest.isEmpty() && !(rest.front().isDigit() && rest.front().unicode() < 128))
        rest.remove(0, 1);
    // Without a second number `rest` is empty, the length becomes 0 and the paper is refused as
    // too small.
    const int length = LeadingNumber(rest);
    if (width < 500 || length < 500)
        return FailAt(1019, CsText("纸张太小！"));
    // Left plus right must fit into the width, and top plus bottom into the length, both taken as
    // entered in portrait. Margins that add up to exactly the paper size pass.
    if (width < numbers[0] + numbers[2])
        return FailAt(1023, CsText("纸张宽度无法与纸边距匹配！"));
    if (length < numbers[1] + numbers[3])
        return FailAt(1024, CsText("纸张长度无法与纸边距匹配！"));
    if (numbers[4] < 50 || numbers[5] < 50)
        return FailAt(1029, CsText("屏幕尺寸太小！"));
    m_layout.title.text = m_title;
    for (int i = 0; i < 4; ++i)
        m_layout.printMargins[i] = numbers[i];
    m_layout.screenSize = QSize(numbers[4], numbers[5]);
    // The orientation is set together with the sizes below; the three must agree, since
    // OnInitDialog swaps the sizes back when `landscape` is set.
    m_layout.landscape = m_landscape;
    // The layout holds the page as it lies.
    m_layout.paperWidth = m_landscape ? length : width;
    m_layout.paperLength = m_landscape ? width : length;
    // If saving fails, m_layout already holds the new values. This does no harm to a second try,
    // which sets them all again from the fields.
    if (!m_layout.SaveSettings(m_pDb))
        return FailAt(1027, CsText("页面设置保存失败！"));
    return true;
}

// The colour goes through a local KxColorRef and is copied back only on OK, so a cancelled font
// dialog leaves it as it was. The font and colour passed in are members of m_layout, so a choice
// made here takes effect in the dialog's copy at once and is stored when CheckData saves it.
void CCardPageSetupDlg::PickFont(KxLogFont& font, unsigned& color)
{
    KxColorRef c = color;
    CFontDlg dialog(font, c, QString(), this);
    if (dialog.DoModal() == IDOK) {
        dialog.ApplyToLogFont(font, c);
        color = c;
    }
}

bool CCardPageSetupDlg::OnCommand(int id)
{
    switch (id) {
    case 1027:
        OnOK();
        return true;
    case 1028:
        PickFont(m_layout.titleFont, m_layout.titleColor);
        return true;
    case 1030:
        PickFont(m_layout.bodyFont, m_layout.bodyColor);
        return true;
    default:
        return CKxDlg::OnCommand(id);
    }
}

bool KxCardPageSetup(CCardPageLayout& layout, CKxDatabase* db, bool printOnly, QWidget* parent)
{
    // The dialog works on a copy, so cancelling leaves the caller's layout untouched, including
    // fonts already picked.
    CCardPageSetupDlg dialog(parent);
    dialog.m_layout = layout;
    dialog.m_pDb = db;
    dialog.m_bPrintOnly = printOnly;
    if (dialog.DoModal() != IDOK)
        return false;
    layout = dialog.m_layout;
    return true;
}
