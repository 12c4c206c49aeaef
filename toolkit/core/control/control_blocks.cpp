#include "toolkit/core/control/control_blocks.h"

#include <cstdlib>
#include <new>

#include "foundation/task/main_thread.h"

namespace Weft {

namespace {

// A waiting block holds the link to the next one of its size.
struct FreeBlock {
    FreeBlock* next;
};

struct SizeList {
    size_t size;
    FreeBlock* head;
};

// Controls come in a few dozen sizes; a size past the table is not kept.
constexpr size_t kSizes = 48;

// Plain data, constant-initialised: valid before any constructor and after every
// destructor of the process's statics, so that a control a static makes or deletes finds it.
struct Kept {
    SizeList lists[kSizes];
    size_t used;
    size_t bytes;
} g_kept;

SizeList* ListOf(size_t size) {
    for (size_t i = 0; i < g_kept.used; ++i)
        if (g_kept.lists[i].size == size) return &g_kept.lists[i];
    return nullptr;
}

}  // namespace

void* TakeControlBlock(size_t size) {
    if (utility::isMainThread()) {
        SizeList* list = ListOf(size);
        if (list != nullptr && list->head != nullptr) {
            FreeBlock* block = list->head;
            list->head = block->next;
            g_kept.bytes -= size;
            return block;
        }
    }
    if (void* block = std::malloc(size)) return block;
    throw std::bad_alloc();
}

void GiveControlBlock(void* block, size_t size) noexcept {
    if (block == nullptr) return;
    if (size >= sizeof(FreeBlock) && g_kept.bytes + size <= kKeptControlBytes && utility::isMainThread()) {
        SizeList* list = ListOf(size);
        if (list == nullptr && g_kept.used < kSizes) {
            list = &g_kept.lists[g_kept.used++];
            *list = {size, nullptr};
        }
        if (list != nullptr) {
            auto* kept = static_cast<FreeBlock*>(block);
            kept->next = list->head;
            list->head = kept;
            g_kept.bytes += size;
            return;
        }
    }
    std::free(block);
}

void ReleaseControlBlocks() {
    if (!utility::isMainThread()) return;
    for (size_t i = 0; i < g_kept.used; ++i) {
        while (FreeBlock* block = g_kept.lists[i].head) {
            g_kept.lists[i].head = block->next;
            std::free(block);
        }
    }
    g_kept.used = 0;
    g_kept.bytes = 0;
}

size_t KeptControlBytes() {
    return g_kept.bytes;
}

}  // namespace Weft
