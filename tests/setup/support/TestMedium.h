#pragma once
// A setup medium in the test's folder: the catalogue in stt/ (GBK), program folders under
// "<version>版/<title>", a sample book of a past year, the upgrader and, on request, the
// download program.

#include <QString>
#include <QStringList>

namespace KxSetupTest {

struct Program
{
    QString name = QStringLiteral("财务");
    QString title = QStringLiteral("Tavq");
    QString version = QStringLiteral("6.5");
    QString edition = QStringLiteral("S");
    int verNo = 9;
    int minor = 3;
    QString note = QStringLiteral("默认");
    int exeBytes = 4096;
};

// Writes a sample book of `year` at `path`: SYSTAB(PY), SysCsTab(Cs), VRKMONTH(YY, T0, T1) and
// CWPZ(RQ day, MM month) with the given day values in RQ.
bool WriteSampleBook(const QString& path, int year, const QStringList& days);

// Lays out the medium under `folder` with the programs and one sample book (2004) attached to
// all of them; returns the medium's folder.
QString MakeMedium(const QString& folder, const QList<Program>& programs, bool withDownloader = false);

// Every file below `folder`, relative to it, sorted.
QStringList ListFiles(const QString& folder);

} // namespace KxSetupTest
