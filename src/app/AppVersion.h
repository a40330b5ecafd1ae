#pragma once
// What the program says of itself to its data files: the data-file extension, the data
// version and revision stamped into every file it writes, the product's name and number,
// and the version text built from them.

#include <QString>

// The extension of the year data files ("vuz"); also the prefix of server year databases.
QString GetDataFileExt();
// The data version of this program and its revision.
constexpr int KX_DATA_VERSION = 12;
constexpr int KX_DATA_REVISION = 11;
// The product number written into backup archives.
constexpr int KX_PRODUCT_NUMBER = 1;
// "岚衡泰财务软件" and the version name "6.5".
QString GetProductName();
QString GetVersionName();
// "S" when the data live on a server (kind not 0), "A" for a data file; the application's
// database decides when no kind is given.
QString GetEditionLetter(int kind = -1);
// "%s%s.%d%s" of the edition letter, the version name, the revision and the version suffix
// (none in this program).
QString GetVersionText(int kind = -1);
// The name of a data version index ("1.0" ... "6.5"); "未知" for any other index.
QString GetVersionNameOf(int index);
// The product code: edition letter, version name and suffix ("A6.5").
QString GetProductCode(int kind = -1);
