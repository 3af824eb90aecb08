/*
 * Tests the storage entry stream over a real storage file. It covers writing an entry and reading
 * it back under a differently cased name, resizing, the messages the constructor throws, and a
 * stream whose handle was closed underneath it. It also covers loading pictures whose graphic
 * class is chosen from two format registries by the entry's extension. The fixture gives each test
 * a fresh storage file in its own temporary folder.
 */
#include <gtest/gtest.h>

#include "storage/file_storage.h"
#include "storage/pictures.h"
#include "storage/streams.h"
#include "test_util.h"

namespace rudoz::storage::test {
namespace {

class StreamTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir / "s.stg";
  // Members initialise in declaration order, so the folder exists before path is built from it and
  // before the storage opens that path.
  TFileStorageSystem storage{path, fmOpenReadWrite | fmShareDenyWrite};
};

TEST_F(StreamTest, WritesAndReadsAnEntry) {
  {
    // Mode -1 makes the constructor create the entry, as the "Can not create file" message below
    // shows.
    TStoragedFileStream out(&storage, -1, "doc.txt");
    EXPECT_EQ(out.Write("hello world", 11), 11);
    EXPECT_EQ(out.Size(), 11);
    EXPECT_EQ(out.Position(), 11);
  }
  // The inner scope has already destroyed the writer, so this fmShareDenyWrite open does not
  // collide with it.
  TStoragedFileStream in(&storage, fmOpenRead | fmShareDenyWrite, "DOC.TXT");
  char buf[32] = {};
  // Seeking to 6 leaves 5 of the 11 bytes, so the 32-byte read returns 5 and the next read returns
  // 0 at the end.
  EXPECT_EQ(in.Seek(6, SeekOrigin::Beginning), 6);
  EXPECT_EQ(in.Read(buf, 32), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(in.Read(buf, 32), 0);
}

TEST_F(StreamTest, SetSizeCutsAndKeepsThePosition) {
  {
    TStoragedFileStream out(&storage, -1, "e");
    out.Write("0123456789", 10);
    out.Seek(2, SeekOrigin::Beginning);
    // The cut to 5 happens while the position is 2, which is still inside the data, so the
    // position is left alone.
    out.SetSize(5);
    EXPECT_EQ(out.Position(), 2);
    EXPECT_EQ(out.Size(), 5);
    EXPECT_TRUE(out.Close());
  }
  Bytes data;
  // GetEntry reads through a separate handle, so the truncation is checked as stored after Close,
  // not just as the stream reports it.
  ASSERT_TRUE(GetEntry(storage, "e", data));
  EXPECT_EQ(data, B("01234"));
}

TEST_F(StreamTest, TheErrorsNameTheEntry) {
  try {
    TStoragedFileStream s(nullptr, 0x40, "x");
    FAIL();
  } catch (const StorageError& e) {
    EXPECT_STREQ(e.what(), "File system is nil");
  }
  try {
    TStoragedFileStream s(&storage, 0x40, "missing.bmp");
    FAIL();
  } catch (const StorageError& e) {
    EXPECT_STREQ(e.what(), "Can not open file \"missing.bmp\"");
  }
  try {
    // A 300-character name makes creation fail, and the message quotes the whole name.
    TStoragedFileStream s(&storage, -1, std::string(300, 'x'));
    FAIL();
  } catch (const StorageError& e) {
    EXPECT_STREQ(e.what(), ("Can not create file \"" + std::string(300, 'x') + "\"").c_str());
  }
  TStoragedFileStream writer(&storage, -1, "busy");
  // The writer created with -1 still holds "busy" open, so a second open of the same entry throws.
  EXPECT_THROW(TStoragedFileStream(&storage, 0x40, "busy"), StorageError);  // held exclusively
}

TEST_F(StreamTest, AClosedHandleReadsAndWritesNothing) {
  TStoragedFileStream s(&storage, -1, "e");
  s.Write("abc", 3);
  // The handle is closed behind the stream's back; from then on reads and writes return 0 and
  // seeking returns -1.
  storage.CloseHandle(s.Handle());
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_EQ(s.Write("x", 1), 0);
  EXPECT_EQ(s.Seek(0, SeekOrigin::Beginning), -1);
}

// ---- pictures ---------------------------------------------------------------------------------

// A format of our own: "pictures" whose first two bytes are width and height.
class TinyGraphic : public Graphic {
 public:
  // ReadRest takes every remaining byte; fewer than two throws, which is why the one-byte bad.tiny
  // entry fails below.
  void LoadFromStream(Stream& stream) override {
    std::vector<std::uint8_t> bytes = stream.ReadRest();
    if (bytes.size() < 2) throw InvalidPictureError("Invalid tiny picture");
    w_ = bytes[0];
    h_ = bytes[1];
  }
  // A zero width counts as no picture, whatever the height.
  bool Empty() const override { return w_ == 0; }
  int Width() const override { return w_; }
  int Height() const override { return h_; }

 private:
  int w_ = 0, h_ = 0;
};

TEST_F(StreamTest, PicturesLoadByTheirExtension) {
  ASSERT_TRUE(PutEntry(storage, "logo.TINY", Bytes{7, 3}));
  ASSERT_TRUE(PutEntry(storage, "logo.other", Bytes{7, 3}));
  ASSERT_TRUE(PutEntry(storage, "bad.tiny", Bytes{1}));
  // Registering lowercase "tiny" also serves "logo.TINY", and later Unregister("TINY") removes it,
  // so extension lookup ignores case.
  StoragePictureFormats().Register("tiny", [] { return std::make_unique<TinyGraphic>(); });
  Picture picture;
  LoadPictureFromStorage(storage, "logo.TINY", picture);
  ASSERT_NE(picture.GetGraphic(), nullptr);
  EXPECT_EQ(picture.GetGraphic()->Width(), 7);
  EXPECT_EQ(picture.GetGraphic()->Height(), 3);
  try {
    // At this point "other" is in neither registry, so the error names the extension without its
    // dot.
    LoadPictureFromStorage(storage, "logo.other", picture);
    FAIL();
  } catch (const InvalidPictureError& e) {
    EXPECT_STREQ(e.what(), "Unknown extension type: other");
  }
  EXPECT_THROW(LoadPictureFromStorage(storage, "bad.tiny", picture), InvalidPictureError);
  // A missing entry surfaces as the storage's error rather than as a picture error.
  EXPECT_THROW(LoadPictureFromStorage(storage, "missing.tiny", picture), StorageError);
  // The program's formats come second.
  ProgramPictureFormats().Register("other", [] { return std::make_unique<TinyGraphic>(); });
  LoadPictureFromStorage(storage, "logo.other", picture);
  EXPECT_EQ(picture.GetGraphic()->Width(), 7);
  ProgramPictureFormats().Unregister("other");
  StoragePictureFormats().Unregister("TINY");
  EXPECT_EQ(StoragePictureFormats().Find("tiny"), nullptr);
  // The picture's entry is opened reading with sharing deny none: a writer does not block it.
  ASSERT_TRUE(PutEntry(storage, "open.tiny", Bytes{1, 1}));
  StoragePictureFormats().Register("tiny", [] { return std::make_unique<TinyGraphic>(); });
  // This handle stays open for writing with fmShareDenyNone while the picture is loaded.
  std::int32_t writer = storage.OpenEntry("open.tiny", fmOpenReadWrite | fmShareDenyNone);
  EXPECT_NO_THROW(LoadPictureFromStorage(storage, "open.tiny", picture));
  storage.CloseHandle(writer);
  StoragePictureFormats().Unregister("tiny");
}

}  // namespace
}  // namespace rudoz::storage::test
