#include "platform/url_protocol.h"

namespace rudoz::platform {

const GUID CLSID_RudozProtocolHandler = MakeGuid("{662E7FAE-5C17-491C-AD9D-98C1F66CC6A0}");
const GUID IID_RudozProtocolHandler = MakeGuid("{B2A4079F-B94B-4C14-A10E-77FE29C1ECD2}");
const GUID IID_IInternetProtocolRoot = MakeGuid("{79EAC9E3-BAF9-11CE-8C82-00AA004BA90B}");

}  // namespace rudoz::platform
