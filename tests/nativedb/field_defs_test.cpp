/*
 * Exercises the field and variable definition lists and a blob manager's streams with no database
 * behind them. Definitions are built with only name, type and size set, added in order, and then
 * checked for the offsets, indexes, total size and lookups the list derives from them. The
 * variable list's buffer is sized from its definitions, and a stream is written, sought and read,
 * then reset through the manager that owns it.
 */
#include "nativedb/field_defs.h"

#include <gtest/gtest.h>

#include "nativedb/blob_stream.h"
#include "nativedb/native_exception.h"

namespace rudoz::nativedb {
namespace {

// Sets only name, type and size; every other member of the definition keeps its default.
TNativeFieldDef Def(const char* name, TNativeFieldType type, int size) {
  TNativeFieldDef d;
  d.Name = name;
  d.FieldType = type;
  d.Size = size;
  return d;
}

// Offsets add up the sizes in order: ID at 0, id_1 at 4, Id_2 at 4 + 41 = 45, total 45 + 8 = 53.
// UniqueName compares without letter case, so "id" becomes "id_1" and then "Id" becomes "Id_2";
// IndexOf ignores case as well. Deleting index 0 moves Id_2 to index 1 at offset 41.
TEST(FieldDefs, IndexOffsetLookupAndUniqueNames) {
  TNativeFieldDefs defs;
  defs.Add(Def("ID", nftInteger, 4));
  defs.Add(Def(defs.UniqueName("id").c_str(), nftString, 41));
  defs.Add(Def(defs.UniqueName("Id").c_str(), nftLargeInt, 8));
  ASSERT_EQ(defs.Count(), 3);
  EXPECT_EQ(defs.Get(1)->Name, "id_1");
  EXPECT_EQ(defs.Get(2)->Name, "Id_2");
  EXPECT_EQ(defs.Get(2)->Offset(), 45);
  EXPECT_EQ(defs.Get(2)->Index(), 2);
  EXPECT_EQ(defs.Get(3), nullptr);
  EXPECT_EQ(defs.Get(-1), nullptr);
  EXPECT_EQ(defs.IndexOf("ID_1"), 1);
  EXPECT_EQ(defs.IndexOf("none"), -1);
  EXPECT_EQ(defs.TotalSize(), 53);
  EXPECT_FALSE(defs.HasLongFields());
  defs.Delete(0);
  EXPECT_EQ(defs.Get(1)->Offset(), 41);
  EXPECT_EQ(defs.Get(1)->Index(), 1);
  defs.Add(Def("Notes", nftMemo, 4));
  EXPECT_TRUE(defs.HasLongFields());
}

// The buffer is the sum of the sizes, 4 + 8193 = 8197 bytes; Clear drops the definitions, the
// buffer and the described flag together.
TEST(VariableDefs, BufferFollowsTheDefinitionsAndClearResets) {
  TNativeVariableDefs vars;
  vars.Add(Def("?", nftInteger, 4));
  vars.Add(Def("?", nftString, 8193));
  vars.AllocateBuffer();
  ASSERT_EQ(vars.BufferSize(), 8197u);
  vars.Buffer()[5] = 'x';
  vars.ZeroBuffer();
  EXPECT_EQ(vars.Buffer()[5], 0);
  vars.SetDescribed(true);
  vars.Clear();
  EXPECT_EQ(vars.Count(), 0);
  EXPECT_EQ(vars.BufferSize(), 0u);
  EXPECT_FALSE(vars.Described());
}

TEST(BlobStream, WriteSeekReadAndReset) {
  TNativeBlobManager manager;
  manager.Add(std::make_unique<TNativeBlobStream>("Notes", &manager));
  // Find matches the stream's field name without regard to letter case.
  TNativeBlobStream& s = manager.Find("NOTES");
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.GetSize(), 0);
  s.Write("hello", 5);
  // Seeking -2 from the end of 5 bytes lands at 3; the 7 bytes written there replace the last two
  // and grow the stream to 3 + 7 = 10, giving "helLOWORLD".
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);
  s.Write("LOWORLD", 7);  // overwrites at the position and grows
  EXPECT_EQ(s.GetSize(), 10);
  EXPECT_EQ(s.Seek(1, TSeekOrigin::soBeginning), 1);
  EXPECT_EQ(s.Seek(2, TSeekOrigin::soCurrent), 3);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "LOWORLD");
  EXPECT_EQ(s.Read(buf, sizeof buf), 0u);
  // A target before the start is answered with -1.
  EXPECT_EQ(s.Seek(-1, TSeekOrigin::soBeginning), -1);
  manager.ResetAll();
  EXPECT_TRUE(s.Empty());
  EXPECT_FALSE(s.Loaded());
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.GetSize(), 0);
}

// A name with no stream raises ENativeException with error code 0 and the name quoted in the text.
TEST(BlobStream, ManagerRefusesFieldsThatAreNotBlobs) {
  TNativeBlobManager manager;
  manager.Add(std::make_unique<TNativeBlobStream>("Notes", &manager));
  try {
    manager.Find("Name");
    FAIL();
  } catch (const ENativeException& e) {
    EXPECT_STREQ(e.what(), "Field \"Name\" is not a blob");
    EXPECT_EQ(e.ErrorCode(), 0);
  }
}

}  // namespace
}  // namespace rudoz::nativedb
