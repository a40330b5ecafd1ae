#pragma once
// The exact paper of the printer for one print: a size the printer lists within 1 mm, else a
// custom size where the printer takes one. After the set-up the record holds what the printer
// gives (see KxPrinterPage) and sizes or margins it cannot honour are refused with the reason.

#include <QList>
#include <QSize>
#include <QString>

class QPrinter;
struct KxPrinterPage;

struct KxPaperEntry
{
    QString name;
    QSize size; // tenths of a millimetre, portrait
};

// The papers `printer` lists (a file printer: the usual standard sizes).
QList<KxPaperEntry> GetPaperList(const QPrinter& printer);
// The text of the paper list: "宽×长(mm)\t名称\n" and one line a paper.
QString FormatPaperList(const QList<KxPaperEntry>& papers);
// The first listed paper within 1 mm of width × length; -1 when none.
int FindListedPaper(const QList<KxPaperEntry>& papers, int width, int length);

// The set-up CKxApp::CreatePrinterDC uses; width and length -1 show the paper list and give
// false.
bool SetupPrinterPaper(QPrinter& printer, KxPrinterPage& page);
// Installs it as the application's paper set-up.
void InstallPrinterPaperSetup();
