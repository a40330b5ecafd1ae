/*
 * Carries a document from opening to closing: it restores the open mode remembered for its form,
 * routes commands, asks about unsaved changes and supplies the variables used in printing.
 * ResetDocument reads the stored lines and SaveOpenMode writes them back in the same layout, while
 * the template holds the lines that follow the document's own three. Closing runs through
 * SaveModified, OnCloseDocument and CloseDocument, which deletes the object, so no member may be
 * used afterwards. Rebuild refills the print variables, the standard ones first and the module's
 * after them.
 */
#include "VrkDoc.h"

#include "KxClock.h"
#include "KxContext.h"
#include "KxDocTemplate.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

IKxDocView::~IKxDocView() = default;

// One text shared by all documents, created on first use and handed out by reference so that
// callers can change it. ResetDocument only ever appends to it.
QString& KxOpeningTemplatesText()
{
    static QString text;
    return text;
}

QString& KxLastFormText()
{
    static QString text;
    return text;
}

CVrkDoc::CVrkDoc() = default;
CVrkDoc::~CVrkDoc() = default;

// ===== Opening ===============================================================================

void CVrkDoc::ResetDocument()
{
    m_bRemembered = 0;
    m_bUnitChosen = 0;
    m_nPrintStartPage = 0;
    m_nSpare1 = m_nSpare2 = 0;
    m_strHelpTopic.clear();
    m_nTipMode = 2;
    m_nTipCount = 10;
    m_pDb = KxContext().GetDatabase();
    // The blanks on both sides keep neighbouring numbers apart: templates 1 and 12 appear as " 1 "
    // and " 12 ", so a search for " 1 " does not hit the 12.
    KxOpeningTemplatesText() += u' ' + QString::number(m_nTemplate) + u' ';

    QStringList lines;
    GetAppEnvironment().LoadDocOpenModes(m_nTemplate, m_entry.nForm, lines);
    // The first line holds the remembered flag, tip mode and tip count separated by line feeds,
    // the second the unit code, the third the first print page. With fewer than three lines the
    // defaults above stay and the template gets the lines as they came.
    if (lines.size() >= 3) {
        const QStringList numbers = lines[0].split(QLatin1Char('\n'));
        if (TextToInt(numbers.value(0)) != 0)
            m_bRemembered = 1;
        // A first line with the flag alone keeps the default tip mode and count.
        if (numbers.size() > 1) {
            m_nTipMode = TextToInt(numbers.value(1));
            m_nTipCount = TextToInt(numbers.value(2));
        }
        m_strUnitCode = lines[1];
        m_nPrintStartPage = TextToInt(lines[2]);
        SetCurrentUnit(lines[1]);
        // Only the lines after the document's own three go on to the template; SaveOpenMode puts
        // three new ones in front again.
        lines.erase(lines.begin(), lines.begin() + 3);
    }
    if (m_pTemplate)
        m_pTemplate->m_openModes = lines;
    InitDocument();
}

bool CVrkDoc::OpenWithParameters(const QStringList&)
{
    return false;
}

bool CVrkDoc::CanOpen(int)
{
    return true;
}

void CVrkDoc::Rebuild()
{
    // Clearing first lets the standard variables be appended without a search. The module's come
    // last, so one set through SetPrintVariable under a standard name replaces that value.
    m_printVariables.clear();
    SetStandardPrintVariables();
    SetModulePrintVariables();
}

bool CVrkDoc::SaveData(int)
{
    return true;
}

bool CVrkDoc::NeedsSave(QString& question)
{
    // As long as this answer stands, SaveModified finds nothing to save and lets the document
    // close without a question.
    question.clear();
    return false;
}

int CVrkDoc::AskSave(const QString& question)
{
    return KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
}

// ===== Tool bar ==============================================================================

void CVrkDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // An unknown command keeps its button with an empty text, as these two defaults are all it
    // gets.
    remove = false;
    text.clear();
    const bool readOnly = m_bReadOnly != 0;
    const bool queryOnly = m_entry.bQueryOnly != 0;
    switch (command) {
    case 43001: text = QStringLiteral("计息器"); break;
    case 43002: text = QStringLiteral("计算器"); break;
    case 43007: case 43012: case 43013: case 43026: case 43027: case 43029:
    case 43034: case 43035: case 43036: case 43037: case 43038:
    case 43040: case 43041: case 43042: case 43043: case 43044: case 43045: case 43046: case 43047:
    case 43050: case 43051: case 43052:
    case 57669:
        remove = true;
        break;
    case 43030:
        text = QStringLiteral("文档属性");
        // Goes only when the document is read-only without being a query form; a query form keeps
        // this command and the page set-up even when read-only.
        remove = !queryOnly && readOnly;
        break;
    case 57600:
        text = QStringLiteral("新增");
        remove = queryOnly;
        break;
    case 57601: text = QStringLiteral("打开"); break;
    case 57603:
        text = QStringLiteral("保存");
        remove = readOnly;
        break;
    case 57605:
        text = QStringLiteral("页面设置");
        remove = !queryOnly && readOnly;
        break;
    case 57607: text = QStringLiteral("打印"); break;
    case 57609: text = QStringLiteral("打印预览"); break;
    case 57634: text = QStringLiteral("复制"); break;
    case 57635:
        text = QStringLiteral("剪切");
        remove = readOnly;
        break;
    case 57637:
        text = QStringLiteral("粘贴");
        remove = readOnly;
        break;
    case 57643: case 57644: remove = readOnly; break;
    case 57670: text = QStringLiteral("帮助"); break;
    default: break;
    }
}

// ===== Open mode =============================================================================

void CVrkDoc::SaveOpenMode()
{
    KxLastFormText() = QString::number(m_entry.nForm);
    // Each save counts one further, and 999 is followed by 0, so the number never grows beyond
    // three digits.
    m_nTipCount = (m_nTipCount + 1) % 1000;
    QStringList lines = m_pTemplate ? m_pTemplate->m_openModes : QStringList();
    // Prepended in reverse, so the lines end up as flag and tips, unit code, start page: the order
    // ResetDocument reads. Each call adds three lines to the template's list, so a second call on
    // the same list would stack a second set.
    lines.prepend(QString::number(m_nPrintStartPage));
    lines.prepend(GetUnitCode());
    lines.prepend(FormatString("%d\n%d\n%d", m_bRemembered, m_nTipMode, m_nTipCount));
    if (m_pTemplate)
        m_pTemplate->m_openModes = lines;
    // Losing the remembered open mode costs the user only a default on the next opening.
    if (!GetAppEnvironment().SaveDocOpenModes(m_nTemplate, m_entry.nForm, lines))
        qWarning("The open mode of form %d/%d could not be remembered", m_nTemplate, m_entry.nForm);
}

void CVrkDoc::Reopen(int mode)
{
    if (mode == 0 && m_entry.bQueryOnly)
        return;
    if (!SaveModified())
        return;
    CKxDocTemplate* docTemplate = m_pTemplate;
    if (!docTemplate)
        return;
    // Both are copied before SaveOpenMode and the opening can change them. The new form is opened
    // before this document closes, so a failure leaves the user with the old one.
    const CFormEntry entry = m_entry;
    const QStringList modes = docTemplate->m_openModes;
    SaveOpenMode();
    if (docTemplate->OpenFormEntry(entry, mode, true)) {
        // Not OnCloseDocument, which would save the open mode a second time.
        CloseDocument();
        return;
    }
    // Opening failed and the document lives on: the entry is put back, and the template's list
    // loses the three lines just prepended, so the next save starts from a clean list.
    m_entry = entry;
    docTemplate->m_openModes = modes;
}

// ===== Life ==================================================================================

void CVrkDoc::SetTitle(const QString& title)
{
    Q_UNUSED(title);
    const QString& name = m_entry.sName;
    // The title comes from the form entry's name, not from the argument. Lengths are GBK bytes:
    // fifteen Chinese characters (30 bytes) stay whole, sixteen (32 bytes) are cut to fourteen and
    // three dots.
    m_strTitle = GbkLength(name) > 30 ? GbkLeft(name, 28) + QStringLiteral("...") : name;
}

void CVrkDoc::OnCloseDocument()
{
    SaveOpenMode();
    CloseDocument();
}

void CVrkDoc::CloseDocument()
{
    if (m_pTemplate)
        m_pTemplate->RemoveDocument(this);
    // The member is cleared before the frame is destroyed, so the document no longer points to a
    // frame that is going away.
    IKxDocFrame* frame = m_pFrame;
    m_pFrame = nullptr;
    if (frame)
        frame->DestroyFrame();
    // The document must have been created with new, and callers may only return after this.
    delete this;
}

bool CVrkDoc::SaveModified()
{
    // The read-only state is refreshed first, since a read-only document is never asked about.
    // True means the caller may go on: nothing to save, saved, or No chosen. Cancel or a failed
    // save gives false and keeps the document open.
    RefreshReadOnly();
    if (m_bReadOnly)
        return true;
    QString question;
    if (!NeedsSave(question))
        return true;
    if (question.isEmpty())
        question = QStringLiteral("当前文档已发生了变化，存盘吗？");
    switch (AskSave(question)) {
    case IDYES: return DoFileSave();
    case IDNO: return true;
    default: return false;
    }
}

bool CVrkDoc::DoFileSave()
{
    SetCurrentUnit(GetUnitCode());
    return true;
}

bool CVrkDoc::RouteCommand(int command)
{
    // The document's own unit is made current before any handler runs, so a command does not work
    // with the unit another document set.
    SetCurrentUnit(GetUnitCode());
    return OnCommand(command);
}

bool CVrkDoc::OnCommand(int command)
{
    switch (command) {
    case 57603:
        RefreshReadOnly();
        if (!m_bReadOnly && !DoFileSave()) {
            // The save has told the user why; the document stays as it is.
        }
        // True says that the command was handled, not that the save succeeded.
        return true;
    case 57602:
        if (SaveModified())
            OnCloseDocument();
        return true;
    case 43535: {
        const int choice = ChooseOptionText(QStringLiteral("此后不再显示;此后一直显示;显示10次后不再显示"),
                                            QStringLiteral("操作提示显示模式"), QStringLiteral("操作提示显示模式"),
                                            m_nTipMode);
        // A negative choice or the mode already set changes nothing; a new mode starts the count
        // again at 0.
        if (choice >= 0 && choice != m_nTipMode) {
            m_nTipMode = choice;
            m_nTipCount = 0;
        }
        return true;
    }
    case 57600: OnFileNew(); return true;
    case 57601: OnFileOpen(); return true;
    default: return false;
    }
}

bool CVrkDoc::IsCommandEnabled(int command)
{
    switch (command) {
    // Uses the flag as last refreshed; OnCommand refreshes it again before it really saves.
    case 57603: return !m_bReadOnly;
    case 57600: return !m_entry.bQueryOnly;
    default: return true;
    }
}

// ===== Unit and print variables ==============================================================

void CVrkDoc::SetUnit(const QString& code)
{
    CKxTabArray found;
    // The first match is taken. An empty or unknown code clears the unit's values instead of
    // keeping the old unit, and the unit counts as chosen in either case.
    if (!code.isEmpty() && m_unit.LookupUnit(code, CKxTab::MATCH_KEY, &found, nullptr) > 0)
        m_unit.CopyValuesFrom(found[0]);
    else
        m_unit.InitValueArrays();
    m_bUnitChosen = 1;
}

QString CVrkDoc::GetUnitCode() const
{
    return m_unit.CodeValue();
}

void CVrkDoc::SetPrintVariable(const QString& name, const QString& value, const QString& caption)
{
    // A name occurs once: setting it again replaces value and caption in place and keeps its
    // position in the list.
    for (CPrintVariable& v : m_printVariables) {
        if (v.sName == name) {
            v.sValue = value;
            v.sCaption = caption;
            return;
        }
    }
    m_printVariables.append({name, value, caption});
}

QString CVrkDoc::GetPrintVariable(const QString& name) const
{
    for (const CPrintVariable& v : m_printVariables) {
        if (v.sName == name)
            return v.sValue;
    }
    // An unknown name gives a null text, which isEmpty cannot tell from a variable set to nothing.
    return QString();
}

namespace {

// How many variables SetStandardPrintVariables sets, and room for a module's own beside them.
constexpr qsizetype kStandardPrintVariables = 13;
constexpr qsizetype kModulePrintVariables = 8;

} // namespace

void CVrkDoc::SetStandardPrintVariables()
{
    COperatingEnvironment& env = GetAppEnvironment();
    const bool hasUnit = !GetUnitCode().isEmpty();
    QString manager;
    if (hasUnit) {
        QStringList defs;
        m_unit.GetTextColumnDefs(&defs);
        for (int i = 0; i < defs.size(); ++i) {
            // The position in the definitions gives the column number: the definition at index 2
            // is column KX_TEXT * 1000 + 2. The blank after MGR keeps longer names that begin
            // alike from matching.
            if (defs[i].startsWith(QLatin1String("MGR ")))
                manager = m_unit.TextValue(CKxTab::KX_TEXT * 1000 + i);
        }
    }
    // Read once, so that year, month and day belong to the same date even around midnight.
    const QDate today = KxClock::Today();
    // Into an empty list (as Rebuild starts it) the standard variables, each named once, go
    // without a search for a variable of the same name.
    const bool fresh = m_printVariables.isEmpty();
    if (fresh)
        m_printVariables.reserve(kStandardPrintVariables + kModulePrintVariables);
    // The choice rests on the test made before the first append; testing the list here would find
    // it filled from the second variable on.
    const auto set = [&](const QString& name, const QString& value, const QString& caption) {
        if (fresh)
            m_printVariables.append({name, value, caption});
        else
            CVrkDoc::SetPrintVariable(name, value, caption);
    };
    set(QStringLiteral("#co_name"), hasUnit ? m_unit.NameValue() : GetSysTabNA(env),
         QStringLiteral("主体名"));
    set(QStringLiteral("#co_manager"), hasUnit ? manager : GetSysTabKJ(env), QStringLiteral("主管名"));
    set(QStringLiteral("#cur_opr_code"), KxContext().GetOperatorCode(), QStringLiteral("当前操作员代码"));
    set(QStringLiteral("#cur_opr_name"), KxContext().GetOperatorName(), QStringLiteral("当前操作员姓名"));
    set(QStringLiteral("#dy"), QString::number(env.m_nPY), QStringLiteral("数据文件年度"));
    set(QStringLiteral("#yy"), QString::number(today.year()).rightJustified(4, u'0'), QStringLiteral("当前年"));
    set(QStringLiteral("#mm"), QString::number(today.month()).rightJustified(2, u'0'), QStringLiteral("当前月"));
    set(QStringLiteral("#dd"), QString::number(today.day()).rightJustified(2, u'0'), QStringLiteral("当前日"));
    set(QStringLiteral("#pt"), QString(), QStringLiteral("打印总页数"));
    set(QStringLiteral("#pp"), QString(), QStringLiteral("打印页码"));
    set(QStringLiteral("#printstartpage"), QString::number(m_nPrintStartPage),
         QStringLiteral("人工重置的打印页码"));
    set(QStringLiteral("#normal_print"), QString(), QStringLiteral("打印专用"));
    set(QStringLiteral("#print_without_line"), QString(), QStringLiteral("套打专用"));
}

IKxDocView* CVrkDoc::FindFormView() const
{
    // The first form view in list order wins; callers must expect null when there is none.
    for (IKxDocView* view : m_views) {
        if (view->IsFormView())
            return view;
    }
    return nullptr;
}
