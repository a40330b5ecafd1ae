#pragma once
// The paper, margins and orientation a form or list asks of the printer, and what the
// printer answers about its resolution. Lengths are tenths of a millimetre, in portrait terms.

struct KxPrinterPage
{
    int nPaperWidth = 2100;
    int nPaperLength = 2970;
    int nReserved1 = 0;
    int nReserved2 = 0;
    int nLeft = 0;
    int nTop = 0;
    int nRight = 0;
    int nBottom = 0;
    bool bLandscape = false;
    // Filled by CKxApp::CreatePrinterDC.
    int nDpiX = 0;
    int nDpiY = 0;
};
