/*
 * Builds XML benchmark documents as strings, and each one comes out byte for byte the same for the
 * same arguments. Rng is a small xorshift generator, and the generators pull every random choice
 * from it in a fixed order. AppendWords, AppendNumber and AppendPrice turn those draws into
 * attribute and text content. Moving, adding or removing any draw changes every value after it.
 * MakeCaption uses no generator and always returns the same text.
 */
#pragma once
// Documents for the XML benchmark, made the same way on every run (fixed seed).
#include <cstdint>
#include <string>
#include <string_view>

namespace rudoz::xml::bench {

class Rng {
 public:
  // With a seed of zero, all three xor-shifts keep the state at zero, so Next returns 0 forever.
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  // The value is Next() modulo n, which gives 0..n-1; n must not be zero.
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

 private:
  std::uint64_t s_;
};

// Windows-1252 words (é = E9, ü = FC, € = 80, “ ” = 93 94, – = 96, ß = DF, ...), some with
// entities and character references.
inline constexpr std::string_view kWords[] = {
    "Caf\xE9",
    "cr\xE8me",
    "M\xFCller",
    "S\xF8n",
    "\xC6r\xF8sk\xF8"
    "bing",
    "Montr\xE9"
    "al",
    "Gr\xFC\xDF"
    "e",
    "\x80",
    "\x93Spezial\x94",
    "\x96",
    "na\xEFve",
    "fa\xE7"
    "ade",
    "Stra\xDF"
    "e",
    "ni\xF1o",
    "&amp;",
    "&lt;per&gt;",
    "&#233;t&#233;",
    "&#8364;",
    "&quot;A&quot;",
    "l&apos;\xE9quipe",
    "receipt",
    "store",
    "Kasse",
    "Rechnung",
    "Kunde",
    "payment",
    "terminal",
    "Bon",
    "Artikel",
    "Preis",
    "the",
    "and",
    "connection",
    "database",
    "server",
    "workstation",
    "&#x41;&#x42;",
    "&#8222;OK&#8220;",
    "n\xB0"
    "12",
    "\xA3"
    "5",
};
// A hex escape runs on over any hex digit that follows it, so "\xF8bing" would read as one escape.
// Splitting the literal ends the escape, and each adjacent pair still forms a single array
// element, so this count matches the list.
inline constexpr unsigned kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Words are joined by single blanks, with none before the first or after the last. Each word costs
// one draw, and n of 0 appends nothing.
inline void AppendWords(std::string& out, Rng& r, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += kWords[r.Below(kWordCount)];
  }
}

// Pads with leading zeros only and never cuts. For example, 7 at width 2 gives "07", and 123 at
// width 2 stays "123".
inline void AppendNumber(std::string& out, std::uint64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) out.append(static_cast<std::size_t>(width) - s.size(), '0');
  out += s;
}

// Gives a whole part of 1..500 and two cent digits, for example "37.05", using two draws.
inline void AppendPrice(std::string& out, Rng& r) {
  out += std::to_string(1 + r.Below(500));
  out += '.';
  AppendNumber(out, r.Below(100), 2);
}

// A point-of-sale export: receipts with many attributes, entities, character references and
// Windows-1252 text, indented by two blanks per level, about `bytes` long.
inline std::string MakeLedger(std::size_t bytes, std::uint64_t seed = 20240517) {
  Rng r(seed);
  std::string d;
  // The extra room covers the last receipt, which can run past `bytes`.
  d.reserve(bytes + 4096);
  d += "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
  d += "<!DOCTYPE ledger>\n";
  d += "<ledger version=\"8.0\" generated=\"2024-05-17T14:32:07\" source=\"Ledgerwell POS\">\n";
  std::uint64_t id = 0;
  // The size is checked only before each receipt, so the result passes `bytes` by up to one
  // receipt plus the closing tag. A `bytes` smaller than the prolog gives a ledger with no
  // receipts.
  while (d.size() < bytes) {
    ++id;
    // A batch comment goes before receipts 1, 51, 101 and so on. Receipt 1 gives "batch 000000"
    // and receipt 51 gives "batch 000001".
    if (id % 50 == 1) {
      d += "  <!-- batch ";
      AppendNumber(d, id / 50, 6);
      d += " -->\n";
    }
    d += "  <receipt id=\"R";
    AppendNumber(d, id, 8);
    d += "\" store=\"";
    AppendNumber(d, r.Below(100), 4);
    d += "\" till=\"";
    d += std::to_string(1 + r.Below(9));
    d += "\" date=\"2024-05-";
    AppendNumber(d, 1 + r.Below(28), 2);
    d += "\" time=\"";
    AppendNumber(d, r.Below(24), 2);
    d += ':';
    AppendNumber(d, r.Below(60), 2);
    d += "\" cashier=\"";
    AppendWords(d, r, 2);
    d += "\" currency=\"EUR\" total=\"";
    AppendPrice(d, r);
    d += "\">\n";
    d += "    <customer number=\"C";
    AppendNumber(d, r.Below(1000000), 6);
    d += "\" name=\"";
    AppendWords(d, r, 3);
    d += "\" city=\"";
    AppendWords(d, r, 1);
    d += "\" loyalty=\"";
    // Below(3) is 0 for about one customer in three, who gets "gold".
    d += (r.Below(3) == 0 ? "gold" : "none");
    d += "\"/>\n";
    // Each receipt gets between 2 and 6 lines.
    const unsigned lines = 2 + r.Below(5);
    for (unsigned l = 1; l <= lines; ++l) {
      d += "    <line n=\"";
      d += std::to_string(l);
      d += "\" sku=\"";
      // The SKU takes a raw Next() modulo 10^13 and is padded to exactly 13 digits.
      AppendNumber(d, r.Next() % 10000000000000ull, 13);
      d += "\" qty=\"";
      d += std::to_string(1 + r.Below(12));
      d += "\" price=\"";
      AppendPrice(d, r);
      d += "\" vat=\"";
      d += (r.Below(2) ? "19" : "7");
      d += "\" desc=\"";
      AppendWords(d, r, 2 + r.Below(4));
      d += "\"/>\n";
    }
    // About half the receipts get a note.
    if (r.Below(2) == 0) {
      d += "    <note>";
      AppendWords(d, r, 6 + r.Below(10));
      d += "</note>\n";
    }
    d += "    <payment type=\"";
    d += (r.Below(2) ? "card" : "cash");
    d += "\" amount=\"";
    AppendPrice(d, r);
    d += "\" ref=\"";
    AppendWords(d, r, 1);
    d += "\"/>\n";
    d += "  </receipt>\n";
  }
  d += "</ledger>\n";
  return d;
}

// A message catalogue in the format of the error messenger: records of fifteen
// small child elements.
inline std::string MakeCatalogue(unsigned records = 12, std::uint64_t seed = 7) {
  Rng r(seed);
  std::string d = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<messages>\n";
  // Text goes in as given, so any entities already in it stay entities and are not escaped again.
  auto field = [&d](std::string_view tag, std::string_view text) {
    d += "    <";
    d += tag;
    d += '>';
    d += text;
    d += "</";
    d += tag;
    d += ">\n";
  };
  for (unsigned i = 0; i < records; ++i) {
    d += "  <record>\n";
    // Record i gets code 160000+i, so codes are unique and ascending.
    field("code", std::to_string(160000 + i));
    std::string problem = "Could not connect to the database server &quot;%s&quot;: ";
    AppendWords(problem, r, 8);
    field("problem", problem);
    std::string solution = "Check that the server workstation is switched on &amp; reachable. ";
    AppendWords(solution, r, 10);
    field("solution", solution);
    // These two children are always empty elements.
    d += "    <problemheading/>\n    <solutionheading/>\n";
    field("area", "Database");
    field("internal_description", "Test connect failed (" + std::to_string(i) + ")");
    field("internal_message", "dbconnect");
    std::string notes;
    AppendWords(notes, r, 5);
    field("notes", notes);
    field("functionality", "Connection test");
    // hide_code is "true" for odd i.
    field("hide_code", i % 2 ? "true" : "false");
    // help_id is i*10, which makes record 0 get 0.
    field("help_id", std::to_string(i * 10));
    field("dont_show_me_again_text", "Don&apos;t show this message again");
    field("show_dont_show_me_again", "true");
    // show_kb_link is "false" when i is a multiple of 3.
    field("show_kb_link", i % 3 ? "true" : "false");
    d += "  </record>\n";
  }
  d += "</messages>\n";
  return d;
}

// A rich label caption of about 300 bytes, as the label hands it to the model (root element
// named after the label's class): formatting tags with a few attributes, entities, a link.
inline std::string MakeCaption() {
  // The text is fixed, with no generator, so every call returns the same bytes.
  return "<TKVPOSRichLabel><b>Connection test failed</b><br/>The database server "
         "&quot;LEDGER01&quot; did not answer. <f name=\"Tahoma\" size=\"+2\">Check</f> "
         "the cable &amp; the firewall, then <a source=\"shell\" href=\"http://support/kb/160003\">read "
         "more</a>.<br/><c ref=\"clRed\">Error 160003</c></TKVPOSRichLabel>";
}

}  // namespace rudoz::xml::bench
