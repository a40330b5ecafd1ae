/*
 * Holds one process-wide printer pointer, null at first; replacing it deletes nothing and returns
 * the old one.
 */
#include "KxListPrinter.h"

namespace {
IKxListPrinter* g_listPrinter = nullptr;
}

IKxListPrinter* KxListPrinter()
{
    return g_listPrinter;
}

IKxListPrinter* SetKxListPrinter(IKxListPrinter* printer)
{
    IKxListPrinter* old = g_listPrinter;
    g_listPrinter = printer;
    return old;
}
