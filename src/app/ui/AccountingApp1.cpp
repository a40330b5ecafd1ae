// The application's commands of the system functions and the windows of the system module's
// entries; the shell's parts around the main window (dialog places, the icon list).

#include "AccountingApp.h"

#include "AccountingMonthDlg.h"
#include "CalculatorDlg.h"
#include "DataBackupDlg.h"
#include "DataFileInfoDlg.h"
#include "DataInfoDlg.h"
#include "DialogPosStore.h"
#include "FunctionBoxBar.h"
#include "FunctionIconListCtrl.h"
#include "InterestCalcDlg.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDialogPlacement.h"
#include "KxBar.h"
#include "KxDw.h"
#include "KxDwDlg.h"
#include "KxIncomTaxDlg.h"
#include "KxMainFrm.h"
#include "KxNumber.h"
#include "KxOprDlg.h"
#include "KxRights.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "ModuleBroadcasts.h"
#include "ModuleCatalogue.h"
#include "MonthEndDlg.h"
#include "NewDataFileDlg.h"
#include "SqlMaintainDlg.h"
#include "SystemModule.h"
#include "Upgrader.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>

#include <climits>

namespace {

const QString kCloseDocuments = QString::fromUtf8("请关闭当前打开的文档，再执行此功能！");

// Passes the shell interface's calls on to the application. The application owns this adapter
// through m_shell, so the plain reference holds for the adapter's whole life.
class CAppShell final : public IKxSystemShell
{
public:
    explicit CAppShell(CAccountingApp& app) : m_app(app) {}
    QString UnitCaption() const override { return m_app.GetUnitCaption(); }
    bool HasOpenDocument() const override { return m_app.HasOpenDocument(); }
    void SendCommand(int id) override
    {
        // Without a main window the command is dropped silently; no error is shown.
        if (CKxMainFrm* frame = m_app.MainFrame())
            frame->RunCommand(id);
    }
    void RunEntryWindow(int entry) override { m_app.RunEntryWindow(entry); }

private:
    CAccountingApp& m_app;
};

// The dialog places of the store, moved on screen: the corner is kept, the size is the dialog's.
class CDialogPlacement final : public IKxDialogPlacement
{
public:
    explicit CDialogPlacement(CDialogPosStore& store) : m_store(store) {}
    // False means the dialog was not moved, either because there is none or because Find returned
    // a negative value. PlaceDialog relies on this to decide whether it must work out a place
    // itself.
    bool RestoreWindowPos(int templateId, QWidget* dialog) override
    {
        QRect r;
        if (!dialog || m_store.Find(templateId, &r) < 0)
            return false;
        dialog->move(r.topLeft());
        dialog->update();
        return true;
    }
    // A stored place wins over placeKind. Without one, kind 0 leaves the dialog where it is and
    // still counts as success; other kinds are computed against a reference window. False comes
    // back only when there is no dialog or no reference window.
    bool PlaceDialog(int templateId, QWidget* dialog, int placeKind, bool noMainWindow, QWidget* reference) override
    {
        if (!dialog)
            return false;
        if (RestoreWindowPos(templateId, dialog) || placeKind == 0)
            return true;
        // The reference is chosen in this order: the one passed in, then the main window unless
        // noMainWindow forbids it, then the dialog's parent.
        if (!reference && !noMainWindow)
            reference = KxApp().GetMainWnd();
        if (!reference)
            reference = dialog->parentWidget();
        if (!reference)
            return false;
        // The dialog frame's widths and the caption's height: the dialog's own once the
        // platform has framed it, else the style's.
        const QRect outer = dialog->frameGeometry();
        const QRect inner = dialog->geometry();
        // The bottom border is taken as frameY, and the top border is assumed to be equally thick,
        // so the caption is what remains above the client area. With outer at (100,100) sized
        // 408x330 and inner at (104,126) sized 400x300, frameX is 4, frameY is 430 - 426 = 4 and
        // caption is 26 - 4 = 22.
        int frameX = inner.x() - outer.x();
        int frameY = outer.y() + outer.height() - (inner.y() + inner.height());
        int caption = inner.y() - outer.y() - frameY;
        // A window that has not been framed yet has the same outer and inner rectangle, so the
        // differences are all 0 and say nothing about the frame to come.
        if (frameX <= 0 && caption <= 0) {
            QStyle* style = dialog->style();
            frameX = frameY = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, dialog);
            caption = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
        }
        QScreen* screen = dialog->screen();
        // This is y plus height, one past the last pixel row, not QRect::bottom(). A screen at y 0
        // with height 1080 gives 1080. Without a screen INT_MAX stands in, which no real
        // coordinate exceeds.
        const int screenBottom = screen ? screen->geometry().y() + screen->geometry().height() : INT_MAX;
        const QRect d = CDialogPosStore::PlaceDialogRect(placeKind, outer, reference->frameGeometry(), frameX, frameY,
                                                         caption, screenBottom);
        dialog->move(d.topLeft());
        dialog->update();
        return true;
    }
    // The frame rectangle is stored, not the client area, because QWidget::move places a window by
    // its frame corner. Storing geometry() instead would shift the dialog by its border and
    // caption each time it is restored.
    void SaveWindowPos(int templateId, QWidget* dialog) override
    {
        if (dialog)
            m_store.Set(templateId, dialog->frameGeometry());
    }

private:
    CDialogPosStore& m_store;
};

// Refers to the store held in m_dialogPositions, so it must be destroyed before that store;
// StopShell keeps this order.
std::unique_ptr<CDialogPlacement> g_placement;

} // namespace

// False also while there is no main window, so callers can use it before the window exists.
bool CAccountingApp::HasOpenDocument() const
{
    return m_frame && !m_frame->DocumentWindows().isEmpty();
}

// May be called again: the shell and the dialog places are set up once behind their null checks,
// while the function box and the icon list are installed on each call that finds a main window.
void CAccountingApp::StartShell()
{
    if (!m_shell) {
        m_shell = std::make_unique<CAppShell>(*this);
        // What the setter returns is kept so that StopShell can put it back.
        m_previousShell = SetKxSystemShell(m_shell.get());
    }
    InstallModuleLogNames();
    if (!m_dialogPositions) {
        m_dialogPositions = std::make_unique<CDialogPosStore>();
        m_dialogPositions->Load();
        g_placement = std::make_unique<CDialogPlacement>(*m_dialogPositions);
        SetDialogPlacement(g_placement.get());
    }
    if (m_frame) {
        InstallKxBar(m_frame->FunctionBox());
        InstallFunctionIconList(m_frame.get());
    }
}

// Undoes the shell and placement hooks of StartShell. Each block runs only if its part exists, so
// a second call does nothing, and StartShell can set both up again afterwards.
void CAccountingApp::StopShell()
{
    if (m_dialogPositions) {
        // A failed save is only logged; the shutdown goes on and the places of this run are lost.
        if (!m_dialogPositions->Save())
            qWarning("The dialog places could not be saved");
        // The hook is cleared first, so that no dialog can reach a destroyed placement object. The
        // placement goes next, because it holds a reference to the store released last.
        SetDialogPlacement(nullptr);
        g_placement.reset();
        m_dialogPositions.reset();
    }
    if (m_shell) {
        SetKxSystemShell(m_previousShell);
        m_shell.reset();
    }
}

bool CAccountingApp::IsShellCommandEnabled(int id) const
{
    switch (id) {
    case 43108:
        return HasModuleRight(0, QStringLiteral("01"));
    case 43110: {
        if (!m_frame)
            return false;
        CKxDataType* module = FindModuleDataType(m_frame->FunctionTree()->GetItemModule(), false);
        if (!module)
            return false;
        // The last two decimal digits of the setting are the right's number: 205 gives 5, checked
        // as "05". In C++ the remainder of -1 is still -1, so the test below also catches a
        // negative setting.
        const int right = module->GetMonthSetting(nullptr) % 100;
        if (right < 0 || HasOpenDocument())
            return false;
        return HasModuleRight(module->m_nType, ZeroPadInt(right, 2));
    }
    case 57600:
    case 57601: {
        if (!m_frame || HasOpenDocument())
            return false;
        // The tree and the icon list know new and open by their own numbers, 43004 and 43005.
        // OnShellCommand uses the same mapping, and the two must stay in step.
        const int command = id == 57600 ? 43004 : 43005;
        CFunctionBoxTree* tree = m_frame->FunctionTree();
        // A focused tree decides alone, even when it refuses. The icon list is asked only when the
        // tree has no focus.
        if (tree && tree->hasFocus())
            return tree->IsCommandEnabled(command);
        CFunctionIconList* list = FunctionIconListOf(m_frame.get());
        return list && list->hasFocus() && list->IsCommandEnabled(command);
    }
    default:
        return true;
    }
}

// True means the command is finished here, also when it was refused with a message or did nothing;
// false leaves it to the caller. Numbers without a case go to RunKxShellCommand, whose answer is
// returned.
bool CAccountingApp::OnShellCommand(int id)
{
    switch (id) {
    case 43100:
        // With no document open the command is not consumed, so the caller carries on with it. An
        // open document stops it here with the message.
        if (!HasOpenDocument())
            return false;
        KxError(kCloseDocuments);
        return true;
    case 43108: {
        // Here open documents are tested before the right, so that message wins when both would
        // refuse.
        if (HasOpenDocument()) {
            KxError(kCloseDocuments);
            return true;
        }
        QString reason;
        if (!RequireRight(0, QStringLiteral("01"), &reason)) {
            KxError(reason);
            return true;
        }
        CDataFileInfoDlg dlg(m_env.GetDatabase(), m_frame.get());
        if (dlg.DoModal() == IDOK && m_frame)
            m_frame->OnUpdateFrameTitle();
        return true;
    }
    case 43104: {
        // The operator test comes first, also while documents are open.
        QString reason;
        if (!RequireRight(kAdministratorOnly, QString(), &reason)) {
            KxError(reason);
            return true;
        }
        if (HasOpenDocument()) {
            KxError(kCloseDocuments);
            return true;
        }
        OnOperators();
        return true;
    }
    case 43110: {
        // Months are not moved under an open document.
        if (HasOpenDocument())
            return true;
        // The null module makes the dialog take the module selected in the function box. Without
        // one, or without accounting months, DoModal returns at once and nothing appears.
        CAccountingMonthDlg dlg(m_env.GetDatabase(), nullptr, m_frame.get());
        dlg.DoModal();
        return true;
    }
    case 43162: {
        CDataInfoDlg dlg(m_env.GetDatabase(), nullptr, m_frame.get());
        dlg.DoModal();
        return true;
    }
    case 43002: {
        CCalculatorDlg dlg(1, QString(), nullptr);
        dlg.DoModal();
        return true;
    }
    case 43001: {
        CInterestCalcDlg dlg(1, nullptr);
        dlg.DoModal();
        return true;
    }
    case 43039:
        ShowIncomeTaxTable(0, nullptr, m_env.GetDatabase());
        return true;
    case 57600:
    case 57601: {
        if (HasOpenDocument() || !m_frame)
            return true;
        const int command = id == 57600 ? 43004 : 43005;
        CFunctionBoxTree* tree = m_frame->FunctionTree();
        // When neither the tree nor the icon list has the focus, nothing runs, yet the command
        // still counts as handled.
        if (tree->hasFocus()) {
            tree->RunCommand(command);
        } else if (CFunctionIconList* list = FunctionIconListOf(m_frame.get()); list && list->hasFocus()) {
            list->RunCommand(command);
        }
        return true;
    }
    default:
        return RunKxShellCommand(id);
    }
}

// Needs an existing main window. The selected path is saved before the dialog opens, because the
// tree is rebuilt afterwards and the selection has to be found again by path.
void CAccountingApp::OnOperators()
{
    CFunctionBoxTree* tree = m_frame->FunctionTree();
    const QStringList path = tree->GetSelectedPath();
    {
        CKxOprDlg dlg(0, m_env.GetDatabase());
        dlg.DoModal();
    }
    // Rights or menus of the operator himself may have changed: the box follows them.
    if (!m_env.LoadRightsText() || m_env.LoadMenuRights() < 0)
        KxError(FormatString("未能读取操作员(%s)的权限！", m_env.GetOperatorCode()));
    // Also runs after a failed load, which is only reported. The catalogue is brought up to date
    // before the tree is rebuilt.
    ApplyModuleAvailability(m_catalogue, m_env.GetOperatorCode(), m_env.m_menuRights, m_frame->ShowsAllFunctions());
    tree->Rebuild();
    tree->SelectPath(path);
    tree->scrollToTop();
}

void CAccountingApp::RunEntryWindow(int entry)
{
    CKxDatabase* db = m_env.GetDatabase();
    switch (entry) {
    case 10014: {
        CMonthEndDlg dlg(db, m_frame.get());
        dlg.DoModal();
        return;
    }
    case 10004: {
        CKxDwDlg dlg(0, QString(), db);
        dlg.DoModal();
        CKxDw units;
        // The unit list is emptied and read again however the dialog was closed. A negative result
        // from SelectRecords is an error and is shown.
        KxTabState().Units().RemoveAll();
        if (units.SelectRecords(db, 0, QString(), QString(), &KxTabState().Units()) < 0)
            KxError(db->LastError());
        return;
    }
    case 10002:
        OnNewDataFile();
        return;
    case 10008: {
        CDataBackupDlg dlg(CDataBackupDlg::ModeBackup, db, m_frame.get());
        dlg.DoModal();
        return;
    }
    case 10009: {
        CDataBackupDlg dlg(CDataBackupDlg::ModeRestore, db, m_frame.get());
        // Other data are in place: the user logs in again.
        if (dlg.DoModal() == IDOK && m_frame)
            m_frame->RunCommand(43100);
        return;
    }
    case 10010: {
        CSqlMaintainDlg dlg(db, m_frame.get());
        dlg.DoModal();
        return;
    }
    default:
        return;
    }
}

// Ends the session and closes the current file while the dialog runs, then reopens that file
// whether or not a new one was made.
void CAccountingApp::OnNewDataFile()
{
    // Copied before the session ends and the file is closed, so kind, name, connection and
    // operator can be put back whatever happens in between.
    const COperatingEnvironment previous(m_env);
    EndSession();
    m_env.GetDatabase()->Close();
    CNewDataFileDlg dlg(m_env.m_nKind, m_env.m_strDataName, m_env.m_connectInfo, false, m_frame.get());
    dlg.Job().m_bAskToOpen = false;
    const bool made = dlg.DoModal() == IDOK;
    // The previous file comes back in either case: the log-in to the new one (43100) starts
    // from it, and a cancelled log-in keeps it.
    m_env = previous;
    m_env.GetDatabase()->SetType(m_env.m_nKind);
    // If reopening fails, the function stops here: no session is begun, the units are not reread,
    // and the log-in is not started even when a new file was made.
    if (!m_env.Open(m_env.m_connectInfo, m_env.m_strDataName, m_env.GetOperatorCode(), true)) {
        KxError(FormatString("未能重新打开数据文件“%s”！", m_env.m_strDataName));
        return;
    }
    // EndSession closed the earlier work session, so a new one is begun on the reopened file
    // before its units are read.
    m_sessionOpen = BeginWorkSession(m_env.GetDatabase());
    CKxDw units;
    KxTabState().Units().RemoveAll();
    if (units.SelectRecords(m_env.GetDatabase(), 0, QString(), QString(), &KxTabState().Units()) < 0)
        KxError(m_env.GetDatabase()->LastError());
    if (made && m_frame)
        m_frame->RunCommand(43100);
}

bool CAccountingApp::ShowIncomeTaxCalculator(bool writable, QString& text)
{
    // The environment's file when it is open, else the context's (a window opened on a file of
    // its own); false without either.
    CKxDatabase* db = m_env.GetDatabase();
    if (db && !db->IsOpen())
        db = nullptr;
    return ShowIncomeTaxTable(writable ? 1 : 0, &text, db);
}
