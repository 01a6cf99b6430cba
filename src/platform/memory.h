#pragma once
// Handing freed memory back to the system.
//
// Reading a whole catalogue makes and frees tens of MB in small pieces on
// worker threads; the allocator keeps such freed pages as its own until told
// otherwise, so the program would stay as large as at its busiest moment.

namespace orvu {

// Returns the free pages of every allocator arena to the system (the
// allocator's trim). Cheap next to the work that freed them; any thread.
void release_free_memory();

}  // namespace orvu
