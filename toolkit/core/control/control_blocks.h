#pragma once

#include <cstddef>

namespace Weft {

// The memory of controls. A block freed on the UI thread waits for the next control of its
// size instead of going back to the heap: a rebuilt grid deletes a thousand tiles while it
// makes a thousand alike, and Wine's heap serves blocks above half a kilobyte (most
// controls) slowly, giving back the pages the old tiles freed and faulting them in again
// for the new ones. At most kKeptControlBytes wait; they are freed when the last window
// manager goes. Blocks made or freed on any other thread come from and go to the heap.
inline constexpr size_t kKeptControlBytes = 4u << 20;

void* TakeControlBlock(size_t size);
void GiveControlBlock(void* block, size_t size) noexcept;
// Frees every waiting block; on another thread than the UI thread it does nothing.
void ReleaseControlBlocks();
// The bytes waiting.
size_t KeptControlBytes();

}  // namespace Weft
