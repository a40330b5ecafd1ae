#pragma once
// The benchmark book of the ledger: a double-entry book of one year with its chart, auxiliary
// items, units and balanced two-line vouchers, written into a SQLite data file or a PostgreSQL
// database. Every ledger benchmark uses this one book so that their figures compare.
//
// The shape (defaults): 1,000,000 lines over 12 months; 2,000 leaf accounts, of which 500 are
// customers under "1131" and 300 keep auxiliary group 3 over 5,000 items; 4 units; 5% of the
// vouchers unreviewed; year-begin rows for every leaf of unit 01. The same seed gives the same
// book on both engines.
//
//   CKxDatabase db(0);
//   CLedgerBookSpec spec;               // spec.lines = KxBench::Rows() and so on
//   QString message;
//   if (!OpenLedgerBenchBook(db, 0, spec, &message)) ... // made once, opened after that

#include <QString>
#include <QStringList>

class CKxDatabase;

struct CLedgerBookSpec
{
    int lines = 1000000;
    int year = 2024;
    int leafAccounts = 2000;  // at least customers + 100
    int customers = 500;      // leaves under kCustomerParent
    int auxAccounts = 300;    // leaves with auxiliary group 3
    int auxItems = 5000;
    int units = 4;
    int unreviewedPercent = 5;
    unsigned seed = 20;
    // Load the lines with the period sums' triggers in place; by default the lines are loaded
    // in bulk and the sums built after them by one grouped insert, as an import does.
    bool withTriggers = false;

    // A text that names the shape, kept in the book to tell whether an existing one fits.
    QString Signature() const;
};

// The parent of the customers' accounts.
inline constexpr const char* kCustomerParent = "1131";
// The code of customer i (0-based) and of leaf account i of the other parents.
QString LedgerBenchCustomer(int i);
QString LedgerBenchAccount(int i);
// Auxiliary item i, with its group digit.
QString LedgerBenchAuxItem(int i);

// Writes the whole book into the empty database `db` (tables made as needed). Seconds spent on
// the lines go to `loadSeconds` and on building the sums after them to `sumsSeconds`.
[[nodiscard]] bool GenerateLedgerBook(CKxDatabase& db, const CLedgerBookSpec& spec, QString* message,
                                      double* loadSeconds = nullptr, double* sumsSeconds = nullptr);

// Opens the benchmark book of `kind` (0: a data file in KX_BENCH_BOOK_DIR or the temporary
// folder; 2: the database "kxbench_ledgerbook" of the KX_TEST_PG* server), generating it when
// it is missing or of another shape.
[[nodiscard]] bool OpenLedgerBenchBook(CKxDatabase& db, int kind, const CLedgerBookSpec& spec, QString* message);

// Takes away the vouchers (directory rows and lines) whose number starts with one of `words`,
// which a benchmark wrote into the shared book; the sums' triggers take them off the sums.
// One transaction.
[[nodiscard]] bool RemoveLedgerBenchVouchers(CKxDatabase& db, const QStringList& words);
