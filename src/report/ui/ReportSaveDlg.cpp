/*
 * Builds, fills and checks the dialog that asks for the numbers and names of a master report and a
 * sub-report. The mode decides which of the two is proposed, loaded, open to editing and checked.
 * The constructor notes the old numbers, OnInitDialog derives the starting values from them,
 * DoDataExchange moves values between fields and members, and CheckData judges them. The outcome
 * stays in m_master and m_sub for the caller to read.
 */
#include "ReportSaveDlg.h"

#include "KxCodeList.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "SqlUserDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The id is what the data exchange and GetDlgItem find the field by. The buddy link lets the
// label's "&" shortcut move the focus into the field.
CKxEdit* AddEdit(QGridLayout* grid, int row, const QString& label, int id)
{
    auto* text = new QLabel(label);
    auto* edit = new CKxEdit;
    KxSetControlId(edit, id);
    text->setBuddy(edit);
    grid->addWidget(text, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

CReportSaveDlg::CReportSaveDlg(int mode, int no, const QString& subNo, QWidget* parent)
    : CKxDlg(732, parent, 128), m_nMode(mode)
{
    m_old.nNo = no;
    m_old.sSubNo = subNo;
    // Levels are separated by "\" throughout this dialog, so "1/2" becomes "1\2". The field's
    // character list and the parent lookup in CheckData expect this form.
    m_old.sSubNo.replace(QLatin1Char('/'), QLatin1Char('\\'));
    auto* layout = new QVBoxLayout(this);
    auto* masterBox = new QGroupBox(QString::fromUtf8("母表"));
    KxSetControlId(masterBox, 1100);
    auto* masterGrid = new QGridLayout(masterBox);
    AddEdit(masterGrid, 0, QString::fromUtf8("&1.表号："), 1045)->SetValueSpec(QStringLiteral("STRING DIGIT"), 4);
    AddEdit(masterGrid, 1, QString::fromUtf8("&2.表名："), 1046)->SetValueSpec(QStringLiteral("MDBSTRING"), 60);
    auto* subBox = new QGroupBox(QString::fromUtf8("子表"));
    auto* subGrid = new QGridLayout(subBox);
    AddEdit(subGrid, 0, QString::fromUtf8("&A.表号："), 1048)->SetValueSpec(QStringLiteral("STRING 0123456789\\"), 15);
    AddEdit(subGrid, 1, QString::fromUtf8("&B.表名："), 1049)->SetValueSpec(QStringLiteral("MDBSTRING"), 60);
    layout->addWidget(masterBox);
    layout->addWidget(subBox);
    layout->addLayout(MakeDialogButtons(this, QString::fromUtf8("&S.确认"), QString::fromUtf8("&X.取消")));
}

CReportSaveDlg::~CReportSaveDlg() = default;

CKxDatabase* CReportSaveDlg::Db() const
{
    return KxContext().GetDatabase();
}

bool CReportSaveDlg::OnInitDialog()
{
    CKxDlg::OnInitDialog();
    static const char* captions[] = {"保存母表", "新增母、子表", "新增子表", "修改母表", "修改子表"};
    // The bounds keep a mode outside 0 to 4 from reading past the captions: 7 shows the last one.
    setWindowTitle(QString::fromUtf8(captions[qBound(0, m_nMode, 4)]));
    CKxDatabase* db = Db();
    m_strMasterNo = QString::number(m_old.nNo);
    const bool newMaster = m_nMode == 0 || m_nMode == 1;
    const bool newSub = m_nMode == 1 || m_nMode == 2;
    if (newMaster || newSub) {
        // The next number one level below the old one, and a name like its neighbours'.
        int masterNo = m_old.nNo;
        QString subName;
        QString message;
        if (!CReportCatalogueEntry::ProposeNumbers(db, newMaster, newSub, m_old.nNo, m_old.sSubNo, &masterNo,
                                                   &m_sub.sSubNo, &subName, &message)) {
            // Without a free number there is nothing to edit, so the reason is shown and the
            // initialisation reports failure.
            KxMessageBox(message, MB_OK | MB_ICONHAND);
            return false;
        }
        if (newMaster)
            m_strMasterNo = QString::number(masterNo);
        if (newSub) {
            // A sub-report made together with its master starts with this fixed name. Only mode 2
            // takes the proposed name, and only if there is one.
            m_sub.sNa = QString::fromUtf8("月");
            if (m_nMode == 2 && !subName.isEmpty())
                m_sub.sNa = subName;
        }
    }
    // Runs in every mode, so a new master starts from the old one's record. The proposed number is
    // not touched by this, as it is held apart in m_strMasterNo.
    m_master.Load(m_old.nNo, QString(), db);
    if (m_nMode == 4)
        m_sub.Load(m_old.nNo, m_old.sSubNo, db);
    const bool masterOn = m_nMode == 0 || m_nMode == 1 || m_nMode == 3;
    const bool subOn = m_nMode == 1 || m_nMode == 2 || m_nMode == 4;
    for (int id : {1045, 1046})
        GetDlgItem(id)->setEnabled(masterOn);
    for (int id : {1048, 1049})
        GetDlgItem(id)->setEnabled(subOn);
    // Moves the members into the fields, so it has to follow the proposals and loads above.
    UpdateData(false);
    return true;
}

bool CReportSaveDlg::DoDataExchange(bool save)
{
    // The master number is exchanged as text, which lets CheckData tell an empty field from a
    // zero.
    DDX_Text(save, 1045, m_strMasterNo);
    DDX_Text(save, 1046, m_master.sNa);
    DDX_Text(save, 1048, m_sub.sSubNo);
    DDX_Text(save, 1049, m_sub.sNa);
    return true;
}

// Stops at the first failure, with the master's fields tested before the sub-report's. Groups that
// are disabled in the current mode are not tested.
bool CReportSaveDlg::CheckData()
{
    m_master.nNo = TextToInt(m_strMasterNo);
    m_sub.nNo = m_master.nNo;
    if (m_nMode == 0 || m_nMode == 1 || m_nMode == 3) {
        if (m_strMasterNo.trimmed().isEmpty())
            return FailAt(1045, QString::fromUtf8("母表号不能为空！"));
        if (m_master.nNo <= 0)
            return FailAt(1045, QString::fromUtf8("母表号应为大于 0 的数！"));
        if (m_master.sNa.trimmed().isEmpty())
            return FailAt(1046, QString::fromUtf8("母表名不能为空！"));
    }
    if (m_nMode == 1 || m_nMode == 2 || m_nMode == 4) {
        if (m_sub.sSubNo.isEmpty())
            return FailAt(1048, QString::fromUtf8("子表号不能为空！"));
        if (!IsLevelPath(m_sub.sSubNo, QLatin1Char('\\')))
            return FailAt(1048, QString::fromUtf8("子表号不正确！"));
        // A number with levels needs its parent in the catalogue: "1\2\3" looks for "1\2", while
        // "5" is a top level and needs none.
        if (m_sub.sSubNo.contains(QLatin1Char('\\'))) {
            const QString parent = m_sub.sSubNo.left(m_sub.sSubNo.lastIndexOf(QLatin1Char('\\')));
            // Mode 1 looks under the master number just entered, modes 2 and 4 under the old
            // master.
            const int owner = m_nMode == 1 ? m_master.nNo : m_old.nNo;
            if (Db()->QueryInt(QStringLiteral("Select Count(*) From bbInfo7 Where nNo=? And sSubNo=?"), QString(),
                               KxBind(QVariantList{owner, parent}))
                <= 0)
                return FailAt(1048, QString::fromUtf8("该子表无父级！"));
        }
    }
    // The master number cannot be edited in these modes, so the sub-report takes the old number
    // itself and not the one read back from the text.
    if (m_nMode == 2 || m_nMode == 4)
        m_sub.nNo = m_old.nNo;
    return true;
}
