// Feeds arbitrary bytes to the converter of the server product that names operators, items,
// accounts and voucher categories by identities: its source tables are filled from the input
// (see ForeignFuzzSource.h) and the converter runs into a scratch year that is rolled back. Any
// crash, hang or sanitizer report is a fault, and the rolled-back year must be as it was.
//
//   build-fuzz/src/ledger/fuzz_foreign_k3 -max_len=65536 fuzz/corpus/foreignk3
//   build/tests/fuzz/replay_foreign_k3 fuzz/corpus/foreignk3

#include "ForeignFuzzSource.h"
#include "FuzzYesPrompt.h"

#include <cstddef>
#include <cstdint>

namespace {

const QList<CForeignFuzzTable>& Tables()
{
    static const QList<CForeignFuzzTable> tables = {
        {"t_User", {"FUserID", "Fname"}},
        {"t_ItemClass", {"FItemClassID", "FName"}},
        {"t_Item", {"FItemClassID", "FItemID", "FNumber", "FName"}},
        {"t_ItemDetailV", {"FDetailID", "FItemClassID", "FItemID"}},
        {"t_Account", {"FDC", "FAccountID", "FDetailID", "FNumber", "FName"}},
        {"t_QuantityBalance", {"FAccountID", "FDetailID", "FBeginQty", "FYear", "FPeriod"}},
        {"t_Balance", {"FAccountID", "FDetailID", "FBeginBalance", "FYear", "FPeriod", "FCurrencyID"}},
        {"t_VoucherGroup", {"FGroupID", "FName"}},
        {"t_Voucher", {"FYear", "FPeriod", "FGroupID", "FNumber", "FPreparerID", "FPosterID", "FCashierID",
                       "FAttachments", "FVoucherID", "FDate", "FExplanation"}},
        {"t_VoucherEntry", {"FVoucherID", "FEntryID", "FAccountID", "FCurrencyID", "FDC", "FDetailID", "FQuantity",
                            "FAmountFor", "FAmount", "FExplanation"}},
    };
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunForeignFuzzInput(data, size, Tables(), CForeignAccountSet::KindK3, "foreign_k3");
}
