/*
 * Runs the dialog that adds up a list of source reports into the current one and applies the
 * result to the document. One text box serves two texts, the program that generates the source
 * list and the list itself, with m_nShown telling which is in view, so the box must be read back
 * before either text is used or replaced. Accepting the dialog first computes the totals into
 * m_values, then saves the program and settings in the sheet. Only after the dialog has closed
 * with IDOK does RunReportConsolidation write the values to the document.
 */
#include "ReportConsolidateDlg.h"

#include "AppVersion.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxbbDoc.h"
#include "ReportConsolidate.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QPushButton* RsdAddCommandButton(QBoxLayout* row, const char* caption, int id)
{
    auto* b = new QPushButton(QString::fromUtf8(caption));
    KxSetControlId(b, id);
    // The row has no parent widget yet, so the button gets its parent only once the row is added
    // to the dialog's layout.
    row->addWidget(b);
    return b;
}

QLineEdit* RsdMakeShownNumber(int id)
{
    auto* edit = new QLineEdit;
    KxSetControlId(edit, id);
    edit->setReadOnly(true);
    // It changes only through its spin.
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

} // namespace

CReportConsolidateDlg::CReportConsolidateDlg(CKxbbDoc* doc, QWidget* parent) : CKxDlg(739, parent), m_pDoc(doc)
{
    m_nIdentifier = 9004;
    const KxConsolidationSettings settings = ReadConsolidationSettings(doc->sheet.strConsolidation);
    m_nScale = settings.scale;
    m_nDecimals = settings.decimals;
    m_bClear = settings.clear;
    m_strProgram = settings.program;
    // The stored form, settings prefix included, is kept so that SaveProgram can tell whether
    // anything changed.
    m_strInitial = doc->sheet.strConsolidation;

    setWindowTitle(QString::fromUtf8("报表汇总"));
    auto* layout = new QVBoxLayout(this);
    auto* target = new QLabel;
    KxSetControlId(target, 1137);
    layout->addWidget(target);
    auto* edit = new QPlainTextEdit;
    KxSetControlId(edit, 1135);
    layout->addWidget(edit);
    auto* switches = new QHBoxLayout;
    RsdAddCommandButton(switches, "&E.编辑“源报表生成程序”", 1094);
    RsdAddCommandButton(switches, "&F.编辑参与汇总的源报表", 1096);
    RsdAddCommandButton(switches, "&R.用源报表程序生成源报表", 1093);
    layout->addLayout(switches);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("缩小：")), 0, 0);
    grid->addWidget(RsdMakeShownNumber(1045), 0, 1);
    auto* scale = new QSpinBox;
    KxSetControlId(scale, 1069);
    // SaveProgram writes this value and the decimals as one digit each, so a range going past 9
    // would break the prefix.
    scale->setRange(0, 6);
    grid->addWidget(scale, 0, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("小数位：")), 1, 0);
    grid->addWidget(RsdMakeShownNumber(1070), 1, 1);
    auto* decimals = new QSpinBox;
    KxSetControlId(decimals, 1071);
    decimals->setRange(0, 6);
    grid->addWidget(decimals, 1, 2);
    auto* clear = new QCheckBox(QString::fromUtf8("&Q.清空目标表"));
    KxSetControlId(clear, 1067);
    grid->addWidget(clear, 2, 0, 1, 3);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    RsdAddCommandButton(buttons, "汇总(&S)", IDOK)->setDefault(true);
    RsdAddCommandButton(buttons, "取消(&X)", IDCANCEL);
    layout->addLayout(buttons);
    // The spin handlers keep m_nScale and m_nDecimals current, which is why ReadControls does not
    // read them.
    connect(scale, &QSpinBox::valueChanged, this, [this](int v) {
        m_nScale = v;
        Item<QLineEdit>(1045)->setText(ConsolidationScaleNames().value(v));
    });
    connect(decimals, &QSpinBox::valueChanged, this, [this](int v) {
        m_nDecimals = v;
        Item<QLineEdit>(1070)->setText(QString::number(v));
    });
}

CReportConsolidateDlg::~CReportConsolidateDlg() = default;

QString CReportConsolidateDlg::DefaultProgram() const
{
    return DefaultConsolidationProgram(GetDataFileExt());
}

bool CReportConsolidateDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    // Relative references are not resolved against a changed current folder: the process's
    // folder stays as it is.
    if (TrimChars(m_strProgram, QStringLiteral(" \t\r\n")).isEmpty()) {
        // With nothing stored the default program is shown and also becomes the initial text, so
        // closing the dialog untouched does not count as a change.
        m_strProgram = DefaultProgram();
        m_strInitial = m_strProgram;
    }
    const CKxbbData& sheet = m_pDoc->sheet;
    if (m_pDoc->bInDataFile) {
        if (m_pDoc->nNo > 0 && !m_pDoc->sSubNo.isEmpty())
            m_strTarget = FormatString("%s\\%s", sheet.sNa, m_pDoc->sSubNo);
        else if (m_pDoc->nNo > 0)
            m_strTarget = sheet.sNa;
    } else {
        m_strTarget = m_pDoc->bSubReport ? sheet.strCaption : sheet.sNa;
    }
    sheet.GetFieldArray(m_initialValues, m_pDoc->bSubReport ? 3 : 0);
    Item<QLabel>(1137)->setText(QString::fromUtf8("目标报表：") + m_strTarget);
    Item<QSpinBox>(1069)->setValue(m_nScale);
    // Set by hand because a spin emits valueChanged only on a real change: a scale of 0 on a new
    // spin would leave this field empty.
    Item<QLineEdit>(1045)->setText(ConsolidationScaleNames().value(m_nScale));
    Item<QSpinBox>(1071)->setValue(m_nDecimals);
    Item<QLineEdit>(1070)->setText(QString::number(m_nDecimals));
    Item<QCheckBox>(1067)->setChecked(m_bClear != 0);
    m_nShown = 0;
    // Must come before SwitchText, which first reads the box back into m_strProgram and would
    // otherwise replace the program with empty text. The check box is set earlier for the same
    // reason.
    Item<QPlainTextEdit>(1135)->setPlainText(m_strProgram);
    SwitchText(0);
    // These settings belong to the report format.
    const bool format = !m_pDoc->IsEditLocked(0);
    for (int id : {1045, 1069, 1070, 1071, 1067})
        GetDlgItem(id)->setEnabled(format);
    return true;
}

namespace {

// The edit shows line ends as "\n"; programs and lists keep "\r\n".
QString RsdEditText(const QPlainTextEdit* edit)
{
    QString text = edit->toPlainText();
    // Existing pairs are reduced first so that none is doubled: "a\r\nb\nc" becomes "a\nb\nc" and
    // then "a\r\nb\r\nc", never "a\r\r\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

void CReportConsolidateDlg::ReadControls()
{
    const QString text = RsdEditText(Item<QPlainTextEdit>(1135));
    if (m_nShown == 0)
        m_strProgram = text;
    else
        m_strSources = text;
    m_bClear = Item<QCheckBox>(1067)->isChecked() ? 1 : 0;
}

// Stores the box under the old m_nShown before changing it, then loads the other text. Called with
// the current m_nShown it simply saves what was typed. The source list can be edited even when the
// format is locked; the program is then read-only.
void CReportConsolidateDlg::SwitchText(int shown)
{
    ReadControls();
    m_nShown = shown;
    GetDlgItem(1094)->setEnabled(shown != 0);
    GetDlgItem(1096)->setEnabled(shown != 1);
    auto* edit = Item<QPlainTextEdit>(1135);
    edit->setPlainText(shown == 0 ? m_strProgram : m_strSources);
    edit->setReadOnly(shown == 0 && m_pDoc->IsEditLocked(0));
}

// Runs the program as currently typed and replaces the source list with the references it returns,
// one per line. An error is reported, but any references returned with it are still used.
void CReportConsolidateDlg::OnGenerateSources()
{
    SwitchText(m_nShown);
    m_strSources.clear();
    CKxDatabase* db = KxContext().GetDatabase();
    CConsolidationProgram program;
    program.m_nNo = m_pDoc->nNo;
    program.m_strSubNo = m_pDoc->sSubNo;
    program.m_strDataFile = db ? db->GetDatabaseName() : QString();
    program.m_nKind = db ? db->GetType() : 0;
    program.m_strExtension = GetDataFileExt();
    QStringList references;
    QString error;
    if (!program.Run(m_strProgram, references, &error))
        KxMessageBox(error, MB_OK | MB_ICONERROR);
    if (references.isEmpty())
        return;
    for (const QString& r : references)
        m_strSources += r + QStringLiteral("\r\n");
    // If the list is already in view, the box needs the new text now, because SwitchText reads it
    // back and would overwrite the generated list with the old one.
    if (m_nShown == 1)
        Item<QPlainTextEdit>(1135)->setPlainText(m_strSources);
    SwitchText(1);
}

// Writes program and settings back to the sheet if they differ from the initial text. With ask
// set, any answer but yes leaves the sheet as it was.
void CReportConsolidateDlg::SaveProgram(bool ask)
{
    if (m_nShown == 0)
        m_strProgram = RsdEditText(Item<QPlainTextEdit>(1135));
    QString result = m_strProgram;
    // Settings other than scale 0, 2 decimals and clearing on go in front as three digits and
    // character 27: scale 3, 1 decimal and no clearing give "310", the character, then the
    // program.
    if (m_nScale != 0 || m_nDecimals != 2 || m_bClear != 1)
        result = QString::asprintf("%d%d%d", m_nScale, m_nDecimals, m_bClear) + QChar(27) + result;
    if (result == m_strInitial)
        return;
    if (ask && KxMessageBox(QString::fromUtf8("汇总程序被改变，认可吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    m_pDoc->arrChangeCount[9] = 1;
    const QString trimmed = result.trimmed();
    // The default program with default settings is stored as an empty string, which OnInitDialog
    // turns back into the default. With a settings prefix the comparison fails and the whole text
    // is stored.
    m_pDoc->sheet.strConsolidation =
        trimmed.compare(DefaultProgram().trimmed(), Qt::CaseInsensitive) == 0 ? QString() : trimmed;
}

bool CReportConsolidateDlg::CheckData()
{
    // Saves pending edits and brings the source list into view, so a failure reported at 1135
    // points at the list.
    SwitchText(1);
    const QStringList references = SplitSourceList(m_strSources);
    if (references.isEmpty())
        return FailAt(1135, QString::fromUtf8("无可汇总的报表！"));
    if (m_pDoc->nNo < 0 || m_pDoc->sSubNo.isEmpty())
        return FailAt(1135, QString::fromUtf8("目标表号有误！"));
    // Every run starts from the values the dialog opened with: an abandoned run counts nothing.
    QStringList values = m_initialValues;
    if (!AddConsolidationSources(m_pDoc->sheet, m_strTarget, references, m_nScale, m_nDecimals, m_bClear != 0,
                                 values))
        return false;
    // Reached only when the sources were added successfully, so a failed run changes neither
    // m_values nor the stored program.
    m_values = values;
    SaveProgram(false);
    return true;
}

void CReportConsolidateDlg::OnCancel()
{
    // Picks up the last edits before SaveProgram compares them. The dialog closes whatever the
    // user answers there.
    SwitchText(m_nShown);
    SaveProgram(true);
    CKxDlg::OnCancel();
}

bool CReportConsolidateDlg::OnCommand(int id)
{
    switch (id) {
    case 1094: SwitchText(0); return true;
    case 1096: SwitchText(1); return true;
    case 1093: OnGenerateSources(); return true;
    default: return CKxDlg::OnCommand(id);
    }
}

// Returns false without a document, without the right, or when the dialog is cancelled; otherwise
// the result of applying the values. A cancelled dialog applies no values, but the stored program
// may still have changed if the user agreed to keep it.
bool RunReportConsolidation(CKxbbDoc* doc, QWidget* parent)
{
    if (!doc)
        return false;
    if (!HasModuleRight(kReportModule, QStringLiteral("05"))) {
        KxMessageBox(QString::fromUtf8("你没有报表汇总权！"), MB_OK | MB_ICONERROR);
        return false;
    }
    CReportConsolidateDlg dlg(doc, parent);
    if (dlg.DoModal() != IDOK)
        return false;
    return ApplyValuesToDocument(*doc, dlg.m_values, nullptr, 2);
}
