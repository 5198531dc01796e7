// memreserve.h -- memory set aside for the end of a run that ran out.
//
// Throwing an exception takes memory, std::bad_alloc's too; where the C++
// runtime finds none, not even in the pool it takes at start-up (which
// is missing when memory was already short then), it aborts the program.
// A run that holds the reserve gives it back at its first failed
// allocation and at its first fatal error, so that the exception, the
// unwinding and the message that ends the run find the memory they need.
#ifndef MEMRESERVE_H
#define MEMRESERVE_H

#include <cstddef>

// Sets the reserve aside and makes a failed operator new give it back and
// throw std::bad_alloc.  Returns false when there is not even that much
// memory: the run can then only report that and end.
bool HoldMemoryReserve();

// Gives the reserve back, if it is held, and the handler of a failed
// operator new: an allocation that fails after that throws as ever.
void FreeMemoryReserve();

// True when Size more bytes of memory could be had now: a mapping of that
// size is made and given back at once, without touching its pages, so
// that a limit of the address space or of the data segment, or a system
// that counts what it commits, refuses it as it would refuse the heap's
// growth.  For a library that cannot live through a failed allocation:
// asked before it is given work that takes at most Size bytes, while
// nothing else allocates.
bool CanHaveMemory(size_t Size);

#endif
