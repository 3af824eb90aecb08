// rudoz-standin-helper.exe: the programs outside the tool that a Windows machine made to stand
// for a workstation needs (the checks run it under Wine):
//   (started by the service control manager)   a service in the state of its start argument
//                                                (its image path's own arguments are ignored)
//   --start-service <name> <state>               starts an installed service in that state
//   --window <class name>                        owns a top-level window of that class
//   --hold <path>                                holds a file open without sharing
#include <cstring>
#include <iostream>
#include <string>

#include "platform/win32/windows_standin_process.h"

int main(int argc, char** argv) {
  namespace w = rudoz::platform::win32;
  if (argc == 4 && std::strcmp(argv[1], "--start-service") == 0) {
    std::string message;
    if (w::StartServiceInState(argv[2], argv[3], message)) return 0;
    std::cerr << message << '\n';
    return 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--window") == 0) {
    w::OwnWindow(argv[2]);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
    if (w::HoldFile(argv[2])) return 0;
    std::cerr << "cannot open " << argv[2] << '\n';
    return 1;
  }
  // Started by the service control manager, with the image path's own arguments if it has any.
  if (w::ServeAsService()) return 0;
  std::cerr << "usage: rudoz-standin-helper --start-service <name> <state> | --window <class> | --hold <path>\n";
  return 2;
}
