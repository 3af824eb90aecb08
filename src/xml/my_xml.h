#pragma once
// The product's XML model: a node tree after the W3C DOM numbering of node kinds, a one-pass
// parser and a writer for plain, indented and canonical text. This header includes all of it.
//
// Texts are Windows-1252 bytes (std::string / std::string_view). Canonical output of a whole
// document is UTF-8. A character reference names a Unicode code point: it decodes to the
// Windows-1252 byte of that code point (nothing when the code page has none), and the writer
// refers to non-ASCII bytes by their code points.
//
// Ownership, in C++ terms:
//  - a node sits in at most one owning list: a parent's child list, an element's attribute
//    list, a document's spare-node cache, or a TMyXMLNodeList made with ownsNodes = true;
//    the list frees it;
//  - factory operations and RemoveChild / ReplaceChild hand nodes to the caller as
//    std::unique_ptr; AppendChild and friends take them back (raw pointer, or unique_ptr&&);
//  - CoMyXMLDocument::Create, LoadXMLDocument and CloneNode return nodes owned by the orphan
//    registry until they are inserted under a parent (or deleted by the caller; a registered
//    node may be deleted with `delete`); the registry frees the rest when the program ends;
//  - appending a node that already sits in a tree moves it (it is removed from its old parent
//    first); a node cannot be appended below itself;
//  - a node's owner document is a checked reference: a node that outlives its document answers
//    OwnerDocument() == nullptr. A removed node keeps its old parent reference (ParentNode()),
//    but that pointer is only an address once the old parent is gone: the model itself never
//    follows the parent of a node that is not in its parent's child list.
#include "xml/character_nodes.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/node.h"
#include "xml/node_list.h"
#include "xml/orphan_registry.h"
#include "xml/text.h"
#include "xml/types.h"
