#pragma once
// Handing freed memory back to the system.
//
// Reading a whole catalogue makes and frees tens of MB in small pieces on
// worker threads; the allocator keeps such freed pages as its own until told
// otherwise, so the program would stay as large as at its busiest moment.
//
// Playback does the same on many short-lived threads: each stream start
// brings libVLC's input, decoder and output threads, which end with the
// stream. The C library gives a thread its own allocation pool (arena) while
// others are busy, up to eight per core, and a pool's freed memory stays
// with the pool after its thread has ended; a few hundred quick channel
// switches spread the process over dozens of pools, each holding pages that
// no live thread uses.

namespace orvu {

// Returns the free pages of every allocator arena to the system (the
// allocator's trim). Cheap next to the work that freed them; any thread.
void release_free_memory();

// Caps the allocator's arenas at a few for the whole process, and fixes the
// size from which a block is mapped on its own (kAllocatorMmapBytes) and how
// much free memory a pool keeps at its end (kAllocatorTrimBytes). Left to
// itself the C library raises both after the first large blocks are freed
// (up to 32 and 64 MB): pictures, answers and file texts then come from the
// pools, and over an evening every pool keeps tens of MB that no one uses.
// To be called first thing in main(), before any thread starts. A value the
// user set (MALLOC_ARENA_MAX, MALLOC_MMAP_THRESHOLD_, MALLOC_TRIM_THRESHOLD_,
// or the same in GLIBC_TUNABLES) is left as it is.
void limit_allocator_arenas();

// The cap limit_allocator_arenas() sets: few enough that channel switches
// do not spread the process over dozens of pools, enough that the GUI
// thread seldom shares its pool, and the pool's lock, with a worker that a
// busy machine keeps from running (with two, a card's free on the GUI
// thread waited for such a worker for tens of milliseconds).
constexpr int kAllocatorArenas = 8;

// A block this large or larger is mapped on its own and goes back to the
// system when freed (a backdrop, an answer's text, a file's bytes).
constexpr int kAllocatorMmapBytes = 1024 * 1024;
// Free memory past this at a pool's end goes back to the system at once.
constexpr int kAllocatorTrimBytes = 4 * 1024 * 1024;

}  // namespace orvu
