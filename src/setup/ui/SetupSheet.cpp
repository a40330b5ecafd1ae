/*
 * Runs the wizard: a sheet with four pages in a stack and one row of buttons shared by them. On
 * becoming active, a page shows its picture in the main window and tells the sheet which buttons
 * apply, which is how a page holds the user back until its choice is made. The choices live in the
 * application object and its catalogue, so they outlast moving between pages. The last page checks
 * the folders, and only its consent closes the sheet with ID_WIZFINISH.
 */
#include "SetupSheet.h"

#include "FileNameCheck.h"
#include "FolderDlg.h"
#include "InstallRunDlg.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "SetupApp.h"
#include "SetupHelpers.h"
#include "SetupListCtrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A folder as the wizard keeps it: "/" separators and one trailing "/".
QString SheetFolder(const QString& folder)
{
    QString f = folder.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f.isEmpty() ? f : f + QLatin1Char('/');
}

QLabel* SheetPicture(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(120, 60);
    label->setStyleSheet(QStringLiteral("background:#000080;color:white;font-size:18px;"));
    return label;
}

} // namespace

CSetupPage::CSetupPage(CSetupSheet* sheet, CSetupApp& app, int dialogId, const QString& caption)
    : QWidget(sheet)
    , m_sheet(sheet)
    , m_app(app)
    , m_caption(caption)
{
    KxSetControlId(this, dialogId);
}

void CSetupPage::SetWizardButtons(unsigned buttons)
{
    m_sheet->SetWizardButtons(buttons);
}

void CSetupPage::ShowPicture(int n)
{
    // The sheet may be made without a main window; there is then no picture to switch.
    if (CInstallRunDlg* run = m_sheet->GetRunDlg())
        run->ShowPicture(n);
}

CSetupPage1::CSetupPage1(CSetupSheet* sheet, CSetupApp& app)
    : CSetupPage(sheet, app, 104, QStringLiteral("岚衡泰软件安装程序"))
{
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(SheetPicture(QStringLiteral("岚衡泰"), this));
    auto* right = new QVBoxLayout;
    right->addWidget(SheetPicture(QStringLiteral("欢迎"), this));
    right->addWidget(new QLabel(QStringLiteral("欢迎使用岚衡泰软件安装程序。"), this));
    layout->addLayout(right, 1);
}

void CSetupPage1::OnSetActive()
{
    ShowPicture(0);
    SetWizardButtons(PSWIZB_NEXT);
}

CSetupPage2::CSetupPage2(CSetupSheet* sheet, CSetupApp& app)
    : CSetupPage(sheet, app, 105, QStringLiteral("岚衡泰软件安装程序_版权协议"))
{
    auto* layout = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(AgreementText(), this);
    text->setReadOnly(true);
    KxSetControlId(text, 1001);
    layout->addWidget(text, 1);
    layout->addWidget(new QLabel(QStringLiteral("请仔细阅读上述协议，并作出选择："), this));
    m_accept = new QRadioButton(QStringLiteral("我接受此协议"), this);
    m_refuse = new QRadioButton(QStringLiteral("我不接受此协议"), this);
    KxSetControlId(m_accept, 1002);
    KxSetControlId(m_refuse, 1003);
    auto* row = new QHBoxLayout;
    row->addWidget(m_accept);
    row->addWidget(m_refuse);
    row->addStretch();
    layout->addLayout(row);
    // clicked() comes from the user's action and not from setChecked(), so OnSetActive() can set
    // the buttons without running OnChoice().
    connect(m_accept, &QRadioButton::clicked, this, &CSetupPage2::OnChoice);
    connect(m_refuse, &QRadioButton::clicked, this, &CSetupPage2::OnChoice);
}

QString CSetupPage2::AgreementText()
{
    return QStringLiteral(
        "岚衡泰软件最终用户许可协议\n\n"
        "请在安装本软件之前仔细阅读本协议。安装、复制或使用本软件，即表示您同意接受本协议各项条款的约束。\n\n"
        "一、本软件的著作权归岚衡泰软件所有，受著作权法及国际著作权条约的保护。\n\n"
        "二、您可以在一台计算机上安装和使用本软件的一份副本。\n\n"
        "三、您不得对本软件进行反向工程、反向编译或反汇编。\n\n"
        "四、本软件按现状提供，不附带任何明示或默示的担保。\n\n"
        "五、在适用法律允许的最大范围内，对于因使用或不能使用本软件所引起的任何损失，岚衡泰软件不承担责任。\n\n"
        "六、如果您不遵守本协议的条款，本协议自动终止，您必须销毁本软件的全部副本。\n");
}

void CSetupPage2::OnSetActive()
{
    ShowPicture(1);
    m_accept->setChecked(m_app.m_agreement != 0);
    // Qt does not let the checked button of an exclusive group be unchecked by itself; checking
    // the other one clears it. As m_agreement starts at 0, refusal is the preset.
    if (!m_app.m_agreement)
        m_refuse->setChecked(true);
    // Without acceptance there is a way back but none onward.
    SetWizardButtons(m_app.m_agreement ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

void CSetupPage2::OnChoice()
{
    // Both buttons end here; as they exclude each other, the state of the first tells the choice.
    m_app.m_agreement = m_accept->isChecked() ? 1 : 0;
    SetWizardButtons(m_app.m_agreement ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

CSetupPage3::CSetupPage3(CSetupSheet* sheet, CSetupApp& app)
    : CSetupPage(sheet, app, 106, QStringLiteral("岚衡泰软件安装程序_选择安装项目"))
{
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("请选择以安装的软件："), this));
    m_programs = new CProgramListCtrl(app.m_catalogue, this);
    KxSetControlId(m_programs, 1004);
    left->addWidget(m_programs);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("请选择要安装的范例数据文件："), this));
    m_samples = new CSampleDataListCtrl(app.m_catalogue, m_programs, this);
    KxSetControlId(m_samples, 1005);
    right->addWidget(m_samples);
    lists->addLayout(left, 175);
    lists->addLayout(right, 160);
    layout->addLayout(lists, 1);
    m_diskText = new QLineEdit(this);
    m_diskText->setReadOnly(true);
    KxSetControlId(m_diskText, 1008);
    layout->addWidget(m_diskText);
    // The programs come first, because the sample list asks them for the selected row. Both are
    // filled before the signals are connected, so nothing here calls UpdateDiskText() while the
    // sheet still has no buttons.
    m_programs->Fill();
    m_samples->Fill();
    // Another program selected or checked means other samples to show, so that list is refilled
    // before the size is worked out anew.
    connect(m_programs, &CProgramListCtrl::choicesChanged, this, [this] {
        m_samples->Fill();
        UpdateDiskText();
    });
    // A sample's box changes only the size; the lists already show the right rows.
    connect(m_samples, &CSampleDataListCtrl::choicesChanged, this, &CSetupPage3::UpdateDiskText);
}

void CSetupPage3::OnSetActive()
{
    ShowPicture(2);
    UpdateDiskText();
}

void CSetupPage3::UpdateDiskText()
{
    // The needed size also serves as the test for a choice: at 0 nothing is selected, and the Next
    // button is disabled.
    const qint64 kb = m_app.m_catalogue.GetNeededKB();
    if (kb > 0) {
        m_diskText->setText(QStringLiteral("所选安装项目大约需要 %1 千字的磁盘空间。")
                                .arg(FormatNumber(double(kb), 0, 0, 0)));
        SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    } else {
        m_diskText->setText(QStringLiteral("目前未选安装项目"));
        SetWizardButtons(PSWIZB_BACK);
    }
}

CSetupPage4::CSetupPage4(CSetupSheet* sheet, CSetupApp& app)
    : CSetupPage(sheet, app, 107, QStringLiteral("岚衡泰软件安装程序_选择安装位置"))
{
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(SheetPicture(QStringLiteral("位置"), this));
    auto* right = new QVBoxLayout;
    right->addWidget(SheetPicture(QStringLiteral("安装位置"), this));
    // Builds a label, an edit field and a browse button for one folder. The field is passed as a
    // reference to the pointer, so the call sets the member itself.
    const auto row = [&](const QString& label, QLineEdit*& edit, int editId, const QString& button, int buttonId) {
        right->addWidget(new QLabel(label, this));
        auto* line = new QHBoxLayout;
        edit = new QLineEdit(this);
        KxSetControlId(edit, editId);
        auto* browse = new QPushButton(button, this);
        KxSetControlId(browse, buttonId);
        line->addWidget(edit, 1);
        line->addWidget(browse);
        right->addLayout(line);
        return browse;
    };
    QPushButton* b1 = row(QStringLiteral("&I.程序安装位置(文件夹)："), m_program, 1006, QStringLiteral("&B.浏览"), 1007);
    QPushButton* b2 = row(QStringLiteral("&2.数据安装位置(文件夹)："), m_data, 1008, QStringLiteral("&C.浏览"), 1009);
    right->addStretch();
    layout->addLayout(right, 1);
    connect(b1, &QPushButton::clicked, this, &CSetupPage4::OnBrowseProgramFolder);
    connect(b2, &QPushButton::clicked, this, &CSetupPage4::OnBrowseDataFolder);
}

void CSetupPage4::Refresh()
{
    m_program->setText(m_app.m_programFolder);
    m_data->setText(m_app.m_dataFolder);
}

void CSetupPage4::OnSetActive()
{
    ShowPicture(3);
    Refresh();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

void CSetupPage4::Browse(QString& folder)
{
    // `folder` refers to one of these two members, so storing the typed texts first lets the
    // dialog start from what the user typed. It also keeps the other field's text, which Refresh()
    // would otherwise overwrite with the old value.
    m_app.m_programFolder = m_program->text();
    m_app.m_dataFolder = m_data->text();
    CFolderDlg dlg(folder, QString(), 704, this);
    if (dlg.exec() == QDialog::Accepted) {
        folder = SheetFolder(dlg.GetPathName());
        Refresh();
    }
}

void CSetupPage4::OnBrowseProgramFolder()
{
    Browse(m_app.m_programFolder);
}

void CSetupPage4::OnBrowseDataFolder()
{
    Browse(m_app.m_dataFolder);
}

bool CSetupPage4::OnWizardFinish()
{
    // Typed text reaches the application object only here and in Browse(), so it must be fetched
    // before the checks.
    m_app.m_programFolder = m_program->text();
    m_app.m_dataFolder = m_data->text();
    const double megabytes = double(m_app.m_catalogue.GetNeededKB() / 1024);
    // Pointers, so that the tidied folder is written back to the application object, where
    // RunInstall() takes it from.
    QString* folders[] = {&m_app.m_programFolder, &m_app.m_dataFolder};
    for (int i = 0; i < 2; ++i) {
        CFileNameCheck check(*folders[i]);
        // The programs' drive must hold the programs and the samples together, and this user
        // must be able to make and rename files there; the data folder is checked for its name.
        if (i == 0)
            check.CheckFreeSpace(megabytes);
        *folders[i] = SheetFolder(*folders[i]);
        // The field shows the tidied folder before a message about it can appear.
        Refresh();
        QString text;
        if (check.GetStatusText(text) != CFileNameCheck::StatusValid) {
            KxMessageBox(text, MB_OK | MB_ICONHAND, QStringLiteral("安装向导：路径检测"));
            // The first folder that fails ends the check; OnFinish() then leaves the sheet open
            // for a correction.
            return false;
        }
    }
    // Nothing is installed system-wide: the packages the programs need are named for the user.
    QStringList missing;
    // Missing packages are only reported. The wizard finishes all the same, as the copying goes
    // ahead without them.
    if (FindMissingPackages(&missing) && !missing.isEmpty())
        KxMessageBox(QStringLiteral("运行岚衡泰软件还需要下列软件包：\n%1\n\n请用下面的命令安装：\n%2")
                         .arg(missing.join(QLatin1Char('\n')), GetAptGetLine(missing)),
                     MB_OK | MB_ICONEXCLAMATION, QStringLiteral("安装向导：软件包检测"));
    return true;
}

CSetupSheet::CSetupSheet(CSetupApp& app, CInstallRunDlg* runDlg, QWidget* parent)
    : QDialog(parent)
    , m_runDlg(runDlg)
{
    auto* layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    // The order here is the order of the wizard, and SetActivePage() uses the same index for the
    // stack and this list. The buttons do not exist yet, so a page's constructor must not call
    // SetWizardButtons().
    m_pages = {new CSetupPage1(this, app), new CSetupPage2(this, app), new CSetupPage3(this, app),
               new CSetupPage4(this, app)};
    for (CSetupPage* p : std::as_const(m_pages))
        m_stack->addWidget(p);
    // No help button: the others move right into its place.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("< 上一步(&B)"), this);
    m_next = new QPushButton(QStringLiteral("下一步(&N) >"), this);
    m_finish = new QPushButton(QStringLiteral("完成"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    KxSetControlId(m_back, ID_WIZBACK);
    KxSetControlId(m_next, ID_WIZNEXT);
    KxSetControlId(m_finish, ID_WIZFINISH);
    KxSetControlId(m_cancel, 2);
    for (QPushButton* b : {m_back, m_next, m_finish, m_cancel}) {
        // With autoDefault on, a focused button would take over the Enter key from the default
        // that SetWizardButtons() chooses.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &CSetupSheet::OnBack);
    connect(m_next, &QPushButton::clicked, this, &CSetupSheet::OnNext);
    connect(m_finish, &QPushButton::clicked, this, &CSetupSheet::OnFinish);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(680, 360);
    // Comes last, as the first page sets the buttons as soon as it is active.
    SetActivePage(0);
}

int CSetupSheet::GetActiveIndex() const
{
    return m_stack->currentIndex();
}

// `index` must be a valid place in m_pages; the callers check the bounds. OnSetActive() comes at
// the end, so the page adjusts the buttons when it is already the current one.
void CSetupSheet::SetActivePage(int index)
{
    m_stack->setCurrentIndex(index);
    setWindowTitle(m_pages[index]->GetCaption());
    m_pages[index]->OnSetActive();
}

void CSetupSheet::SetWizardButtons(unsigned buttons)
{
    m_back->setEnabled(buttons & PSWIZB_BACK);
    // Next and Finish take the same place, and one of them is hidden. For PSWIZB_BACK |
    // PSWIZB_FINISH on the last page, Next disappears and Finish becomes the default button.
    const bool finish = buttons & PSWIZB_FINISH;
    m_next->setVisible(!finish);
    m_next->setEnabled(buttons & PSWIZB_NEXT);
    m_finish->setVisible(finish);
    m_finish->setEnabled(finish);
    (finish ? m_finish : m_next)->setDefault(true);
}

void CSetupSheet::OnBack()
{
    // The state of the button is tested too, so a direct call obeys the same limits as a click.
    if (GetActiveIndex() > 0 && m_back->isEnabled())
        SetActivePage(GetActiveIndex() - 1);
}

void CSetupSheet::OnNext()
{
    // Below the last index, Next must be enabled as well as visible. isVisible() is also false
    // while the sheet itself is not shown, and the call then does nothing.
    if (GetActiveIndex() < m_pages.size() - 1 && m_next->isEnabled() && m_next->isVisible())
        SetActivePage(GetActiveIndex() + 1);
}

void CSetupSheet::OnFinish()
{
    // The caller compares the result of exec() with ID_WIZFINISH; Cancel ends in reject() and is
    // taken there as an abandoned wizard.
    if (m_pages[GetActiveIndex()]->OnWizardFinish())
        done(ID_WIZFINISH);
}
