#pragma once
// The open dialogs the account books ask for through CCwBookDoc::SetOpenDialog: 771 the book
// opening dialog, 772 the activity book's record filter. A dialog not installed here goes to
// the one installed before.

void InstallBookOpenDialogs();
