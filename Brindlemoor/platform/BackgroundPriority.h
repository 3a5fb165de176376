#pragma once

namespace bm {

// Lowers the calling thread's processor and disk priority for the rest of
// its life: nice 10 and the lowest level of the best-effort disk class.
// Threads it starts afterwards inherit both. An unprivileged process cannot
// raise them again, so only a thread of its own should call this, never a
// pool's worker. Best effort: where the system refuses, the thread runs as
// before. True when both were lowered.
bool lowerThreadPriority();

// The calling thread's nice value and disk priority word, as the system
// reports them.
int threadNice();
int threadDiskPriority();

// The word of the lowest best-effort disk level that lowerThreadPriority sets.
int backgroundDiskPriority();

}  // namespace bm
