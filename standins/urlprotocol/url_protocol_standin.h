#pragma once
// The stand-in for the product's URL protocol handler ("rudoz:" links): its Start answers
// success and records the address in the platform's journal as
//   UrlProtocol.Start "<address>"
// It is created only when the workstation registers its class.

namespace rudoz::standins {

// Registers the class with the platform's COM (repeating it is harmless).
void RegisterUrlProtocolStandIn();

}  // namespace rudoz::standins
