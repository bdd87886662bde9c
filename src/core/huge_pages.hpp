// Advice to the kernel about large buffers that are about to be written from end to end.
#pragma once

#include <cstddef>

// Asks for transparent huge pages over the whole 2 MiB pages inside [start, start + size).
// A buffer of many megabytes then costs a few page faults instead of one per 4 KiB, which on a
// virtual machine is most of the cost of filling it. Only advice: where the kernel declines, or
// the buffer is small, nothing changes.
void preferHugePages(void* start, std::size_t size);
