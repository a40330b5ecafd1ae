/*
 * Builds the main window around an MDI area, with a status bar, a tool bar and a dock holding the
 * function tree, and keeps its place between runs. The constructor creates the parts before it
 * restores the dock and the frame from text values in the registry; closing writes the same values
 * back. Tool bar clicks go through RunCommand to an installed handler. A second handler answers
 * which commands are enabled, and is asked again at each focus change and for each menu built.
 */
#include "KxMainFrm.h"

#include "AppVersion.h"
#include "FunctionBoxBar.h"
#include "KxDatabase.h"
#include "KxLayout.h"
#include "KxText.h"
#include "OperatingEnvironment.h"
#include "RegistryKey.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include "KxApp.h"
#include "RecentItems.h"
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Third number of the stored DTBoxState value: SaveStates writes one of these five and
// RestoreBoxState turns it back into a dock area.
constexpr int kDockLeft = 59420;
constexpr int kDockTop = 59419;
constexpr int kDockRight = 59421;
constexpr int kDockBottom = 59422;
constexpr int kDockFloat = 59423;

// All or nothing: one part that is not a whole number gives an empty list, so "10 20 x" is as good
// as no value and the callers need to check only the count.
QList<int> Numbers(const QString& text)
{
    QList<int> numbers;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok)
            return {};
        numbers.append(n);
    }
    return numbers;
}

bool ReadValue(const QString& name, QString& value)
{
    return CRegistryKey::GetString(HKEY_CURRENT_USER, GetAppRegistryKey(), name, value);
}

} // namespace

CKxMainFrm::CKxMainFrm()
{
    setObjectName(QStringLiteral("MainFrame"));
    // The documents of the modules open in the client area.
    setCentralWidget(new QMdiArea(this));
    auto* status = statusBar();
    KxSetControlId(status, 43121);
    m_operatorPane = new QLabel(this);
    m_operatorPane->setMinimumWidth(250);
    status->addPermanentWidget(m_operatorPane);
    SetupToolBar();
    m_box = new CKxDTBox(this);
    m_box->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, m_box);
    RestoreBoxState();
    PlaceFrame();
    // New and open follow the focus, as the buttons show.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommandStates(); });
}

CKxMainFrm::~CKxMainFrm()
{
    // The focus moves while the children go: nothing is asked of a frame half gone.
    disconnect(qApp, nullptr, this, nullptr);
    m_stateHandler = nullptr;
}

CFunctionBoxTree* CKxMainFrm::FunctionTree() const
{
    return m_box->Tree();
}

bool CKxMainFrm::ShowsAllFunctions() const
{
    return FunctionTree()->m_bRightsMode;
}

// The remove flag is set for 57669 alone, which keeps that button off the tool bar. The pointer
// may be null when only the text is wanted, as in BuildViewMenu; an unknown id gives an empty
// text.
QString CKxMainFrm::GetToolBarButtonText(int id, bool* remove)
{
    if (remove)
        *remove = id == 57669;
    switch (id) {
    case 43100: return QString::fromUtf8("改变操作环境");
    case 43105: return QString::fromUtf8("设置密码");
    case 57600: return QString::fromUtf8("新建");
    case 57601: return QString::fromUtf8("打开");
    case 43002: return QString::fromUtf8("计算器");
    case 43001: return QString::fromUtf8("计息器");
    case 57670: return QString::fromUtf8("帮助");
    case 57669: return QString::fromUtf8("敏感帮助");
    default: return QString();
    }
}

void CKxMainFrm::SetupToolBar()
{
    auto* bar = addToolBar(QString());
    KxSetControlId(bar, 43120);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Starting as if a separator came before keeps one from opening the bar, and two zeros with
    // nothing shown between them give one line.
    bool lastWasSeparator = true;
    for (int id : {43100, 43105, 0, 57600, 57601, 0, 43002, 43001, 0, 57670, 57669}) {
        if (id == 0) {
            if (!lastWasSeparator)
                bar->addSeparator();
            lastWasSeparator = true;
            continue;
        }
        bool remove = false;
        const QString text = GetToolBarButtonText(id, &remove);
        if (remove)
            continue;
        QAction* action = bar->addAction(text);
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        lastWasSeparator = false;
    }
}

bool CKxMainFrm::RunCommand(int id)
{
    return m_handler && m_handler(id);
}

// Without a usable stored value the size is 1024 by 768 less what the desktop's bars take: a
// screen of 1920 by 1080 with a work area of 1920 by 1040 gives 1024 by 728 at (0, 0).
QRect CKxMainFrm::ComputePlacement(const QRect& screen, const QRect& workArea, const QString& stored)
{
    const int w = workArea.width();
    const int h = workArea.height();
    int left = 0;
    int top = 0;
    int width = qMin(1024 - (screen.width() - w), w);
    int height = qMin(768 - (screen.height() - h), h);
    const QList<int> values = Numbers(stored);
    if (values.size() == 4 || values.size() == 5) {
        left = values[0];
        top = values[1];
        width = values[2];
        height = values[3];
    }
    // A side under half the work area becomes three quarters of it, so a stored width of 600 on
    // 1920 turns into 1440.
    if (width < w / 2)
        width = w * 3 / 4;
    if (height < h / 2)
        height = h * 3 / 4;
    // The window has to cover the middle point reckoned from the work area's size. A stored left
    // of 3000 on a width of 1920 cannot, so the window goes back to (0, 0) with its size kept.
    if (!QRect(left, top, width, height).contains(QPoint(w / 2, h / 2))) {
        left = 0;
        top = 0;
    }
    return QRect(left, top, width, height);
}

void CKxMainFrm::PlaceFrame()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QString stored;
    if (!ReadValue(QStringLiteral("MainFramePosAndSize"), stored))
        stored.clear();
    const QRect r = ComputePlacement(screen->geometry(), screen->availableGeometry(), stored);
    // The normal place is set before maximising, so that it is the one the window returns to.
    move(r.topLeft());
    resize(r.size());
    if (StartsMaximized(stored))
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Five numbers carry the flag last, and four numbers mean not maximised. Any other count, such as
// none on a first start, opens the window maximised.
bool CKxMainFrm::StartsMaximized(const QString& stored)
{
    const QList<int> values = Numbers(stored);
    if (values.size() == 5)
        return values[4] != 0;
    return values.size() != 4;
}

void CKxMainFrm::RestoreBoxState()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    int width = screen ? screen->geometry().width() / 3 : 300;
    int height = screen ? screen->geometry().height() / 3 : 300;
    int dock = kDockLeft;
    QString stored;
    if (ReadValue(QStringLiteral("DTBoxState"), stored)) {
        const QList<int> values = Numbers(stored);
        if (values.size() == 3) {
            width = values[0];
            height = values[1];
            // The mask leaves the five dock numbers unchanged, for 59423 is 0xE81F and the others
            // are 0xE81B to 0xE81E. A result that is none of them docks at the left.
            dock = values[2] & 0xE81F;
        }
    }
    switch (dock) {
    case kDockTop: addDockWidget(Qt::TopDockWidgetArea, m_box); break;
    case kDockRight: addDockWidget(Qt::RightDockWidgetArea, m_box); break;
    case kDockBottom: addDockWidget(Qt::BottomDockWidgetArea, m_box); break;
    case kDockFloat: m_box->setFloating(true); break;
    default: addDockWidget(Qt::LeftDockWidgetArea, m_box); break;
    }
    m_box->resize(width, height);
    // A docked box gets its size from the main window's layout, so the extent that can vary is set
    // through resizeDocks: the width at the sides, the height at top and bottom.
    if (dock == kDockLeft || dock == kDockRight)
        resizeDocks({m_box}, {width}, Qt::Horizontal);
    else if (dock == kDockTop || dock == kDockBottom)
        resizeDocks({m_box}, {height}, Qt::Vertical);
}

void CKxMainFrm::OnUpdateFrameTitle()
{
    COperatingEnvironment& env = GetAppEnvironment();
    CKxDatabase* db = env.GetDatabase();
    const QString file = db ? db->GetDatabaseName() : QString();
    setWindowTitle(FormatString("%s(%s)：%s(%s)", GetProductName(), GetProductCode(env.m_nKind), GetSysTabNA(env),
                                file));
    m_operatorPane->setText(FormatString("操作：%s,%s", env.GetOperatorCode(), env.GetOperatorName()));
}

bool CKxMainFrm::SaveStates()
{
    bool saved = FunctionTree()->SaveSelection();
    int dock = kDockLeft;
    if (m_box->isFloating()) {
        dock = kDockFloat;
    } else {
        switch (dockWidgetArea(m_box)) {
        case Qt::TopDockWidgetArea: dock = kDockTop; break;
        case Qt::RightDockWidgetArea: dock = kDockRight; break;
        case Qt::BottomDockWidgetArea: dock = kDockBottom; break;
        default: break;
        }
    }
    const QString key = GetAppRegistryKey();
    // The call stands before "&& saved" so that it runs even after an earlier failure; the result
    // is true only if every write worked.
    saved = CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("DTBoxState"),
                                    FormatString("%d %d %d", m_box->width(), m_box->height(), dock))
        && saved;
    // A maximised window keeps the place it returns to, and that it was maximised.
    const bool maximized = isMaximized();
    const QRect r = maximized ? normalGeometry() : frameGeometry();
    saved = CRegistryKey::SetString(HKEY_CURRENT_USER, key, QStringLiteral("MainFramePosAndSize"),
                                    FormatString("%d %d %d %d %d", r.left(), r.top(), r.width(), r.height(),
                                                 maximized ? 1 : 0))
        && saved;
    return saved;
}

void CKxMainFrm::closeEvent(QCloseEvent* event)
{
    // Settings that cannot be written are only lost settings: the window still closes.
    if (!SaveStates())
        qWarning("The main window's place could not be saved");
    QMainWindow::closeEvent(event);
}

// The menu has the frame as parent and would live as long as it does, so a caller that builds one
// per use must delete it, as contextMenuEvent does.
QMenu* CKxMainFrm::BuildViewMenu()
{
    auto* menu = new QMenu(this);
    auto add = [this, menu](int id, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(id));
        action->setEnabled(IsCommandEnabled(id));
        connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
        return action;
    };
    add(43100, GetToolBarButtonText(43100, nullptr));
    menu->addSeparator();
    const QStringList items = LoadRecentItems(KxApp().m_nRecentMenuCount);
    for (int i = 0; i < items.size(); ++i) {
        // The text up to the first line break is left out and later breaks become slashes: the
        // three lines A, B and C are shown as "B / C". A text without a break is shown whole.
        const qsizetype feed = items[i].indexOf(QLatin1Char('\n'));
        QString text = feed >= 0 ? items[i].mid(feed + 1) : items[i];
        text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
        add(43140 + i, text);
    }
    if (!items.isEmpty())
        menu->addSeparator();
    const struct
    {
        int id;
        const char* text;
        QWidget* bar;
    } bars[] = {{43120, "工具栏", findChild<QToolBar*>()},
                {43121, "状态栏", statusBar()},
                {43175, "软件功能框", m_box}};
    for (const auto& b : bars) {
        QAction* action = add(b.id, QString::fromUtf8(b.text));
        action->setCheckable(true);
        action->setChecked(b.bar && b.bar->isVisible());
    }
    menu->addSeparator();
    add(57670, GetToolBarButtonText(57670, nullptr));
    add(43002, GetToolBarButtonText(43002, nullptr));
    add(43001, GetToolBarButtonText(43001, nullptr));
    add(43039, QString::fromUtf8("薪酬所得税计税器"));
    return menu;
}

// Without a state handler each command counts as enabled.
bool CKxMainFrm::IsCommandEnabled(int id) const
{
    return !m_stateHandler || m_stateHandler(id);
}

void CKxMainFrm::UpdateCommandStates()
{
    if (auto* bar = findChild<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            // A separator has no number as its object name, so the conversion fails and it is
            // passed over.
            bool ok = false;
            const int id = action->objectName().toInt(&ok);
            if (ok)
                action->setEnabled(IsCommandEnabled(id));
        }
    }
}

void CKxMainFrm::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(BuildViewMenu());
    menu->exec(event->globalPos());
}
