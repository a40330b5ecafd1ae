#pragma once
// The five fixed-asset parameters, kept in SYSCSTAB under group 4210, one row per value that
// differs from its default; each value is the position of the chosen option.

#include <QString>

class CKxDatabase;

// Ten captions (caption and option list of each parameter in index order) and five defaults.
void DefineFixedAssetParams(QString captions[10], QString defaults[5]);
// The value of parameter `index` (0-4); null db: the application's database. Empty when the
// database is closed or the index is outside 0-4.
QString GetFixedAssetParam(int index, CKxDatabase* db = nullptr);
int GetFixedAssetParamInt(int index, CKxDatabase* db = nullptr);
// The text of value `value` of parameter `index`; empty outside its option list.
QString FixedAssetParamChoiceText(int index, int value);
// Changes parameter `index` to option `value`: right "80" of module 21, a backup and sole use
// of the data file first, then in one transaction the depreciation guard (parameter 0), the
// reset of the ledger links (parameter 3), the row and the log. FALSE with the reason in
// `message`, nothing changed. An unchanged value does nothing.
[[nodiscard]] bool SetFixedAssetParam(CKxDatabase* db, int index, int value, QString* message = nullptr);
