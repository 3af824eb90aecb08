// Writes 10,000 entries of 1-16 KiB into one storage file and reads them all back by name, next
// to the same work done by (a) one file per entry in a folder and (b) one SQLite table of blobs,
// in one run. Prints the median of each over the rounds and the ratios.
//
//   storage_bench [--rounds N] [--entries N] [--dir PATH]
//
// Two durability settings are measured:
//   durable  the storage flushes its journal and file (SyncPolicy::Full: a handful of fsyncs per
//            session); SQLite keeps its defaults (rollback journal, synchronous=FULL), all inserts in
//            one transaction; the one-file-per-entry peer never flushes (it has no commit point;
//            10,000 fsyncs would only measure the disk).
//   no-sync  the storage never flushes (SyncPolicy::None); SQLite synchronous=OFF; files as above.
// Reads run with the page cache warm (the data was just written) and in a shuffled name order.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "storage/file_storage.h"

using namespace rudoz::storage;
using Clock = std::chrono::steady_clock;

namespace {

// Entry i is names[i] with contents data[i]; read_order is a shuffled permutation of 0..n-1, and
// total_bytes is the sum of all data sizes, used only for the printed MiB figure.
struct Workload {
  std::vector<std::string> names;
  std::vector<std::vector<std::uint8_t>> data;
  std::vector<std::size_t> read_order;
  std::size_t total_bytes = 0;
};

// The fixed seed gives the same names, sizes, bytes and read order on every run with the same
// entry count; names are zero-padded, e.g. i=42 becomes "picture-00042.bmp".
Workload MakeWorkload(int entries) {
  Workload w;
  std::mt19937_64 rng(20240611);
  // Sizes run from 1024 to 16384 bytes inclusive, which is why main's read buffer holds 16 KiB
  // plus one byte.
  std::uniform_int_distribution<int> size(1024, 16 * 1024);
  for (int i = 0; i < entries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "picture-%05d.bmp", i);
    w.names.emplace_back(name);
    std::vector<std::uint8_t> d(static_cast<std::size_t>(size(rng)));
    // Each byte keeps only the low 8 bits of a fresh 64-bit draw.
    for (auto& b : d) b = static_cast<std::uint8_t>(rng());
    w.total_bytes += d.size();
    w.data.push_back(std::move(d));
  }
  w.read_order.resize(w.names.size());
  std::iota(w.read_order.begin(), w.read_order.end(), 0);
  // The shuffle uses the same generator after the data is drawn, so the read order also depends on
  // the entry count.
  std::shuffle(w.read_order.begin(), w.read_order.end(), rng);
  return w;
}

// Every failure in the benchmark ends the process with status 1, so rows not yet printed never
// appear.
void Die(const char* what) {
  std::fprintf(stderr, "storage_bench: %s\n", what);
  std::exit(1);
}

// ---- the storage ----------------------------------------------------------------------------

void StorageWrite(const Workload& w, const std::string& path, SyncPolicy sync) {
  TFileStorageSystem s(path, fmOpenReadWrite | fmShareDenyWrite);
  // The policy is set before the first entry so every write of the session follows it.
  s.SetSyncPolicy(sync);
  for (std::size_t i = 0; i < w.names.size(); ++i) {
    // A negative handle or a negative write result counts as failure, as does a close returning
    // false; any of them aborts the run.
    std::int32_t h = s.CreateEntry(w.names[i]);
    if (h < 0 || s.WriteHandle(h, w.data[i].data(), static_cast<std::int32_t>(w.data[i].size())) < 0 ||
        !s.CloseHandle(h))
      Die("storage write failed");
  }
  // Closing is inside the timed write, so whatever the storage does at the end of a session is
  // counted.
  if (!s.Close()) Die("storage close failed");
}

// Reads each entry by name in shuffled order into the start of buf and adds its last byte to a sum
// that main compares with the sum of the written data.
std::uint64_t StorageRead(const Workload& w, const std::string& path, std::vector<std::uint8_t>& buf) {
  TFileStorageSystem s(path, fmOpenRead | fmShareDenyNone);
  std::uint64_t sum = 0;
  for (std::size_t i : w.read_order) {
    std::int32_t h = s.OpenEntry(w.names[i], fmOpenRead | fmShareDenyNone);
    if (h < 0) Die("storage entry missing");
    // The buffer is one byte larger than the largest entry, so an entry that grew would read back
    // 16385 bytes and fail the size check instead of matching by truncation.
    std::int32_t n = s.ReadHandle(h, buf.data(), static_cast<std::int32_t>(buf.size()));
    if (n != static_cast<std::int32_t>(w.data[i].size())) Die("storage entry has the wrong size");
    // n equals the written size, at least 1024, so n - 1 is always a valid index.
    sum += buf[static_cast<std::size_t>(n) - 1];
    s.CloseHandle(h);
  }
  return sum;
}

// ---- one file per entry -----------------------------------------------------------------------

void FilesWrite(const Workload& w, const std::string& folder) {
  // Does nothing if the folder already exists.
  std::filesystem::create_directories(folder);
  for (std::size_t i = 0; i < w.names.size(); ++i) {
    const std::string p = folder + "/" + w.names[i];
    // O_TRUNC lets a rewrite into an existing folder replace old contents; the file is never
    // flushed to disk.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Die("file create failed");
    // One write call per file; a short write is treated as failure.
    if (::write(fd, w.data[i].data(), w.data[i].size()) != static_cast<ssize_t>(w.data[i].size()))
      Die("file write failed");
    ::close(fd);
  }
}

// One read call per file into buf, checked and summed as in StorageRead.
std::uint64_t FilesRead(const Workload& w, const std::string& folder, std::vector<std::uint8_t>& buf) {
  std::uint64_t sum = 0;
  for (std::size_t i : w.read_order) {
    const std::string p = folder + "/" + w.names[i];
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Die("file missing");
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n != static_cast<ssize_t>(w.data[i].size())) Die("file has the wrong size");
    sum += buf[static_cast<std::size_t>(n) - 1];
    ::close(fd);
  }
  return sum;
}

// ---- SQLite -----------------------------------------------------------------------------------

void Exec(sqlite3* db, const char* sql) {
  // On failure prints SQLite's message, or the SQL text itself when there is none.
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) Die(err ? err : sql);
}

// The table is created fresh, so CREATE TABLE would fail on a reused database; main gives each
// round its own folder and deletes it.
void SqliteWrite(const Workload& w, const std::string& path, bool sync) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Die("sqlite open failed");
  // Only the no-sync setting lowers synchronous; the durable run keeps SQLite's defaults.
  if (!sync) Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "CREATE TABLE entries(name TEXT PRIMARY KEY, data BLOB)");
  // All inserts share one transaction, so the commit cost is paid once.
  Exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO entries(name, data) VALUES(?, ?)", -1, &st, nullptr) != SQLITE_OK)
    Die("prepare");
  for (std::size_t i = 0; i < w.names.size(); ++i) {
    // SQLITE_STATIC is valid because the names and data outlive each step; a duplicate name would
    // fail the primary key and end the run.
    sqlite3_bind_text(st, 1, w.names[i].c_str(), static_cast<int>(w.names[i].size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, 2, w.data[i].data(), static_cast<int>(w.data[i].size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) Die("sqlite insert failed");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

// Opened read-only with one prepared lookup reused for every name.
std::uint64_t SqliteRead(const Workload& w, const std::string& path, std::vector<std::uint8_t>& buf) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("sqlite open failed");
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT data FROM entries WHERE name = ?", -1, &st, nullptr) != SQLITE_OK) Die("prepare");
  std::uint64_t sum = 0;
  for (std::size_t i : w.read_order) {
    sqlite3_bind_text(st, 1, w.names[i].c_str(), static_cast<int>(w.names[i].size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW) Die("sqlite entry missing");
    const void* blob = sqlite3_column_blob(st, 0);
    int n = sqlite3_column_bytes(st, 0);
    if (n != static_cast<int>(w.data[i].size())) Die("sqlite entry has the wrong size");
    // The blob pointer is valid only until the statement is reset, so the bytes are copied into
    // buf first, as the other readers deliver them.
    std::memcpy(buf.data(), blob, static_cast<std::size_t>(n));
    sum += buf[static_cast<std::size_t>(n) - 1];
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return sum;
}

// ---- measuring --------------------------------------------------------------------------------

double Seconds(const std::function<void()>& f) {
  // Wall time on the steady clock, covering the whole session including opening and closing.
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An even count averages the two middle values, e.g. {1, 2, 3, 4} gives 2.5.
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  int entries = 10000;
  std::string base = "/tmp";
  // Options are read in pairs; unknown flags and a trailing flag without a value are ignored, and
  // atoi turns a non-number into 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--rounds")
      rounds = std::atoi(argv[i + 1]);
    else if (a == "--entries")
      entries = std::atoi(argv[i + 1]);
    else if (a == "--dir")
      base = argv[i + 1];
  }
  const Workload w = MakeWorkload(entries);
  std::vector<std::uint8_t> buf(16 * 1024 + 1);
  std::uint64_t expected = 0;
  // expected is the sum of each entry's last byte, the checksum every read path must reproduce.
  for (const auto& d : w.data) expected += d.back();

  std::string tmpl = base + "/storage-bench-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so tmpl then holds the created folder's name.
  if (!::mkdtemp(tmpl.data())) Die("cannot make a temporary folder");
  const std::string dir = tmpl;

  std::printf("%d entries of 1-16 KiB, %.1f MiB in all; %d rounds; folder %s\n", entries,
              static_cast<double>(w.total_bytes) / (1 << 20), rounds, dir.c_str());
  std::printf("%-9s %-22s %12s %12s %12s\n", "setting", "", "storage ms", "files ms", "sqlite ms");

  for (bool durable : {true, false}) {
    std::vector<double> sw, sr, fw, fr, qw, qr;
    for (int r = 0; r < rounds; ++r) {
      // E.g. round 2 of the durable setting uses "<dir>/r2d".
      const std::string round = dir + "/r" + std::to_string(r) + (durable ? "d" : "n");
      std::filesystem::create_directories(round);
      const std::string stg = round + "/entries.stg", folder = round + "/files", db = round + "/entries.db";
      // Rotate the order of the three so that none always runs first.
      std::vector<std::function<void()>> writes = {
          [&] { sw.push_back(Seconds([&] { StorageWrite(w, stg, durable ? SyncPolicy::Full : SyncPolicy::None); })); },
          [&] { fw.push_back(Seconds([&] { FilesWrite(w, folder); })); },
          [&] { qw.push_back(Seconds([&] { SqliteWrite(w, db, durable); })); }};
      // The sum check sits outside the timed lambda, so only the read itself is timed.
      std::vector<std::function<void()>> reads = {[&] {
                                                    std::uint64_t sum = 0;
                                                    sr.push_back(Seconds([&] { sum = StorageRead(w, stg, buf); }));
                                                    if (sum != expected) Die("storage read back other data");
                                                  },
                                                  [&] {
                                                    std::uint64_t sum = 0;
                                                    fr.push_back(Seconds([&] { sum = FilesRead(w, folder, buf); }));
                                                    if (sum != expected) Die("files read back other data");
                                                  },
                                                  [&] {
                                                    std::uint64_t sum = 0;
                                                    qr.push_back(Seconds([&] { sum = SqliteRead(w, db, buf); }));
                                                    if (sum != expected) Die("sqlite read back other data");
                                                  }};
      // Rotation by round: r=0 runs storage, files, sqlite; r=1 files, sqlite, storage; r=2
      // sqlite, storage, files.
      for (int k = 0; k < 3; ++k) writes[static_cast<std::size_t>((k + r) % 3)]();
      // All reads follow all writes of the round, so each contender reads back the data it just
      // wrote.
      for (int k = 0; k < 3; ++k) reads[static_cast<std::size_t>((k + r) % 3)]();
      // Removing the round's folder keeps disk use to one round's data and gives SQLite a new
      // database next round.
      std::filesystem::remove_all(round);
    }
    const char* setting = durable ? "durable" : "no-sync";
    std::printf("%-9s %-22s %12.1f %12.1f %12.1f\n", setting, "write 10,000 (median)", Median(sw) * 1e3,
                Median(fw) * 1e3, Median(qw) * 1e3);
    std::printf("%-9s %-22s %12.1f %12.1f %12.1f\n", setting, "read by name (median)", Median(sr) * 1e3,
                Median(fr) * 1e3, Median(qr) * 1e3);
    // Ratios are peer time over storage time, so above 1 means the storage is faster, e.g. files
    // 300 ms and storage 100 ms print 3.00x.
    std::printf("%-9s write: storage is %.2fx the speed of files, %.2fx that of sqlite\n", setting,
                Median(fw) / Median(sw), Median(qw) / Median(sw));
    std::printf("%-9s read:  storage is %.2fx the speed of files, %.2fx that of sqlite\n", setting,
                Median(fr) / Median(sr), Median(qr) / Median(sr));
  }
  // Removes the temporary folder made by mkdtemp.
  std::filesystem::remove_all(dir);
  return 0;
}
