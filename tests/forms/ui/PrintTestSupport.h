/*
 * Carries a print from the code under test to a PDF and back into values a test can compare. While
 * a CTestPrintSeam is alive, dialog, file name and preview requests reach it instead of the user;
 * it adjusts the page range, counts the calls and remembers the limits it was shown. Once the
 * print has ended, the free functions run the PDF tools on File() and parse their text output.
 * They share no state, so each call reads the file anew.
 */
#pragma once
// Prints of the tests go into PDF files through a seam that answers the print dialog with a
// page range (or Cancel) and names the file; the files are read back with pdfinfo and
// pdftotext -bbox: pages, paper size in points and every word with its box.

#include "KxTestEnv.h"
#include "PrintJob.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>

#include <gtest/gtest.h>

class CTestPrintSeam : public IKxPrintSeam
{
public:
    explicit CTestPrintSeam(const QString& fileName)
    {
        m_file = KxTest::TempDir() + QLatin1Char('/') + fileName;
        // A file left by an earlier run would make a cancelled print look as if it had written
        // something.
        QFile::remove(m_file);
        // The seam replaced here comes back in the destructor, so nested seams must end in reverse
        // order of their creation.
        m_previous = SetKxPrintSeam(this);
    }
    ~CTestPrintSeam() override { SetKxPrintSeam(m_previous); }

    bool PrintDialog(QPrinter& printer, KxPrintInfo& info, QWidget* parent) override
    {
        Q_UNUSED(printer);
        Q_UNUSED(parent);
        ++dialogs;
        lastMin = info.nMinPage;
        lastMax = info.nMaxPage;
        if (cancel)
            return false;
        // Zero or less keeps the range the job has put into info. Nothing is clamped here: a `to`
        // of 9 for a job of five pages goes on as 9.
        if (from > 0)
            info.nFromPage = from;
        if (to > 0)
            info.nToPage = to;
        return true;
    }
    QString AskOutputFile(QPrinter& printer, QWidget* parent) override
    {
        Q_UNUSED(printer);
        Q_UNUSED(parent);
        return m_file;
    }
    // The preview is drawn into the file as a print would be.
    void Preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint, QWidget* parent) override
    {
        Q_UNUSED(parent);
        ++previews;
        printer.setOutputFileName(m_file);
        paint(&printer);
    }
    const QString& File() const { return m_file; }

    int from = -1;
    int to = -1;
    bool cancel = false;
    int dialogs = 0;
    int previews = 0;
    int lastMin = 0;
    int lastMax = 0;

private:
    QString m_file;
    IKxPrintSeam* m_previous = nullptr;
};

struct PdfWord
{
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points from the paper's top-left corner
    QString text;
};

inline QString RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    // A tool that does not start or takes over 30 seconds gives an empty string, which the readers
    // turn into 0 pages or no words.
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfFacts
{
    int pages = 0;
    QSizeF size; // points, of the first page
};

inline PdfFacts ReadPdfInfo(const QString& path)
{
    PdfFacts facts;
    const QString out = RunTool(QStringLiteral("pdfinfo"), {path});
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    if (pages.hasMatch())
        facts.pages = pages.captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(out);
    if (size.hasMatch())
        facts.size = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return facts;
}

inline QList<PdfWord> ReadPdfWords(const QString& path)
{
    QList<PdfWord> words;
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression pageRe(QStringLiteral("<page "));
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QStringList pages = html.split(pageRe);
    // Piece 0 is the text before the first page tag, so the index of a piece is also its page
    // number, from 1.
    for (int p = 1; p < pages.size(); ++p) {
        auto it = wordRe.globalMatch(pages[p]);
        while (it.hasNext()) {
            const auto m = it.next();
            PdfWord w;
            w.page = p;
            w.xMin = m.captured(1).toDouble();
            w.yMin = m.captured(2).toDouble();
            w.xMax = m.captured(3).toDouble();
            w.yMax = m.captured(4).toDouble();
            w.text = m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            words.append(w);
        }
    }
    return words;
}

// The words of one page joined by blanks (page from 1).
inline QString PageText(const QList<PdfWord>& words, int page)
{
    QStringList texts;
    for (const PdfWord& w : words)
        if (w.page == page)
            texts << w.text;
    return texts.join(QLatin1Char(' '));
}

// Finds the first word equal to the whole text; page 0 searches all pages. The pointer leads into
// `words`, so the list must outlive it unchanged.
inline const PdfWord* FindWord(const QList<PdfWord>& words, const QString& text, int page = 0)
{
    for (const PdfWord& w : words)
        if (w.text == text && (page == 0 || w.page == page))
            return &w;
    return nullptr;
}

constexpr double kPointsPerTenthMm = 72.0 / 254.0;
