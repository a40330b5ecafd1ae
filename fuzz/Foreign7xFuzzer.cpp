// Feeds arbitrary bytes to the converter of the desktop product that names its items by
// identities in four fixed categories: its source tables are filled from the input (see
// ForeignFuzzSource.h) and the converter runs into a scratch year that is rolled back. Any
// crash, hang or sanitizer report is a fault, and the rolled-back year must be as it was.
//
//   build-fuzz/src/ledger/fuzz_foreign_7x -max_len=65536 fuzz/corpus/foreign7x
//   build/tests/fuzz/replay_foreign_7x fuzz/corpus/foreign7x

#include "ForeignFuzzSource.h"
#include "FuzzYesPrompt.h"

#include <cstddef>
#include <cstdint>

namespace {

const QList<CForeignFuzzTable>& Tables()
{
    static const QList<CForeignFuzzTable> tables = {
        {"g_user", {"iuser_id", "cuser_name"}},
        {"g_depart", {"idept_id", "cdept_id", "cname"}},
        {"g_item", {"citem_id", "citem_name"}},
        {"g_itemss", {"citem_id", "icol"}},
        {"g_person", {"iperson_id", "cperson_id", "cname"}},
        {"g_enter", {"ienter_id", "center_id", "center_name"}},
        {"g_code", {"nproperty", "ccode", "ccode_name", "cclass"}},
        {"g_accsum", {"ccode", "nb_s", "mb_f", "mb", "iperiod"}},
        {"g_accass", {"ccode", "idept_id", "iitem_id", "iperson_id", "ienter_id", "nb_s", "mb_f", "mb", "iperiod"}},
        {"g_sign", {"csign", "ctext"}},
        {"g_pvouch", {"isid", "iperiod", "ino_id", "ibill_id", "icheck_id", "ibook_id", "idoc", "dbill_date", "csign"}},
        {"g_pvouchs", {"isid", "snid", "cd_c", "idept_id", "iitem_id", "iperson_id", "ienter_id", "namount", "mmoney_f",
                       "mmoney", "ccode", "cdigest"}},
    };
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunForeignFuzzInput(data, size, Tables(), CForeignAccountSet::Kind7x, "foreign_7x");
}
