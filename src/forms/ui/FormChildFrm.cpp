/*
 * Ties one document to one child window and keeps the pointers between them in step until either
 * side goes. Keys caught by an application-wide filter become command numbers, and a command is
 * offered to the active view, then the document, then the main window. Create has to follow
 * construction, since the constructor only stores its arguments. The pair ends in closeEvent,
 * which asks the document about saving, or in DestroyFrame, which does not; both detach the views
 * before the document pointer is cleared.
 */
#include "FormChildFrm.h"

#include "KxApp.h"
#include "KxCommandEvent.h"
#include "OperatingEnvironment.h"
#include "ThirdView.h"
#include "VrkDoc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

CFormChildFrm::CFormChildFrm(CVrkDoc* doc, int resourceId, QWidget* parent)
    : CKxChildFrm(parent), m_nResourceId(resourceId), m_pDoc(doc)
{
}

CFormChildFrm::~CFormChildFrm()
{
    // closeEvent and DestroyFrame clear m_pDoc, so the document is touched below only when the
    // frame dies by neither route.
    qApp->removeEventFilter(this);
    // A frame destroyed with its parent leaves the document without one.
    if (m_pDoc)
        m_pDoc->m_pFrame = nullptr;
}

const QList<int>& CFormChildFrm::ToolBar307()
{
    static const QList<int> commands = {
        57600, 57601, 43007, 57603, 0, 43030, 57605, 57609, 57607, 0, 43051, 43052, 0, 57635, 57634, 57637,
        0, 57643, 57644, 0, 43012, 43013, 0, 43026, 43027, 0, 43040, 43041, 43042, 43043, 43044, 43034,
        43035, 43029, 43036, 43045, 43037, 43038, 43046, 43047, 0, 43050, 43002, 43001, 0, 57670, 57669};
    return commands;
}

bool CFormChildFrm::Create()
{
    // ShowStatusMessage and StatusMessage find the first pane by its object name, so the name set
    // below must match the one they look up.
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("59393"));
    setStatusBar(m_statusBar);
    auto* pane0 = new QLabel(m_statusBar);
    auto* pane1 = new QLabel(m_statusBar);
    auto* caps = new QLabel(QStringLiteral("CAP"), m_statusBar);
    auto* num = new QLabel(QStringLiteral("NUM"), m_statusBar);
    pane0->setObjectName(QStringLiteral("message"));
    pane1->setObjectName(QStringLiteral("operator"));
    pane1->setMinimumWidth(5 * num->sizeHint().width());
    m_statusBar->addWidget(pane0, 1);
    m_statusBar->addWidget(pane1);
    m_statusBar->addPermanentWidget(caps);
    m_statusBar->addPermanentWidget(num);
    const COperatingEnvironment& env = GetAppEnvironment();
    pane1->setText(QStringLiteral("操作：") + env.GetOperatorCode() + QLatin1Char(',') + env.GetOperatorName());

    if (m_pDoc)
        m_nToolBarId = m_pDoc->GetMenuId();
    SetupToolBar();

    // The accelerators of the form documents' resource.
    const struct { QKeySequence key; int command; } keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), 57600},      {QKeySequence(Qt::CTRL | Qt::Key_O), 57601},
        {QKeySequence(Qt::CTRL | Qt::Key_S), 57603},      {QKeySequence(Qt::CTRL | Qt::Key_P), 57607},
        {QKeySequence(Qt::CTRL | Qt::Key_C), 57634},      {QKeySequence(Qt::CTRL | Qt::Key_Insert), 57634},
        {QKeySequence(Qt::CTRL | Qt::Key_X), 57635},      {QKeySequence(Qt::SHIFT | Qt::Key_Delete), 57635},
        {QKeySequence(Qt::CTRL | Qt::Key_V), 57637},      {QKeySequence(Qt::SHIFT | Qt::Key_Insert), 57637},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), 57643},      {QKeySequence(Qt::CTRL | Qt::Key_Y), 57644},
        {QKeySequence(Qt::CTRL | Qt::Key_F), 57636},      {QKeySequence(Qt::CTRL | Qt::Key_H), 57641},
        {QKeySequence(Qt::CTRL | Qt::Key_A), 57642},      {QKeySequence(Qt::CTRL | Qt::Key_R), 57640},
        {QKeySequence(Qt::Key_Delete), 57632},            {QKeySequence(Qt::Key_F5), 43028},
    };
    // A command may have several keys, as Ctrl+C and Ctrl+Insert both give 57634, but a key listed
    // twice would keep only its last command.
    for (const auto& k : keys)
        m_accelerators.insert(k.key, k.command);
    qApp->installEventFilter(this);
    return true;
}

void CFormChildFrm::ShowStatusMessage(const QString& text)
{
    if (auto* pane = m_statusBar ? m_statusBar->findChild<QLabel*>(QStringLiteral("message")) : nullptr)
        pane->setText(text);
}

QString CFormChildFrm::StatusMessage() const
{
    const auto* pane = m_statusBar ? m_statusBar->findChild<QLabel*>(QStringLiteral("message")) : nullptr;
    return pane ? pane->text() : QString();
}

void CFormChildFrm::SetupToolBar()
{
    // The read-only state is refreshed before the bar is built, because the document decides the
    // buttons' captions and which are hidden.
    if (m_pDoc)
        m_pDoc->RefreshReadOnly();
    QToolBar* bar = CreateToolBar(ToolBar307(), QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("59392"));
    bar->setMovable(true);
}

void CFormChildFrm::GetButtonText(int id, bool& hide, QString& text) const
{
    hide = false;
    text.clear();
    if (m_pDoc)
        m_pDoc->GetCommandText(id, hide, text);
}

bool CFormChildFrm::OnCommand(int id)
{
    if (GetActiveView() && KxSendCommand(GetActiveView(), id))
        return true;
    if (m_pDoc && m_pDoc->RouteCommand(id))
        return true;
    // A main window that is this very frame is left out, or the command would be sent back here.
    QWidget* main = KxApp().GetMainWnd();
    return main && main != this && KxSendCommand(main, id);
}

void CFormChildFrm::InitialUpdateFrame(bool visible)
{
    if (m_pDoc)
        setWindowTitle(m_pDoc->GetTitle());
    if (visible)
        ShowFrame();
}

void CFormChildFrm::DetachViews()
{
    // The document is deleted before the frame's widgets: its views in the frame let go of it
    // first, or they would tell a deleted document that they are gone.
    if (!m_pDoc)
        return;
    for (CThirdView* view : findChildren<CThirdView*>()) {
        if (view->GetDocument() == m_pDoc)
            view->SetDocument(nullptr);
    }
}

void CFormChildFrm::DestroyFrame()
{
    // DetachViews compares the views' document with m_pDoc, so it must run before the pointer is
    // cleared. With the pointer null, closeEvent skips the save question and does not call
    // OnCloseDocument.
    DetachViews();
    m_pDoc = nullptr;
    close();
}

void CFormChildFrm::closeEvent(QCloseEvent* e)
{
    if (CVrkDoc* doc = m_pDoc) {
        if (!doc->SaveModified()) {
            e->ignore();
            return;
        }
        // From here the document is reached through the local pointer. Both links are cut before
        // OnCloseDocument, so the document no longer has a frame to close in turn.
        DetachViews();
        m_pDoc = nullptr;
        doc->m_pFrame = nullptr;
        doc->OnCloseDocument();
    }
    CKxChildFrm::closeEvent(e);
}

bool CFormChildFrm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees events of the whole application. isAncestorOf holds only within the same
        // window, so a dialog opened over the frame keeps its own keys.
        if (widget && (widget == this || isAncestorOf(widget))) {
            auto* key = static_cast<QKeyEvent*>(e);
            const QKeySequence sequence(key->keyCombination());
            if (m_accelerators.contains(sequence)) {
                // Qt sends this probe ahead of the key press; acting on both would run the command
                // twice for one keystroke.
                if (e->type() == QEvent::ShortcutOverride)
                    return false;
                if (PreTranslateMessage(key))
                    return true;
            }
        }
    }
    return CKxChildFrm::eventFilter(watched, e);
}

bool CFormChildFrm::PreTranslateMessage(QKeyEvent* key)
{
    const auto it = m_accelerators.constFind(QKeySequence(key->keyCombination()));
    if (it == m_accelerators.constEnd())
        return false;
    // The key counts as used even if nothing took the command, so the focused widget does not get
    // it as well.
    OnCommand(it.value());
    return true;
}
