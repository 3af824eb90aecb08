#pragma once
// The parser's arena: objects made while parsing (nodes, their strings, child-list and attribute
// blocks) are cut from 64 KiB chunks by bumping a pointer. Every object can still be freed on
// its own: a chunk counts its live objects and goes back to the heap when the last one is freed
// (and the parser has moved on to another chunk). So parsed nodes are ordinary nodes: they can
// be removed, moved to another document or outlive their document, like any other node.
//
// Objects are found back from their address: chunks are aligned to their size, so the chunk of
// an object is its address with the low bits cleared. Each thread parses into its own current
// chunk; a chunk's count is atomic, so a node may be freed on another thread than the one that
// parsed it.
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define RUDOZ_XML_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUDOZ_XML_ASAN 1
#endif
#endif

#ifdef RUDOZ_XML_ASAN
#include <sanitizer/asan_interface.h>
#define RUDOZ_XML_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define RUDOZ_XML_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define RUDOZ_XML_POISON(p, n) ((void)(p), (void)(n))
#define RUDOZ_XML_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace rudoz::xml::detail {

inline constexpr std::size_t kChunkSize = 64 * 1024;
inline constexpr std::size_t kChunkHeader = 64;
// Larger objects go to the ordinary heap.
inline constexpr std::size_t kMaxArenaObject = 4096;
// A text value or an element name up to this size is kept in one piece with its node.
inline constexpr std::size_t kMaxInlineValue = 2048;

struct ArenaState {
  char* cur = nullptr;
  char* end = nullptr;
  void* chunk = nullptr;
  std::int64_t allocated = 0;  // objects cut from the current chunk
};

// The calling thread's arena.
ArenaState& CurrentArena() noexcept;
// Starts the current chunk over when every object cut from it has been freed.
void ArenaTrim(ArenaState& a) noexcept;
// Slow path of ArenaAlloc: a new chunk (or the current one started over).
void* ArenaRefill(ArenaState& a, std::size_t size, std::size_t align);

// size > 0 and at most kMaxArenaObject; align 4 or 8.
inline void* ArenaAlloc(ArenaState& a, std::size_t size, std::size_t align) {
  const std::size_t sz = (size + 3) & ~std::size_t{3};
  const std::uintptr_t c = (reinterpret_cast<std::uintptr_t>(a.cur) + (align - 1)) & ~(align - 1);
  if (c + sz > reinterpret_cast<std::uintptr_t>(a.end)) return ArenaRefill(a, sz, align);
  a.cur = reinterpret_cast<char*>(c + sz);
  ++a.allocated;
  RUDOZ_XML_UNPOISON(reinterpret_cast<void*>(c), sz);
  return reinterpret_cast<void*>(c);
}

struct ArenaBatchState {
  int depth = 0;
  void* chunk = nullptr;
  std::int64_t count = 0;
};
extern thread_local constinit ArenaBatchState tArenaBatch;
void ArenaFreeSlow(void* chunk) noexcept;

// Frees one object of the given size (the size only serves the address sanitizer).
inline void ArenaFree(void* p, std::size_t size) noexcept {
  RUDOZ_XML_POISON(p, (size + 3) & ~std::size_t{3});
  (void)size;
  void* chunk = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~(kChunkSize - 1));
  ArenaBatchState& b = tArenaBatch;
  if (b.depth > 0 && chunk == b.chunk) {
    ++b.count;
    return;
  }
  ArenaFreeSlow(chunk);
}

// While a batch is open on a thread, its frees are counted per chunk and handed to the chunk
// in one step when the chunk changes or the batch closes (destroying a tree frees thousands
// of neighbouring objects). Batches nest.
void ArenaBeginBatch() noexcept;
void ArenaEndBatch() noexcept;
struct ArenaBatch {
  ArenaBatch() noexcept { ArenaBeginBatch(); }
  ~ArenaBatch() { ArenaEndBatch(); }
  ArenaBatch(const ArenaBatch&) = delete;
  ArenaBatch& operator=(const ArenaBatch&) = delete;
};

// Whether the parser uses the arena (off when built with RUDOZ_XML_NO_ARENA).
constexpr bool kArenaEnabled =
#ifdef RUDOZ_XML_NO_ARENA
    false;
#else
    true;
#endif

}  // namespace rudoz::xml::detail
