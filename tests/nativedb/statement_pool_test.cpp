#include "nativedb/statement_pool.h"

#include <gtest/gtest.h>

namespace rudoz::nativedb {
namespace {

TEST(StatementPool, ReusesReleasedNumbersInOrder) {
  TAsaStatementPool pool;
  EXPECT_EQ(pool.FreeNumber(), 0);  // empty: the library assigns a number
  pool.MarkInUse(7, 9);
  pool.MarkInUse(3, 9);
  EXPECT_EQ(pool.FreeNumber(), 0);
  pool.Release(3);
  pool.Release(7);
  EXPECT_EQ(pool.FreeNumber(), 7);  // the first entry not in use
  pool.MarkInUse(7, 9);
  EXPECT_EQ(pool.FreeNumber(), 3);
  pool.MarkInUse(3, 9);
  EXPECT_EQ(pool.Count(), 2u);
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0u);
  EXPECT_EQ(pool.FreeNumber(), 0);
}

TEST(StatementPool, OlderInterfacesDoNotAddNumbers) {
  TAsaStatementPool pool;
  pool.MarkInUse(4, 5);
  EXPECT_EQ(pool.Count(), 0u);
  pool.MarkInUse(4, 6);
  EXPECT_EQ(pool.Count(), 1u);
  pool.Release(4);
  pool.MarkInUse(4, 5);  // a number already held is marked on every version
  EXPECT_EQ(pool.FreeNumber(), 0);
}

TEST(StatementPool, StopsGrowingAtItsCapacity) {
  TAsaStatementPool pool(2);
  for (std::uint16_t n = 1; n <= 4; ++n) pool.MarkInUse(n, 9);
  EXPECT_EQ(pool.Count(), 2u);
  pool.Release(4);  // never held: nothing changes
  EXPECT_EQ(pool.FreeNumber(), 0);
}

}  // namespace
}  // namespace rudoz::nativedb
