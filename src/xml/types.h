#pragma once
// Node kinds, output options, error codes, exceptions and the parse error record of the XML model.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rudoz::xml {

// Node kinds
using NodeType = std::uint32_t;
inline constexpr NodeType ntInvalid = 0;
inline constexpr NodeType ntElement = 1;
inline constexpr NodeType ntAttribute = 2;
inline constexpr NodeType ntText = 3;
inline constexpr NodeType ntCData = 4;
inline constexpr NodeType ntEntityReference = 5;
inline constexpr NodeType ntEntity = 6;
inline constexpr NodeType ntProcessingInstruction = 7;
inline constexpr NodeType ntComment = 8;
inline constexpr NodeType ntDocument = 9;
inline constexpr NodeType ntDocType = 10;
inline constexpr NodeType ntDocumentFragment = 11;
inline constexpr NodeType ntNotation = 12;

// "INVALID", "ELEMENT", ..., "NOTATION", indexed by node type.
extern const std::string_view NodeTypeNames[13];

// Output options

using TMyXMLWriteOptions = unsigned;
inline constexpr TMyXMLWriteOptions xoContentOnly = 1;
inline constexpr TMyXMLWriteOptions xoCanonical = 2;
inline constexpr TMyXMLWriteOptions xoWithComments = 4;
inline constexpr TMyXMLWriteOptions xoIndent = 8;

// Errors

// Error codes of EMyXMLException and of the parse error record.
enum TMyXMLErrorCode : int {
  xeOperationNotSupported = 0,  // "This operation can not be performed with a Node of type %s"
  xeNodeTypeNotSupported = 2,   // "NodeType=%s not supported"
  xeDocTypeMismatch = 3,
  xeMultipleRoots = 4,
  xeMultipleDocTypes = 5,
  xeNoClosingQuote = 7,
  xeNoOpeningQuote = 8,
  xeNoEquals = 9,
  xeBadComment = 10,
  xeBadClosingTag = 11,
  xeBadElement = 12,
  xeNoElementName = 13,
  xeTagMismatch = 14,
  xeBadProcessingInstruction = 15,
  xeNoDocument = 17,
  xeNoRootElement = 18,
  xeBadCData = 19,
  xeBadDocType = 20,
  xeCannotReplace = 21,
  xeSortedList = 32,
  xeUnclosedTags = 33,
  xeNotAnXMLError = 65535,  // parse record code of an error that is not an EMyXMLException
};

// The model's own errors: a message and an integer code.
class EMyXMLException : public std::runtime_error {
 public:
  EMyXMLException(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

// The "plain error" of character reference decoding ("Missing ';' in the character format:
// &#%s"); it is not an XML error (parse record code 65535).
class EMyXMLConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the last ParseXML / LoadXML found wrong.
struct TMyXMLParseError {
  std::uint32_t Position = 0;  // offset of the parser in the text, from 0
  std::string Excerpt;         // up to 100 characters from 50 before the position
  std::string Reason;          // the error message
  std::uint32_t Code = 0;      // TMyXMLErrorCode, 65535 for other errors
  std::uint32_t Line = 0;      // 1 + the CR characters before the position
  std::uint32_t Column = 0;    // characters after the last such CR up to the position

  void Reset() { *this = TMyXMLParseError{}; }
};

}  // namespace rudoz::xml
