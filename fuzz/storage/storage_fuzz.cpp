// Fuzzes the reading of storage files (header, directory, records) and of rollback journals,
// and checks the promises made on damaged input: nothing crashes or reads outside the file, and
// changing or packing a storage keeps every live entry that could be read before.
//
// Input: byte 0 chooses what to do (low two bits: read only, change, pack; bit 2: a journal
// follows), bytes 1-2 the length of the storage file part when a journal follows; the rest is
// the storage file, then the journal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "storage/file_storage.h"
#include "storage/names.h"

using namespace rudoz::storage;

namespace {

std::string g_dir;

void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t n) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  while (n > 0) {
    ssize_t put = ::write(fd, data, n);
    if (put <= 0) std::abort();
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  ::close(fd);
}

using Contents = std::map<std::string, std::vector<std::uint8_t>, NameLess>;

Contents ReadAll(TFileStorageSystem& storage) {
  Contents out;
  for (const std::string& name : storage.LiveNames()) {
    std::int32_t h = storage.OpenEntry(name, fmOpenRead | fmShareDenyNone);
    if (h < 0) std::abort();  // every listed entry opens
    std::vector<std::uint8_t> data;
    std::uint8_t buf[4096];
    for (;;) {
      std::int32_t n = storage.ReadHandle(h, buf, sizeof buf);
      if (n < 0) std::abort();
      if (n == 0) break;
      data.insert(data.end(), buf, buf + n);
    }
    if (static_cast<std::int64_t>(data.size()) != storage.EntrySize(name)) std::abort();
    FileTime modified;
    if (!storage.GetEntryTime(name, modified)) std::abort();
    storage.CloseHandle(h);
    out.emplace(name, std::move(data));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/dev/shm/storage-fuzz-XXXXXX";
  const char* made = ::mkdtemp(tmpl);
  if (!made) {
    char fallback[] = "/tmp/storage-fuzz-XXXXXX";
    made = ::mkdtemp(fallback);
    if (!made) std::abort();
  }
  g_dir = made;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int what = data[0] & 3;
  const bool journal = data[0] & 4;
  ++data;
  --size;
  std::size_t storage_part = size;
  if (journal) {
    if (size < 2) return 0;
    storage_part = std::min<std::size_t>(size - 2, static_cast<std::size_t>(data[0] | data[1] << 8));
    data += 2;
    size -= 2;
  }
  const std::string path = g_dir + "/s.stg";
  for (const std::string& leftover : {path + "-journal", g_dir + "/s.$$$", g_dir + "/s.saved"})
    ::unlink(leftover.c_str());
  WriteWhole(path, data, storage_part);
  if (journal) WriteWhole(path + "-journal", data + storage_part, size - storage_part);

  Contents before;
  {
    TFileStorageSystem storage(path, fmOpenRead | fmShareDenyNone);
    storage.SetSyncPolicy(SyncPolicy::None);
    before = ReadAll(storage);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) std::abort();
    for (const EntryRecord& r : storage.Records())  // every record lies inside the file
      if (r.offset < 16 || r.size < 0 || r.end() > st.st_size) std::abort();
  }
  if (what == 0) return 0;

  Contents expected = before;
  {
    TFileStorageSystem storage(path, fmOpenReadWrite | fmShareDenyWrite);
    storage.SetSyncPolicy(SyncPolicy::None);
    if (what == 1) {
      const std::vector<std::uint8_t> added(1 + size % 300, 0xA5);
      std::int32_t h = storage.CreateEntry("fuzz.new");
      if (h < 0) std::abort();
      storage.WriteHandle(h, added.data(), static_cast<std::int32_t>(added.size()));
      if (!storage.CloseHandle(h)) std::abort();
      expected.erase("fuzz.new");
      expected.emplace("fuzz.new", added);
      if (!before.empty()) {
        // Rewrite the first entry (moved to the end, or in place when it is the last).
        const std::string name = before.begin()->first;
        std::int32_t r = storage.OpenEntry(name, fmOpenReadWrite | fmShareExclusive);
        if (r < 0) std::abort();
        const std::uint8_t more[] = {1, 2, 3, 4, 5, 6, 7};
        storage.SeekHandle(r, 0, 2);
        storage.WriteHandle(r, more, sizeof more);
        if (!storage.CloseHandle(r)) std::abort();
        auto& v = expected[name];
        v.insert(v.end(), more, more + sizeof more);
      }
      if (!storage.Close()) std::abort();
    } else {
      storage.Pack(true);
    }
  }
  {
    TFileStorageSystem storage(path, fmOpenRead | fmShareDenyNone);
    storage.SetSyncPolicy(SyncPolicy::None);
    Contents after = ReadAll(storage);
    if (after != expected) {
      std::fprintf(stderr, "entries changed: %zu before, %zu after\n", expected.size(), after.size());
      std::abort();
    }
    if (!TFileStorageSystem::IsValidStorageFile(path)) std::abort();
  }
  return 0;
}
