#pragma once
// Voucher categories over the whole CERCLS table: counting, the code width, the words in front
// of stored voucher numbers and the voucher forms whose layout depends
// on whether categories exist. The record and its writes are CVoucherCategory (VoucherBook.h).

#include "VoucherBook.h"

#include <QString>

// The white of a category without a colour of its own.
inline constexpr int kVoucherCategoryWhite = 16777215;

// Rows of CERCLS, or of rows with `code` when it is not empty; -1 when it could not be read.
int CountVoucherCategories(CKxDatabase* db, const QString& code = QString());
// The length of the longest word; 0 for none or a failed read.
int GetVoucherCategoryCodeWidth(CKxDatabase* db);
// Puts `newWord` in place of `oldWord` in front of the stored voucher numbers of CWBOOK1,
// CWDIR1, CWBOOKC and the tables the modules register under "CERDIR_UPDATE_CER_1". A word
// matches whole: the number is the word and four characters. An empty old word matches every
// number; an empty new word leaves the last four characters. Runs in the caller's transaction;
// FALSE when a statement failed (the caller rolls back).
[[nodiscard]] bool RenameVoucherCategoryWord(const QString& oldWord, const QString& newWord, CKxDatabase* db);
// Drops the stored layouts of the forms that show voucher numbers (modules 101, 121, 122, 104
// and 124), so they return to their defaults. FALSE when one could not be dropped.
bool ResetVoucherFormLayouts(CKxDatabase* db);
