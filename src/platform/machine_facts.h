#pragma once
// The facts a machine states about the programs outside the tool (how the firewall
// administration object is set up, whether the firewall manager is there, ...), as
// section/key/value text. The stand-ins of those programs read them; the probes never do.
#include <string>
#include <string_view>

namespace rudoz::platform {

class IMachineFacts {
 public:
  virtual ~IMachineFacts() = default;
  // The value stated under section and key (both matched without regard to case), else def.
  virtual std::string Get(std::string_view section, std::string_view key, std::string_view def = {}) const = 0;
};

}  // namespace rudoz::platform
