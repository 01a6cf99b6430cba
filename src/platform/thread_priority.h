#pragma once
// The scheduling weight of worker threads.

namespace orvu {

// The calling thread yields to the process's other threads (and to the
// rest of the machine) when the processors are busy: a pool thread that
// decodes and paints pictures calls it, so that the GUI thread keeps its
// frames. Done once per thread; later calls do nothing. Silent when the
// system refuses.
void lower_current_thread_priority();

}  // namespace orvu
