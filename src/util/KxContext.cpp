/*
 * Holds one replaceable context pointer and falls back to a built-in default while none is
 * installed.
 */
#include "KxContext.h"

CKxContext::~CKxContext() = default;

namespace {
CKxContext g_default;
CKxContext* g_context = nullptr;
} // namespace

CKxContext& KxContext()
{
    return g_context ? *g_context : g_default;
}

CKxContext* SetKxContext(CKxContext* context)
{
    CKxContext* old = g_context;
    g_context = context;
    return old;
}
