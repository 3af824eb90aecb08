#pragma once
// What the test-connect dialog's OK does, without the window: the two empty-name errors, or a
// connection to the company data on the server workstation with the answer the dialog shows.
#include <string>
#include <string_view>

namespace rudoz::connect {

class TNDBSQLConnection;

struct TTestConnectAnswer {
  bool Connected = false;  // true: the information box; false: an error box
  std::string Text;
};

TTestConnectAnswer TestConnect(TNDBSQLConnection& connection, std::string_view companyData,
                               std::string_view computerName, int timeOut, bool memoryLink);

// The local computer's name as the dialog fills it in: empty when Windows cannot tell it in a
// 17-character buffer.
std::string DialogComputerName();

}  // namespace rudoz::connect
