#include "ui/rich_markup_text.h"

namespace rudoz::ui {
namespace {

std::string WhiteSpace(std::string_view caption, bool preserve) {
  std::string out;
  out.reserve(caption.size() + caption.size() / 8);
  if (preserve) {
    for (std::size_t i = 0; i < caption.size(); ++i) {
      const char c = caption[i];
      if (c == '\t') {
        out += "<tab/>";
      } else if (c == '\r') {
        if (i + 1 < caption.size() && caption[i + 1] == '\n') ++i;
        out += "<br/>";
      } else if (c == '\n') {
        out += "<br/>";
      } else {
        out += c;
      }
    }
    return out;
  }
  for (char c : caption) {
    if (c >= 1 && c <= 31) c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// The protected forms: entities and the start of numeric references stay as written.
constexpr std::string_view kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#"};

std::size_t EntityAt(std::string_view text, std::size_t i) {
  for (std::string_view entity : kEntities)
    if (text.compare(i, entity.size(), entity) == 0) return entity.size();
  return 0;
}

}  // namespace

RichMarkupText GetLabelText(std::string_view caption, bool preserveWhiteSpace, bool showAccelChar) {
  RichMarkupText result;
  std::string text = WhiteSpace(caption, preserveWhiteSpace);
  if (!showAccelChar) {
    result.Text = std::move(text);
    return result;
  }
  // The entities are whole tokens here; the product protects them with placeholder control
  // characters instead, which would corrupt a caption that holds such characters itself.
  std::size_t accel = std::string::npos;  // position of the "&" before the accelerator
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      ++i;
    } else if (std::size_t n = EntityAt(text, i)) {
      i += n;
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      i += 2;
    } else {
      if (i + 1 < text.size()) accel = i;
      ++i;
    }
  }
  std::string& out = result.Text;
  out.reserve(text.size() + 7);
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
    } else if (std::size_t n = EntityAt(text, i)) {
      out.append(text, i, n);
      i += n;
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      i += 2;
    } else if (i == accel) {
      result.Accelerator = text[i + 1];
      out += "<u>";
      out += text[i + 1];
      out += "</u>";
      i += 2;
    } else {
      ++i;
    }
  }
  return result;
}

}  // namespace rudoz::ui
