#pragma once
// Document and frame makers installed by template number. A module registers its templates in
// a lower layer than the windows that serve them; such a template asks here, when it opens,
// for the makers a higher layer installed at start-up. Without them it opens nothing.

#include "KxDocTemplate.h"

// Installs (or, with empty makers, removes) the makers of template `templateNumber`.
void SetKxTemplateMakers(int templateNumber, KxDocumentFactory document, KxFrameFactory frame);
// The installed makers; empty when none were installed.
KxDocumentFactory KxTemplateDocumentMaker(int templateNumber);
KxFrameFactory KxTemplateFrameMaker(int templateNumber);
// A document maker and a frame maker that ask for the installed ones each time they run.
KxDocumentFactory KxInstalledDocumentMaker(int templateNumber);
KxFrameFactory KxInstalledFrameMaker(int templateNumber);
