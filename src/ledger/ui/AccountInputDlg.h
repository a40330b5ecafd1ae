#pragma once
// The account edits of other windows: a ledger account typed as its code, optionally followed
// by "\" and the auxiliary codes of its five positions. ResolveAccountInput shows the typed
// account's name; SelectAccountInput picks the account (and its auxiliary items) in the chart
// dialog and writes the text back.

class CCwPrj;
class CKxDatabase;
class QLineEdit;
class QWidget;

// 0 empty or no such account in the book, 1 a leaf account, 2 an account with sub-accounts.
// The name control shows the account's name (empty when not found); the account is copied
// into `result` when found. `flag` has no effect.
int ResolveAccountInput(CKxDatabase* db, int book, QLineEdit* edit, QWidget* name, int flag, CCwPrj* result);

// The chart dialog in `mode` (1 a leaf account, 2 any account, 3 several) opened on the typed
// account; with `askAux` each auxiliary group of the chosen account is then picked in turn.
// 0 when a picker was cancelled (the edit stays as it was), for a mode other than 1 or 2 or
// without a name control; otherwise what ResolveAccountInput answers for the new text.
int SelectAccountInput(CKxDatabase* db, int book, int mode, bool askAux, QLineEdit* edit, QWidget* name, int flag,
                       CCwPrj* result);
