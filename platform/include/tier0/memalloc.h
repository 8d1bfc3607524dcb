// The engine allocator (libtier0.so).
#pragma once

#include <cstddef>

#include "tier0/platform.h"

class IMemAlloc
{
public:
    virtual void* Alloc(size_t size) = 0;
    virtual void* Realloc(void* memory, size_t size) = 0;
    virtual void Free(void* memory) = 0;
    // Usable size of a block from Alloc/Realloc (0 for null).
    virtual size_t GetSize(void* memory) = 0;

protected:
    ~IMemAlloc() = default;
};

TIER0_API extern IMemAlloc* g_pMemAlloc;
