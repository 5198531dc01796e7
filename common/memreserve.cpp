// memreserve.cpp -- memory set aside for the end of a run that ran out.
#include "common/memreserve.h"

#include <cstdlib>
#include <new>

// Ample for an exception, the message and the unwinding; under the size
// at which malloc maps a block of its own, so that it comes back to the
// heap that small allocations are taken from.
static const size_t ReserveSize = 16 << 10;

static void *pReserve = nullptr;

static void FreeReserveAndThrow()
{
    FreeMemoryReserve();
    throw std::bad_alloc();
}

bool HoldMemoryReserve()
{
    if (!pReserve)
        pReserve = malloc(ReserveSize);
    if (!pReserve)
        return false;
    std::set_new_handler(FreeReserveAndThrow);
    return true;
}

void FreeMemoryReserve()
{
    if (!pReserve)
        return;
    std::set_new_handler(nullptr);
    free(pReserve);
    pReserve = nullptr;
}
