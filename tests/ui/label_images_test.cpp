/*
 * Tests pictures in rich label markup: each img source kind, the limits on files and web fetches,
 * vertical alignment inside links, the per-parse picture cache, monochrome bitmaps on a disabled
 * label, storage files, and animated GIF panels. Widths are read from the auto-sized label, less
 * the width of the text before the picture. A local HTTP server thread answers the fetch tests
 * with a fixed reply, or with silence for the time-out.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <atomic>
#include <set>
#include <thread>

#include "rich_label_fixture.h"
#include "storage/file_modes.h"
#include "storage/file_storage.h"
#include "ui/label_storages.h"
#include "ui/web_fetch.h"

using namespace rudoz;
using namespace rudoz::ui;
using rudoz::testing::RichLabelFixture;

namespace {

// Fills an image of the given size and colour and encodes it in memory in the given format; if the
// format can't be written, the result is empty.
QByteArray Encoded(QSize size, QColor colour, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Lower-case hex digits, the form that stream sources take as data.
std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

// A one-connection-at-a-time HTTP server on a loopback port of its own, answering every request
// with the same response (or with nothing at all, to test the time-out).
class HttpServer {
 public:
  // The zeroed address asks for port 0, so the system picks a free loopback port, which
  // getsockname reads back.
  explicit HttpServer(QByteArray response) : response_(std::move(response)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 4);
    // Clients are served one at a time on this thread until stop_ is set or accept fails.
    thread_ = std::thread([this] {
      while (!stop_) {
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) break;
        char buffer[4096];
        (void)!read(client, buffer, sizeof buffer);
        if (!response_.isEmpty())
          (void)!write(client, response_.constData(), static_cast<std::size_t>(response_.size()));
        else
          usleep(800 * 1000);
        close(client);
      }
    });
  }
  // shutdown wakes the blocked accept so it returns an error and the loop ends; without it, join
  // would wait forever.
  ~HttpServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  QString Url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
  }

 private:
  QByteArray response_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Length lets the header claim a size other than the body's, so a huge download can be advertised
// while only a small body is sent.
QByteArray HttpOk(const QByteArray& body, qint64 length = -1) {
  return "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
         QByteArray::number(length < 0 ? body.size() : length) + "\r\n\r\n" + body;
}

}  // namespace

class LabelImages : public RichLabelFixture {
 protected:
  // The process id in the name keeps runs that happen at the same time out of each other's files.
  std::string dir = ::testing::TempDir() + "label_images_" + std::to_string(getpid()) + "/";
  void SetUp() override {
    RichLabelFixture::SetUp();
    QDir().mkpath(QString::fromStdString(dir));
    // Relative file names in markup are resolved against this directory.
    label->SetProgramDirectory(dir);
  }
  void TearDown() override { QDir(QString::fromStdString(dir)).removeRecursively(); }
  void WriteFile(const std::string& name, const QByteArray& bytes) {
    QFile f(QString::fromStdString(dir + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

TEST_F(LabelImages, SourcesTakeTheRoomOfTheirPicture) {
  WriteFile("red.png", Encoded({7, 5}, Qt::red, "png"));
  WriteFile("noext", Encoded({6, 4}, Qt::red, "png"));
  // PNG bytes under a .bmp name; the expected width of 9 shows the decoder falls back to the
  // file's content.
  WriteFile("wrong.bmp", Encoded({9, 3}, Qt::red, "png"));  // sniffed after the type fails
  auto* image = new QLabel(&form);
  image->setObjectName("imgLogo");
  image->setPixmap(QPixmap::fromImage(QImage(QSize(11, 2), QImage::Format_RGB32)));
  // A list of one 13 by 10 picture: index 0 gives 13, and index 1 is out of range and gives 0.
  TImageList list(QSize(13, 10));
  list.Add(QPixmap(13, 10));
  label->SetImages(&list);
  // Each markup with the width its picture should add; 0 means nothing is shown, as for a missing
  // file, non-hex data "zz", an unknown id or an out-of-range list index.
  struct Case {
    std::string markup;
    int width;
  } cases[] = {
      {"<img source=\"file\" data=\"red.png\"/>", 7},
      {"<img source=\"FILE\" data=\"" + dir + "red.png\"/>", 7},
      {"<img source=\"file\" data=\"noext\"/>", 6},
      {"<img source=\"file\" data=\"wrong.bmp\"/>", 9},
      {"<img source=\"file\" data=\"missing.png\"/>", 0},
      {"<img source=\"stream\" data=\"" + Hex(Encoded({5, 5}, Qt::blue, "png")) + "\" type=\"png\"/>", 5},
      {"<img source=\"stream\" data=\"" + Hex(Encoded({5, 5}, Qt::blue, "png")) + "f\"/>", 5},  // odd digit ignored
      {"<img source=\"stream\" data=\"zz\"/>", 0},
      {"<img source=\"name\" data=\"_web\"/>", 16},
      {"<img source=\"name\" data=\"_error\" type=\"ico\"/>", 32},
      {"<img source=\"name\" data=\"_QUESTION\" type=\"ico\"/>", 32},
      {"<img source=\"id\" data=\"20206\"/>", 240},
      {"<img source=\"id\" data=\"nope\"/>", 0},
      {"<img source=\"class\" data=\"imgLogo\"/>", 11},
      {"<img source=\"class\" data=\"noSuch.imgLogo\"/>", 0},
      {"<img source=\"list\" data=\"0\"/>", 13},
      {"<img source=\"list\" data=\"1\"/>", 0},
      {"<img source=\"web\" data=\"x\"/><img source=\"file\" data=\"\"/>", 0},
  };
  for (const Case& c : cases) {
    // The leading "a" gives the label a width even when the picture fails, so the expected width
    // is Width("a") plus the picture's.
    label->SetCaption("a" + c.markup);
    EXPECT_EQ(label->width(), Width("a") + c.width) << c.markup;
  }
}

TEST_F(LabelImages, OnlyRegularFilesWithinTheCapAreRead) {
  // A device read to its end never ends, a pipe without a writer blocks the open itself.
  ASSERT_EQ(mkfifo((dir + "pipe.png").c_str(), 0600), 0);
  {
    QFile big(QString::fromStdString(dir + "big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(Encoded({4, 4}, Qt::red, "png"));
    // One byte over MaxBytes: a valid PNG header, but the file is too large and must show nothing.
    ASSERT_TRUE(big.resize(WebFetchLimits{}.MaxBytes + 1));
  }
  WriteFile("fits.png", Encoded({4, 4}, Qt::red, "png"));
  // A device, a FIFO, an oversized file and a directory all give 0; only fits.png adds its 4
  // pixels.
  struct {
    std::string data;
    int width;
  } cases[] = {{"/dev/zero", 0}, {dir + "pipe.png", 0}, {"big.png", 0}, {".", 0}, {"fits.png", 4}};
  for (const auto& c : cases) {
    label->SetCaption("a<img source=\"file\" data=\"" + c.data + "\" type=\"png\"/>");
    EXPECT_EQ(label->width(), Width("a") + c.width) << c.data;
  }
}

TEST_F(LabelImages, PlacementAlignmentAndLinks) {
  // The size is fixed so the label's height doesn't follow the picture.
  label->SetAutoSize(false);
  label->resize(300, 200);
  const std::string pic = Hex(Encoded({10, 40}, Qt::blue, "png"));
  struct Case {
    const char* align;
    int top;
  } cases[] = {{"top", 0}, {"center", (LineHeight() - 40) / 2}, {"bottom", LineHeight() - 40}};
  for (const Case& c : cases) {
    label->SetCaption("<a href=\"x\">ab<img source=\"stream\" type=\"png\" align=\"" + std::string(c.align) +
                      "\" data=\"" + pic + "\"/></a><br/><a href=\"y\">c</a>");
    Paint();
    // Three link areas: "ab", the picture in the same link, and "c" on the next line.
    ASSERT_EQ(Areas().size(), 3u) << c.align;
    EXPECT_EQ(Areas()[1], (TRect{Width("ab"), c.top, Width("ab") + 10, c.top + 40})) << c.align;
    // The second line starts below whichever is lower, one line height or the picture's bottom, so
    // a tall picture pushes it down.
    EXPECT_EQ(Areas()[2].Top, std::max(LineHeight(), c.top + 40)) << c.align;  // the line grew
  }
}

TEST_F(LabelImages, PicturesAreLoadedOncePerParse) {
  WriteFile("red.png", Encoded({7, 5}, Qt::red, "png"));
  label->SetCaption("<img source=\"file\" data=\"red.png\"/><img source=\"file\" data=\"red.png\"/>");
  // Both tags name the same file, so it is loaded once and drawn twice: 2 × 7 = 14.
  EXPECT_EQ(label->PictureCount(), 1);
  EXPECT_EQ(label->width(), 14);
  QFile::remove(QString::fromStdString(dir + "red.png"));
  Paint();
  EXPECT_EQ(label->PictureCount(), 1);
  // Painting and resizing reuse the cached picture even though the file is gone.
  label->AdjustBounds();
  EXPECT_EQ(label->width(), 14);  // still cached
  // Changing the caption forces a new parse, which finds no file and leaves only the space.
  label->SetCaption(label->Caption() + " ");
  EXPECT_EQ(label->width(), Width(" "));  // parsed again: the file is gone
}

TEST_F(LabelImages, ADisabledLabelTurnsBitmapsMonochromeUntilTheNextParse) {
  label->SetCaption("<img source=\"stream\" type=\"bmp\" data=\"" + Hex(Encoded({8, 8}, QColor(200, 30, 30), "bmp")) +
                    "\"/>");
  // Collects the colours of the 8 by 8 corner where the bitmap is drawn.
  auto colours = [&] {
    std::set<QRgb> seen;
    const QImage image = Paint();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) seen.insert(image.pixel(x, y));
    return seen;
  };
  EXPECT_EQ(colours(), std::set<QRgb>{qRgb(200, 30, 30)});
  label->setEnabled(false);
  for (QRgb c : colours()) EXPECT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255));
  label->setEnabled(true);
  // Enabling again keeps the monochrome bitmap; only the new parse below brings back the red.
  for (QRgb c : colours()) EXPECT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255));
  label->SetCaption(label->Caption() + " ");
  EXPECT_TRUE(colours().count(qRgb(200, 30, 30)));
}

TEST_F(LabelImages, StorageFilesAndTheirStepBack) {
  {
    // Writes a storage file holding one 12 by 3 PNG entry named logo.png.
    storage::TFileStorageSystem file(dir + "pics.stg", storage::fmCreate);
    const QByteArray png = Encoded({12, 3}, Qt::green, "png");
    const auto handle = file.CreateEntry("logo.png");
    file.WriteHandle(handle, png.constData(), static_cast<std::int32_t>(png.size()));
    file.CloseHandle(handle);
    ASSERT_TRUE(file.Close());
  }
  // Inside the storage element logo.png is 12 wide and none.png adds nothing; the tag after the
  // element also adds 12 from the cache, 24 in all.
  label->SetCaption(
      "<storage name=\"pics.stg\"><img source=\"storage\" data=\"logo.png\"/>"
      "<img source=\"storage\" data=\"none.png\"/></storage><img source=\"storage\" data=\"logo.png\"/>");
  // The picture after the element comes from the picture cache (same source and data).
  EXPECT_EQ(label->width(), 24);
  // The cache steps back to the file before the current one, or none.
  LabelStorages storages;
  EXPECT_EQ(storages.Current(), nullptr);
  storages.Enter(dir + "b.stg");
  storages.Enter(dir + "a.stg");
  EXPECT_EQ(storages.Current()->FileName(), dir + "a.stg");
  // Entering b.stg again and then leaving goes back to a.stg, and one more Leave gives none,
  // although b.stg was entered before a.stg.
  storages.Enter(dir + "b.stg");
  storages.Leave();
  EXPECT_EQ(storages.Current()->FileName(), dir + "a.stg");
  storages.Leave();
  EXPECT_EQ(storages.Current(), nullptr);
}

TEST_F(LabelImages, AnimatedGifsAreShownInAPanel) {
  static const char kGif[] = "47494638396102000200800000ff0000ffffff2c00000000020002000002028451003b";
  label->setObjectName("lbl");
  label->move(4, 6);
  // Hex stream data typed as gif and marked animated.
  label->SetCaption(std::string("ab<img source=\"stream\" type=\"gif\" animated=\"true\" data=\"") + kGif + "\"/>");
  Paint();
  auto* panel = qobject_cast<QFrame*>(label->FindComponent("lbl_gif_panel"));
  auto* image = qobject_cast<QLabel*>(label->FindComponent("lbl_gif"));
  ASSERT_TRUE(panel && image);
  // The panel goes on the form, not on the label, at the label's position plus the width of "ab".
  EXPECT_EQ(panel->parentWidget(), &form);
  EXPECT_EQ(image->parentWidget(), panel);
  EXPECT_EQ(panel->geometry(), QRect(4 + Width("ab"), 6, 2, 2));
  // The image control's name is written back into the element.
  EXPECT_NE(label->Document()->DocumentElement()->GetXML().find("name=\"lbl_gif\""), std::string::npos);
}

TEST_F(LabelImages, WebAddressesAreFetchedWithATimeOutAndASizeCap) {
  const QByteArray png = Encoded({9, 9}, Qt::red, "png");
  HttpServer ok(HttpOk(png));
  // A 200 reply gives back exactly the body that was sent.
  EXPECT_EQ(FetchWeb(ok.Url("/a.png")), png);
  // A web address given as a file source is fetched too.
  label->SetCaption("<img source=\"file\" data=\"" + ok.Url("/pic.png").toStdString() + "\"/>");
  EXPECT_EQ(label->width(), 9);
  HttpServer missing("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  EXPECT_TRUE(FetchWeb(missing.Url("/a.png")).isEmpty());
  HttpServer huge(HttpOk(png, 17 * 1024 * 1024));
  // The advertised 17 MiB exceeds the default cap, so nothing is returned.
  EXPECT_TRUE(FetchWeb(huge.Url("/a.png")).isEmpty());
  WebFetchLimits small;
  small.MaxBytes = 10;
  // A 10-byte cap is smaller than the PNG, so the fetch gives nothing.
  EXPECT_TRUE(FetchWeb(ok.Url("/a.png"), small).isEmpty());
  HttpServer silent{QByteArray()};
  WebFetchLimits quick;
  quick.TimeoutMs = 200;
  // The server stays silent for 800 ms, so the 200 ms time-out gives nothing.
  EXPECT_TRUE(FetchWeb(silent.Url("/a.png"), quick).isEmpty());
}
