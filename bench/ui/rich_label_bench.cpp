// Lays out (measures, as auto-size does) and draws, into an image, (a) a generated markup
// document of about 200 KB (paragraphs with b, i, u, f, c, a, br, tab, lists, quote, hr; word
// wrap at 600 pixels) and (b) a typical message paragraph of about 300 characters, with the rich
// label (Ours) and with QTextDocument on the equivalent HTML, same font and width, in one run.
// Parsing is included in every iteration. Prints the medians and the ratios.
//
//   rich_label_bench [benchmark options]     (runs offscreen unless QT_QPA_PLATFORM is set)
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "ui/fonts.h"
#include "ui/rich_label.h"

namespace {

// Wrap width for both contenders and the width of the image drawn into.
constexpr int kWidth = 600;

// The same content twice: the rich label's markup and the equivalent HTML for QTextDocument.
struct Docs {
  std::string markup, html;
};

// One paragraph in both forms.
void Paragraph(Docs& d, int n) {
  // words picks index (seed * 7 + i * 13) % 20, e.g. seed 0 and i = 1 give 13, "the"; every word
  // is followed by a space.
  static const char* kWords[] = {"register", "receipt", "tender",   "drawer", "customer",    "discount",   "voucher",
                                 "invoice",  "session", "database", "server", "workstation", "connection", "the",
                                 "a",        "of",      "and",      "to",     "with",        "for"};
  auto words = [&](int count, int seed) {
    std::string s;
    for (int i = 0; i < count; ++i) {
      s += kWords[(seed * 7 + i * 13) % 20];
      s += ' ';
    }
    return s;
  };
  // The HTML mirrors each markup tag: f size "+2" becomes a 10pt span (the 8pt bench font plus
  // two), c ref clRed becomes color #ff0000, and tab becomes eight non-breaking spaces.
  d.markup += words(12, n) + "<b>" + words(3, n + 1) + "</b>" + words(8, n + 2) + "<i>" + words(2, n + 3) + "</i><u>" +
              words(2, n + 4) + "</u><f size=\"+2\">" + words(3, n + 5) + "</f><c ref=\"clRed\">" + words(2, n + 6) +
              "</c><a href=\"https://example.com/\">" + words(2, n + 7) + "</a><tab/>" + words(10, n + 8) + "<br/>";
  d.html += words(12, n) + "<b>" + words(3, n + 1) + "</b>" + words(8, n + 2) + "<i>" + words(2, n + 3) + "</i><u>" +
            words(2, n + 4) + "</u><span style=\"font-size:10pt\">" + words(3, n + 5) +
            "</span><span style=\"color:#ff0000\">" + words(2, n + 6) + "</span><a href=\"https://example.com/\">" +
            words(2, n + 7) + "</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + words(10, n + 8) + "<br/>";
  // Every fifth paragraph adds a two-item numbered list and every seventh a quote and rule;
  // paragraph 0 gets both.
  if (n % 5 == 0) {
    d.markup += "<list type=\"1\"><li>" + words(6, n) + "</li><li>" + words(5, n + 1) + "</li></list>";
    d.html += "<ol><li>" + words(6, n) + "</li><li>" + words(5, n + 1) + "</li></ol>";
  }
  if (n % 7 == 0) {
    d.markup += "<quote>" + words(20, n) + "</quote><hr/>";
    d.html += "<blockquote>" + words(20, n) + "</blockquote><hr/>";
  }
}

Docs Large() {
  Docs d;
  // Paragraphs are added until the markup reaches 204,800 bytes; the HTML length follows but is
  // not checked.
  for (int n = 0; d.markup.size() < 200 * 1024; ++n) Paragraph(d, n);
  return d;
}

Docs Small() {
  Docs d;
  d.markup =
      "<b>The database server could not start.</b><br/>The company database file <i>C:\\Data\\Company.db</i> is "
      "in use by another program or its log file is damaged. Close every program of the product on this "
      "workstation, then <a href=\"https://example.com/support\">read the instructions</a> and start the "
      "database service again.";
  // The message uses only tags both contenders read alike, so both forms are the same text.
  d.html =
      "<b>The database server could not start.</b><br/>The company database file <i>C:\\Data\\Company.db</i> is "
      "in use by another program or its log file is damaged. Close every program of the product on this "
      "workstation, then <a href=\"https://example.com/support\">read the instructions</a> and start the "
      "database service again.";
  return d;
}

const Docs& Doc(int which) {
  // Both documents are built once, on the first call; main calls Doc before the benchmarks so
  // building is never timed. Index 0 is the large document, any other the small one.
  static const Docs large = Large(), small = Small();
  return which == 0 ? large : small;
}

// Both contenders use the same font.
QFont BenchFont() { return QFont(QStringLiteral("Tahoma"), 8); }

struct Ours {
  static constexpr const char* kName = "Ours";
  rudoz::ui::TKVPOSRichLabel label;
  // Auto-size is off and wrapping on at the fixed width; the height of 100 is only a starting
  // size.
  explicit Ours(const Docs&) {
    label.setFont(BenchFont());
    label.SetAutoSize(false);
    label.SetWordWrap(true);
    label.resize(kWidth, 100);
  }
  // SetCaption parses the markup, so parsing is timed; DT_CALCRECT fills r with the laid-out
  // rectangle and its bottom is returned as the height; the caption is set back to empty so each
  // call starts from an empty caption.
  int Measure(const Docs& d) {
    label.SetCaption(d.markup);  // parses
    rudoz::ui::TRect r{0, 0, kWidth, 100};
    label.DrawRichText(r, rudoz::ui::DT_CALCRECT | rudoz::ui::DT_WORDBREAK);
    label.SetCaption("");
    return r.Bottom;
  }
  // Draws into the painter within the height found by Measure.
  void Draw(const Docs& d, QPainter& painter, int height) {
    label.SetCaption(d.markup);
    rudoz::ui::TRect r{0, 0, kWidth, height};
    label.DrawRichText(r, rudoz::ui::DT_WORDBREAK, &painter);
    label.SetCaption("");
  }
};

struct TextDocument {
  static constexpr const char* kName = "QTextDocument";
  QTextDocument doc;
  // A zero document margin lets the full kWidth be used for text.
  explicit TextDocument(const Docs&) {
    doc.setDefaultFont(BenchFont());
    doc.setDocumentMargin(0);
  }
  // setHtml parses on every call; setTextWidth wraps at kWidth and size() returns the laid-out
  // height.
  int Measure(const Docs& d) {
    doc.setHtml(QString::fromLatin1(d.html.data(), static_cast<qsizetype>(d.html.size())));
    doc.setTextWidth(kWidth);
    return static_cast<int>(doc.size().height());
  }
  // The height is not used: drawContents paints the whole document.
  void Draw(const Docs& d, QPainter& painter, int) {
    doc.setHtml(QString::fromLatin1(d.html.data(), static_cast<qsizetype>(d.html.size())));
    doc.setTextWidth(kWidth);
    doc.drawContents(&painter);
  }
};

// state.range(0) picks the document; the height counter lets the two contenders' layouts be
// compared.
template <class P>
void BM_Measure(benchmark::State& state) {
  const Docs& d = Doc(static_cast<int>(state.range(0)));
  P p(d);
  int height = 0;
  for (auto _ : state) benchmark::DoNotOptimize(height = p.Measure(d));
  state.counters["height"] = height;
}

// The image is sized once from an untimed measure, at least 20 pixels high; clearing it and making
// a painter happen inside the timed loop for both contenders alike.
template <class P>
void BM_Draw(benchmark::State& state) {
  const Docs& d = Doc(static_cast<int>(state.range(0)));
  P p(d);
  const int height = std::max(p.Measure(d), 20);
  QImage image(kWidth, height, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    p.Draw(d, painter, height);
  }
}

// Each contender runs on both documents with 5 repetitions, which produces the median aggregate
// the Collector keeps.
#define RUDOZ_LAYOUT_BENCH(P)                                                                       \
  BENCHMARK_TEMPLATE(BM_Measure, P)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5); \
  BENCHMARK_TEMPLATE(BM_Draw, P)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5);
RUDOZ_LAYOUT_BENCH(TextDocument)
RUDOZ_LAYOUT_BENCH(Ours)

class Collector : public benchmark::ConsoleReporter {
 public:
  // "BM_Measure<Ours>/0" -> median ms, elapsed and CPU: on a busy machine the elapsed times
  // carry the other programs' load, the CPU times only the contenders' work.
  std::map<std::string, double> ms, cpu;
  // Keeps only the median aggregates, keyed as function name, slash, argument (e.g.
  // "BM_Draw<TextDocument>/1"), then prints every run as usual.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ms[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        cpu[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedCPUTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Defaults to the offscreen platform so no display is needed; it must be set before QApplication
  // picks its platform.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Fonts are installed before anything is laid out.
  rudoz::InstallProductFonts();
  // Calling Doc here builds both documents before any benchmark runs.
  std::printf("large markup: %zu bytes, html %zu bytes; small markup: %zu bytes\n", Doc(0).markup.size(),
              Doc(0).html.size(), Doc(1).markup.size());
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\nmedians (ms), elapsed and CPU, and QTextDocument / Ours (above 1: ours is faster)\n");
  bool ok = true;
  for (const char* kind : {"BM_Measure", "BM_Draw"})
    for (const char* arg : {"0", "1"}) {
      // Keys are built in the Collector's format.
      const std::string peerKey = std::string(kind) + "<TextDocument>/" + arg,
                        oursKey = std::string(kind) + "<Ours>/" + arg;
      // A missing key, e.g. a benchmark filtered out, reads as 0 through operator[], giving ratio
      // 0 and the goal NOT met.
      const double peer = collector.ms[peerKey], ours = collector.ms[oursKey];
      const double peerCpu = collector.cpu[peerKey], oursCpu = collector.cpu[oursKey];
      // Peer time over ours, e.g. 12 ms against 8 ms gives 1.50x.
      const double ratio = ours > 0 ? peer / ours : 0, cpuRatio = oursCpu > 0 ? peerCpu / oursCpu : 0;
      ok = ok && ratio >= 1 && cpuRatio >= 1;
      std::printf(
          "  %-10s %-6s elapsed: QTextDocument %9.3f  Ours %9.3f  ratio %5.2fx   cpu: %9.3f %9.3f  ratio %5.2fx\n",
          kind + 3, arg[0] == '0' ? "200 KB" : "300 ch", peer, ours, ratio, peerCpu, oursCpu, cpuRatio);
    }
  // Met only when elapsed and CPU ratios are both at least 1 for all four cases.
  std::printf("goal (at least as fast everywhere): %s\n", ok ? "met" : "NOT met");
  return 0;
}
