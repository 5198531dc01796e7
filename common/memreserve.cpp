// memreserve.cpp -- memory set aside for the end of a run that ran out.
#include "common/memreserve.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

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

bool CanHaveMemory(size_t Size)
{
    if (Size == 0)
        return true;
    void *p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    munmap(p, Size);
    return true;
}
