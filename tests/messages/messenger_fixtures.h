#pragma once
// A messenger over a small catalogue, a message form that records what it was asked to show and
// answers as told, and a settings folder of the test's own.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "messages/error_messenger.h"
#include "xml/my_xml.h"

namespace rudoz::messages::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rudoz-messages-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct RecordingForm {
  std::vector<TKVMessageDlgInfo> shown;
  int answer = mrOk;
  bool tick = false;
  MessageDlgShower Shower() {
    return [this](TKVMessageDlgInfo& info) {
      shown.push_back(info);
      if (!info.CheckBoxText.empty() && !info.CheckBoxChecked) info.CheckBoxChecked = tick;
      return answer;
    };
  }
};

inline void LoadCatalogue(TErrorMessenger& m, const std::string& records) {
  std::unique_ptr<xml::TMyXMLDocument> doc(xml::LoadXMLDocument("<messages>" + records + "</messages>"));
  m.LoadFromDocument(*doc);
}

}  // namespace rudoz::messages::testing
