#pragma once
// The paper, margins and orientation a form or list asks of the printer, and what the
// printer answers about its resolution. Lengths are tenths of a millimetre, in portrait terms.
// The printing layer's paper set-up writes back what the printer gives: the paper as it lies
// (width, length), the printable size (nReserved1, nReserved2), the unprintable borders (the
// four margins) and the dots per inch.

struct KxPrinterPage
{
    int nPaperWidth = 2100;
    int nPaperLength = 2970;
    int nReserved1 = 0;
    int nReserved2 = 0;
    // Margins the printer must leave room for; -1 is not checked.
    int nLeft = -1;
    int nTop = -1;
    int nRight = -1;
    int nBottom = -1;
    bool bLandscape = false;
    // Filled by CKxApp::CreatePrinterDC.
    int nDpiX = 0;
    int nDpiY = 0;
};
