#pragma once
// Helpers of report files and report paths; no state.

#include "KxLogFont.h"

#include <QString>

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
