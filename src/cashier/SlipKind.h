#pragma once
// The vocabulary of cashier documents: kinds (LB 0-6) and their ways (Fs), the categories of
// fund accounts, the captions of a kind's fields and the note counts of cash deposit slips.

#include <QList>
#include <QString>
#include <QStringList>

// The cashier works under the single-entry ledger's module.
inline constexpr int kCashierModule = 2;
inline constexpr int kSlipKindCount = 7;

QString GetSlipTypeName(int kind, int way);
// The ways of kinds 0-2, or for a kind below 0 the fund-account categories; the count.
int GetWayList(int kind, QList<int>* codes, QStringList* names);
int GetWayCount(int kind);
QString GetWayName(int kind, int code);
int FindWayCode(int kind, const QString& name);

bool IsPayingKind(int kind);
// 1 second account, 2 party name, 3 both.
int GetPartyFields(int kind);
QString GetPartyLabel(int kind, int way);
QString GetAccountLabel(int kind, int way);
QString GetSummaryCaption(int kind);

// Note counts of a cash deposit slip: 13 denominations in fen.
int GetNoteDenominations(QList<int>* list);
QString GetDenominationName(int fen);
int ParseNoteCounts(const QString& text, QList<int>* counts);
QString FormatNoteCounts(const QList<int>& counts);
double SumNoteCounts(const QList<int>& counts, int decade, bool amount);
