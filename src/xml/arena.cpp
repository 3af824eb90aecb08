/*
 * Implements the per-thread chunk arena: each thread bumps through its current chunk, and each
 * chunk carries an atomic count of objects not yet freed, biased by kBias while current so frees
 * cannot reach zero before the owner retires it. Frees on any thread subtract from that count,
 * optionally batched per chunk, and whichever subtraction reaches zero releases the chunk. A
 * thread-exit reaper retires each thread's last chunk.
 */
#include "xml/arena.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace rudoz::xml::detail {
namespace {

// While a chunk is current, remaining = kBias - frees; when it is retired the owner subtracts
// kBias - allocated, leaving allocated - frees. Whoever brings it to zero frees the chunk.
constexpr std::int64_t kBias = std::int64_t{1} << 40;

struct Chunk {
  std::atomic<std::int64_t> remaining;
};
static_assert(sizeof(Chunk) <= kChunkHeader);

char* DataOf(void* chunk) { return static_cast<char*>(chunk) + kChunkHeader; }

void Retire(void* chunk, std::int64_t allocated) noexcept {
  auto* c = static_cast<Chunk*>(chunk);
  // Retiring swaps the bias for the allocation count: with 10 objects cut and 7 freed, remaining
  // is kBias - 7, and subtracting kBias - 10 leaves 3 live objects.
  const std::int64_t delta = kBias - allocated;
  // fetch_sub returns the old value, so equality with delta means this subtraction reached zero
  // and this thread frees the chunk.
  if (c->remaining.fetch_sub(delta, std::memory_order_acq_rel) == delta) {
    RUDOZ_XML_UNPOISON(DataOf(chunk), kChunkSize - kChunkHeader);
    c->~Chunk();
    std::free(chunk);
  }
}

// Retires the thread's current chunk when the thread ends.
struct Reaper {
  ArenaState* state = nullptr;
  ~Reaper() {
    if (state != nullptr && state->chunk != nullptr) {
      Retire(state->chunk, state->allocated);
      state->chunk = nullptr;
      state->cur = state->end = nullptr;
      state->allocated = 0;
    }
  }
};

thread_local ArenaState tArena;

bool AllFreed(void* chunk, std::int64_t allocated) noexcept {
  // Everything is freed when kBias - frees equals kBias - allocated.
  return static_cast<Chunk*>(chunk)->remaining.load(std::memory_order_acquire) == kBias - allocated;
}

void StartOver(ArenaState& a) noexcept {
  a.cur = DataOf(a.chunk);
  a.allocated = 0;
  // Every object cut from the chunk is already freed, so the count restarts at the bias as for a
  // new chunk.
  static_cast<Chunk*>(a.chunk)->remaining.store(kBias, std::memory_order_relaxed);
  RUDOZ_XML_POISON(a.cur, static_cast<std::size_t>(a.end - a.cur));
}

}  // namespace

ArenaState& CurrentArena() noexcept {
  thread_local Reaper reaper;
  // Touching the reaper here makes its destructor run at thread exit and retire the thread's
  // chunk.
  reaper.state = &tArena;
  return tArena;
}

void ArenaTrim(ArenaState& a) noexcept {
  if (a.chunk != nullptr && a.allocated != 0 && AllFreed(a.chunk, a.allocated)) StartOver(a);
}

void* ArenaRefill(ArenaState& a, std::size_t size, std::size_t align) {
  // A current chunk whose objects are all freed is reused from its start instead of being retired.
  if (a.chunk != nullptr && AllFreed(a.chunk, a.allocated)) {
    StartOver(a);
  } else {
    if (a.chunk != nullptr) Retire(a.chunk, a.allocated);
    a.chunk = nullptr;
    a.cur = a.end = nullptr;
    a.allocated = 0;
    // Aligned to its own size so ArenaFree finds an object's chunk by masking its address.
    void* mem = std::aligned_alloc(kChunkSize, kChunkSize);
    if (mem == nullptr) throw std::bad_alloc();
    new (mem) Chunk{kBias};
    a.chunk = mem;
    a.cur = DataOf(mem);
    a.end = static_cast<char*>(mem) + kChunkSize;
    RUDOZ_XML_POISON(a.cur, static_cast<std::size_t>(a.end - a.cur));
  }
  // Rounds the cursor up to align, a power of two: a cursor ending in 0x45 with align 8 moves to
  // 0x48.
  const std::uintptr_t c = (reinterpret_cast<std::uintptr_t>(a.cur) + (align - 1)) & ~(align - 1);
  a.cur = reinterpret_cast<char*>(c + size);
  ++a.allocated;
  RUDOZ_XML_UNPOISON(reinterpret_cast<void*>(c), size);
  return reinterpret_cast<void*>(c);
}

namespace {

void Drop(void* chunk, std::int64_t n) noexcept {
  auto* c = static_cast<Chunk*>(chunk);
  if (c->remaining.fetch_sub(n, std::memory_order_acq_rel) == n) {
    RUDOZ_XML_UNPOISON(DataOf(chunk), kChunkSize - kChunkHeader);
    c->~Chunk();
    std::free(chunk);
  }
}

void Flush(ArenaBatchState& b) noexcept {
  if (b.chunk != nullptr) Drop(b.chunk, b.count);
  b.chunk = nullptr;
  b.count = 0;
}

}  // namespace

thread_local constinit ArenaBatchState tArenaBatch;

// Inside a batch a different chunk flushes the pending count of the previous one and starts
// counting for this one; outside a batch each free is dropped at once.
void ArenaFreeSlow(void* chunk) noexcept {
  ArenaBatchState& b = tArenaBatch;
  if (b.depth > 0) {
    Flush(b);
    b.chunk = chunk;
    b.count = 1;
    return;
  }
  Drop(chunk, 1);
}

void ArenaBeginBatch() noexcept { ++tArenaBatch.depth; }

void ArenaEndBatch() noexcept {
  ArenaBatchState& b = tArenaBatch;
  // Only the outermost end flushes, so nested batches share one pending count.
  if (--b.depth == 0) Flush(b);
}

}  // namespace rudoz::xml::detail
