#pragma once
// Descriptor areas: allocation with or without indicators, data buffers for a described area,
// and the conversions between descriptor entries and protocol values (both directions).
#include <cstdint>
#include <string>

#include "dbwire/wire.h"
#include "platform/db_client_abi.h"

namespace rudoz::dblib {

dbabi::SQLDA* AllocDescriptor(std::uint32_t entries, bool indicators);
dbabi::SQLDA* FillDescriptor(dbabi::SQLDA* da);
void FreeDescriptor(dbabi::SQLDA* da);

// Describes a column or variable into an entry (type, length, name cut to 30 characters).
void DescribeEntry(dbabi::SQLVAR& v, const dbwire::Column& c);

// Stores a value into an entry's buffer as its type asks; sets the indicator (-1 null, 0, or the
// full length when the buffer was too small).
void StoreValue(dbabi::SQLVAR& v, const dbwire::Value& value);

// Reads an input entry as a value (null by indicator or without data).
dbwire::Value ReadValue(const dbabi::SQLVAR& v);

// The text of an entry (for option values and names).
std::string EntryText(const dbabi::SQLVAR& v);
// Stores text into an entry of a text type, cut to its buffer.
void StoreText(dbabi::SQLVAR& v, const std::string& text);

// "2008-12-03 07:58:10.123456" (or a date or a time alone) into the timestamp structure.
bool ParseTimestamp(const std::string& text, dbabi::SQLDATETIME& out);
std::string FormatTimestamp(const dbabi::SQLDATETIME& t);

}  // namespace rudoz::dblib
