#pragma once
// The application base of the suite's programs. It is not the Qt application object (which
// main() makes, and tests make once for the whole run); it is the one object through which
// windows reach what the program decides: its settings key, its database, the operator's
// rights, the printer, remembered dialog places and the main window.

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class CKxDatabase;
class IKxDialogPlacement;
class IKxPromptService;
class QPrinter;
class QWidget;
struct KxPrinterPage;

class CKxApp
{
public:
    // The newest CKxApp made is the application's until it is destroyed.
    CKxApp();
    virtual ~CKxApp();
    CKxApp(const CKxApp&) = delete;
    CKxApp& operator=(const CKxApp&) = delete;

    // Installs the window implementation of the prompt service (until the object goes) and
    // chooses the default font. Programs call it once after making the object.
    virtual bool InitInstance();

    // The maker's settings key, and the product's key under it.
    virtual QString GetRegistryKey() const { return QStringLiteral("Software\\zuzedad"); }
    QString GetAppRegistryKey() const;

    // What the program answers; the bases are those of a program without a book. The
    // database is the context's (none until a book is open).
    virtual CKxDatabase* GetDatabase() const;
    virtual int GetAppType() const { return 0; }
    virtual bool CanSaveAs() const { return true; }
    virtual void LogNote(const QString& note) { Q_UNUSED(note); }
    virtual bool HasIncomeTaxTable() const { return false; }
    // The salary income-tax calculator; true and the result text on OK. None here.
    virtual bool ShowIncomeTaxCalculator(bool writable, QString& text)
    {
        Q_UNUSED(writable);
        Q_UNUSED(text);
        return false;
    }
    virtual bool HasExportRight() const { return true; }
    virtual void LogExport(const QString& note) { Q_UNUSED(note); }
    // Whether the operator's menu rights allow command `id`; every right is granted here.
    virtual bool HasMenuRight(int id) const { Q_UNUSED(id); return true; }
    // The word for an accounting unit ("独立核算单位" in the ledger program); empty: none.
    virtual QString GetUnitCaption() const { return QString(); }
    // The year of the open book; the calendar year when no book is open.
    virtual int GetCurrentYear() const;

    // The window that receives the application's commands (43172 and the calculators).
    QWidget* GetMainWnd() const;
    void SetMainWnd(QWidget* window);

    // The store of dialog places; none by default.
    IKxDialogPlacement* GetDialogPlacement() const { return m_placement; }
    void SetDialogPlacement(IKxDialogPlacement* placement) { m_placement = placement; }

    // The current printer ("" until one is chosen: the system's default printer, or a PDF
    // file when the machine has none).
    QString GetPrinterName() const { return m_printerName; }
    void SetPrinterName(const QString& name);

    // Prepares the application's printer for `page` and fills its resolution. A paper width and
    // length of -1 only lists the printer's papers. False after the reason was shown.
    bool CreatePrinterDC(KxPrinterPage& page);
    // The printer prepared last (null before the first CreatePrinterDC).
    QPrinter* GetPrinter() const { return m_printer.get(); }
    // The unprintable left and top borders of that printer, tenths of a millimetre.
    // The current printer's unprintable left and top borders in tenths of a millimetre (where
    // its device origin lies); the stored offsets when there is no printer.
    QPoint GetPrinterBorders() const;
    int GetPrinterOffsetX() const { return m_printerOffsetX; }
    int GetPrinterOffsetY() const { return m_printerOffsetY; }

    // The paper set-up that CreatePrinterDC uses for every caller once installed (the printing
    // layer installs it at start-up); it also answers a width and length of -1 with the list
    // of papers. False after the reason was shown.
    using PaperSetup = std::function<bool(QPrinter&, KxPrinterPage&)>;
    static void SetPaperSetup(PaperSetup setup);
    static bool HasPaperSetup();

    int m_nRecentMenuCount = 6;
    int m_nImeAutoChange = 0;
    int m_nToolTipWaitTime = 2000;

protected:
    // Sets paper, orientation and margins on `printer`; false after showing why it cannot.
    // The printing layer gives the exact set-up for real printers.
    virtual bool SetupPrinterPaper(QPrinter& printer, const KxPrinterPage& page);

private:
    CKxApp* m_previous = nullptr;
    IKxPromptService* m_previousPrompt = nullptr;
    bool m_installedPrompt = false;
    IKxDialogPlacement* m_placement = nullptr;
    QString m_printerName;
    std::unique_ptr<QPrinter> m_printer;
    int m_printerOffsetX = 0;
    int m_printerOffsetY = 0;
};

// The application (never null: a plain base serves when the program made none).
CKxApp& KxApp();

// Loads Qt's own Chinese texts (qtbase_zh_CN: the file, print, colour and font dialogs and the
// context menus of edits) for the whole application; FALSE when the catalogue is missing.
bool KxLoadQtTranslations();
