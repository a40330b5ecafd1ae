/*
 * Keeps the running program's application object reachable through KxApp and prepares its prompts,
 * fonts, translations and printer. Constructing an object puts it on top of a chain linked by
 * m_previous, and destroying it brings back the one beneath. InitInstance is called once the
 * object exists; it swaps in the window prompt service, which the destructor swaps out again.
 * CreatePrinterDC makes the printer on first use, keeps it for later calls and hands paper
 * selection to the installed set-up or, without one, to SetupPrinterPaper.
 */
#include "KxApp.h"

#include "KxLayout.h"

#include "KxContext.h"
#include "KxFonts.h"
#include "KxClock.h"
#include "KxPrinterPage.h"
#include "KxPrompt.h"
#include "QtPromptService.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTranslator>
#include <QWidget>

namespace {

CKxApp* g_kxApp = nullptr;
// A QPointer turns null when the window is destroyed, so GetMainWnd gives null afterwards instead
// of a dangling pointer.
QPointer<QWidget> g_mainWnd;

// The service stays installed for the rest of the run once a program asked for it.
CQtPromptService* QtPrompt()
{
    static CQtPromptService service;
    return &service;
}

} // namespace

CKxApp::CKxApp() : m_previous(g_kxApp)
{
    g_kxApp = this;
}

CKxApp::~CKxApp()
{
    // Restores the earlier service only while this one is still in place; a service installed
    // later by someone else is left alone.
    if (m_installedPrompt && &KxPrompt() == QtPrompt())
        SetKxPromptService(m_previousPrompt);
    // An object that is not on top leaves g_kxApp as it is. Objects should go newest first, since
    // m_previous is a plain pointer to the older one.
    if (g_kxApp == this)
        g_kxApp = m_previous;
}

CKxApp& KxApp()
{
    if (g_kxApp)
        return *g_kxApp;
    // Made only while no program made one; it stays beneath every later one.
    static CKxApp fallback;
    // Its constructor registers it in g_kxApp, so later calls return through the test above.
    return fallback;
}

bool CKxApp::InitInstance()
{
    // A repeated call must not swap again: m_previousPrompt would then hold the Qt service itself
    // and the original would be lost.
    if (!m_installedPrompt) {
        m_previousPrompt = SetKxPromptService(QtPrompt());
        m_installedPrompt = true;
    }
    KxApplyDefaultFont();
    KxInstallLabelBuddies();
    if (!KxLoadQtTranslations())
        qInfo("Qt's Chinese translations were not found");
    return true;
}

bool KxLoadQtTranslations()
{
    // Set only on success, so a failed load is tried again at the next call.
    static QTranslator* loaded = nullptr;
    if (loaded)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    loaded = translator;
    return true;
}

QPoint CKxApp::GetPrinterBorders() const
{
    if (!m_printer)
        return QPoint(m_printerOffsetX, m_printerOffsetY);
    const QRectF paper = m_printer->paperRect(QPrinter::Millimeter);
    const QRectF printable = m_printer->pageRect(QPrinter::Millimeter);
    // Millimetres to tenths: a printable area starting 4.2 mm from the paper's left edge gives 42.
    return QPoint(qRound((printable.left() - paper.left()) * 10.0), qRound((printable.top() - paper.top()) * 10.0));
}

QString CKxApp::GetAppRegistryKey() const
{
    return GetRegistryKey() + QLatin1Char('\\') + KxContext().GetProductKey();
}

CKxDatabase* CKxApp::GetDatabase() const
{
    return KxContext().GetDatabase();
}

int CKxApp::GetCurrentYear() const
{
    return KxClock::Today().year();
}

QWidget* CKxApp::GetMainWnd() const
{
    return g_mainWnd.data();
}

void CKxApp::SetMainWnd(QWidget* window)
{
    g_mainWnd = window;
}

void CKxApp::SetPrinterName(const QString& name)
{
    if (name == m_printerName)
        return;
    m_printerName = name;
    // The next CreatePrinterDC builds a printer for the new name. Pointers obtained from
    // GetPrinter before this are no longer valid.
    m_printer.reset();
}

namespace {
CKxApp::PaperSetup& InstalledPaperSetup()
{
    static CKxApp::PaperSetup setup;
    return setup;
}
} // namespace

void CKxApp::SetPaperSetup(PaperSetup setup)
{
    InstalledPaperSetup() = std::move(setup);
}

bool CKxApp::HasPaperSetup()
{
    return bool(InstalledPaperSetup());
}

bool CKxApp::CreatePrinterDC(KxPrinterPage& page)
{
    if (!m_printer) {
        // A chosen name that matches no printer also gives a null info and so ends in PDF output,
        // with m_printerName left unchanged.
        const QPrinterInfo info = m_printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                          : QPrinterInfo::printerInfo(m_printerName);
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!info.isNull()) {
            m_printer->setPrinterName(info.printerName());
            m_printerName = info.printerName();
        } else {
            // No printer on this machine: print into a PDF file.
            m_printer->setOutputFormat(QPrinter::PdfFormat);
        }
    }

    // An installed set-up replaces everything below, including the paper list and
    // SetupPrinterPaper. This branch does not write nDpiX and nDpiY, so the set-up has to fill
    // them in through `page`.
    if (InstalledPaperSetup()) {
        if (!InstalledPaperSetup()(*m_printer, page))
            return false;
        const QMarginsF unprintable = m_printer->pageLayout().margins(QPageLayout::Millimeter);
        m_printerOffsetX = qRound(unprintable.left() * 10.0);
        m_printerOffsetY = qRound(unprintable.top() * 10.0);
        return true;
    }

    // Both values must be -1 to ask for the list. It returns false although nothing failed,
    // because no page was prepared.
    if (page.nPaperWidth == -1 && page.nPaperLength == -1) {
        QStringList names;
        const QList<QPageSize> sizes = m_printer->outputFormat() == QPrinter::PdfFormat
            ? QList<QPageSize>{QPageSize(QPageSize::A3), QPageSize(QPageSize::A4), QPageSize(QPageSize::A5),
                               QPageSize(QPageSize::B5), QPageSize(QPageSize::Letter)}
            : QPrinterInfo(*m_printer).supportedPageSizes();
        for (const QPageSize& size : sizes) {
            const QSizeF mm = size.size(QPageSize::Millimeter);
            names << QStringLiteral("%1 (%2 x %3 mm)").arg(size.name()).arg(mm.width(), 0, 'f', 1).arg(mm.height(), 0, 'f', 1);
        }
        KxInfo(names.join(QLatin1Char('\n')));
        return false;
    }

    if (!SetupPrinterPaper(*m_printer, page))
        return false;

    page.nDpiX = m_printer->logicalDpiX();
    page.nDpiY = m_printer->logicalDpiY();
    const QMarginsF unprintable = m_printer->pageLayout().minimumMargins();
    // The margins come in the layout's own units. Millimetres are multiplied by 10, points by
    // 254/72: 36 points are 12.7 mm, giving 127.
    const double toTenths = m_printer->pageLayout().units() == QPageLayout::Millimeter ? 10.0 : 254.0 / 72.0;
    m_printerOffsetX = qRound(unprintable.left() * toTenths);
    m_printerOffsetY = qRound(unprintable.top() * toTenths);
    return true;
}

bool CKxApp::SetupPrinterPaper(QPrinter& printer, const KxPrinterPage& page)
{
    // A single -1 gets past the listing test in CreatePrinterDC and is refused here, as are zero
    // and other negative sizes.
    if (page.nPaperWidth <= 0 || page.nPaperLength <= 0) {
        KxError(QString::fromUtf8("打印机不支持这种规格的纸张！"));
        return false;
    }
    // Sizes are in tenths of a millimetre: 2100 by 2970 becomes 210 by 297 mm. The fuzzy match
    // lets a size slightly off a standard one, or given turned round, count as that standard size.
    const QPageSize size(QSizeF(page.nPaperWidth / 10.0, page.nPaperLength / 10.0), QPageSize::Millimeter,
                         QString(), QPageSize::FuzzyOrientationMatch);
    QPageLayout layout = printer.pageLayout();
    layout.setPageSize(size);
    layout.setOrientation(page.bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!printer.setPageLayout(layout)) {
        KxError(QString::fromUtf8("打印机不支持这种规格的纸张！"));
        return false;
    }
    return true;
}
