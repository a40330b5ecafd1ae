// Feeds arbitrary bytes to the converter of the server product that holds several companies in
// one database: its source tables are filled from the input (see ForeignFuzzSource.h) and the
// converter runs into a scratch year that is rolled back. Any crash, hang or sanitizer report
// is a fault, and the rolled-back year must be as it was.
//
//   build-fuzz/src/ledger/fuzz_foreign_r9 -max_len=65536 fuzz/corpus/foreignr9
//   build/tests/fuzz/replay_foreign_r9 fuzz/corpus/foreignr9

#include "ForeignFuzzSource.h"
#include "FuzzYesPrompt.h"

#include <cstddef>
#include <cstdint>

namespace {

const QList<CForeignFuzzTable>& Tables()
{
    static const QList<CForeignFuzzTable> tables = {
        {"GL_Czy", {"ID", "Name"}},
        {"kjqj", {"kjnd", "kjqj", "qsrq", "zzrq"}},
        {"GL_Kmxx", {"gsdm", "kjnd", "kmdm", "kmmc", "kmxz", "yefx", "fzsm", "fzhs", "kmdw", "kmbz"}},
        {"PubBmxx", {"gsdm", "kjnd", "bmdm", "bmmc"}},
        {"GL_Xmzl", {"gsdm", "kjnd", "xmdm", "xmmc"}},
        {"Pubzyxx", {"gsdm", "kjnd", "zydm", "zyxm"}},
        {"PubKszl", {"gsdm", "kjnd", "dwdm", "dwmc"}},
        {"GL_Fzxlb", {"gsdm", "kjnd", "lbdm", "lbmc"}},
        {"GL_Fzxzl", {"gsdm", "kjnd", "lbdm", "fzdm", "fzmc"}},
        {"PubBizh", {"gsdm", "wbdm", "wbmc", "wbdw"}},
        {"GL_YEB", {"gsdm", "kjnd", "kmdm", "yeblx", "ncj", "ncd", "fzdm0", "fzdm1", "fzdm2", "fzdm3", "fzdm4", "fzdm5",
                    "fzdm6", "fzdm7", "fzdm8", "fzdm9"}},
        {"GL_Pzlx", {"gsdm", "pzlxdm", "pzlxmc", "pzlxjc"}},
        {"GL_Pzml", {"gsdm", "srID", "shID", "fjzs", "Pzrq", "kjqj", "pzh", "pzzy"}},
        {"GL_Pznr", {"gsdm", "kjqj", "pzh", "flh", "sl", "wbje", "je", "kmdm", "bmdm", "xmdm", "wldm", "fzdm4", "fzdm9",
                     "jdbz", "zy"}},
    };
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunForeignFuzzInput(data, size, Tables(), CForeignAccountSet::KindR9, "foreign_r9");
}
