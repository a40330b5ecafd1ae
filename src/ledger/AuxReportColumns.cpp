/*
 * Turns the order number of each of six rows into a list of rows by order.
 */
#include "VoucherBook.h"

void CLedgerBookContext::SortColumnOrders(const int orders[6], int rows[6])
{
    int n = 0;
    for (int order = 0; order < 6; ++order) {
        for (int row = 0; row < 6; ++row) {
            // Equal orders keep row order; orders outside 0 to 5 are left out. Orders 2, 0, -1,
            // -1, 1, -1 give rows 1, 4, 0, then -1 three times.
            if (orders[row] == order && n < 6)
                rows[n++] = row;
        }
    }
    while (n < 6)
        rows[n++] = -1;
}
