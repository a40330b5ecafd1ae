#pragma once
// Command numbers of the coded-table windows.

enum KxTabCommandId : int {
    ID_KX_PUBLIC_PRIVATE = 43176,
    ID_KX_TABLE_IMPORT = 43177,
    ID_KX_CODE_TAKEN = 43178,
    ID_KX_RECORD_SAVED = 43179,
    ID_KX_REARRANGE = 43183,
};
