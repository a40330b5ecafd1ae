#pragma once
// Helpers of report files and report paths; no state.

#include <QString>

// A logical font as print settings and reports keep it.
struct KxLogFont
{
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    unsigned char lfItalic = 0;
    unsigned char lfUnderline = 0;
    unsigned char lfStrikeOut = 0;
    unsigned char lfCharSet = 0;
    unsigned char lfOutPrecision = 0;
    unsigned char lfClipPrecision = 0;
    unsigned char lfQuality = 0;
    unsigned char lfPitchAndFamily = 0;
    QString lfFaceName;
};

class CReportHelper
{
public:
    // The program's default font: "宋体", height 14, weight 400, the GB2312 character set
    // (134), pitch and family 32.
    static void GetDefaultLogFont(KxLogFont& font);

    // Splits a report reference. 1: a report inside a data file, "<data file>\<report
    // number>[\<sub-report levels>]" ("/" also separates; the data-file part may be empty);
    // 2: a ".VRK" file; 3: a ".BSJ" file; -2: another extension; -1: no report number.
    static int ParseReportPath(const QString& reference, QString& dataFile, QString& subNo, int& reportNo);
    // The master ".VRK" file of a sub-report file P\N.BSJ: P\N.VRK, else P.VRK, and so on up
    // the folders; empty when there is none. Extensions are matched without regard to case.
    static QString FindMasterFile(const QString& subReportPath);
    // Whether master F\M.VRK has sub-report files: F\M.BSJ, or any ".BSJ" in F\M or below.
    static bool HasSubReportFiles(const QString& masterPath);
};
