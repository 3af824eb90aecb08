#pragma once
// Descriptions of result columns and host variables: the layer's field type, the library type
// the buffer is bound as, and where the value sits in a row buffer. Variable definitions also
// own the buffer that holds the variables' values.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rudoz::nativedb {

enum TNativeFieldType : std::uint8_t {
  nftUnknown = 0,
  nftString = 1,
  nftInteger = 2,
  nftLargeInt = 3,
  nftFloat = 4,
  nftCurrency = 5,
  nftDate = 6,
  nftTime = 7,
  nftDateTime = 8,
  nftBoolean = 9,
  nftBytes = 10,
  nftMemo = 11,
  nftBlob = 12,
};

inline bool IsLongFieldType(TNativeFieldType t) { return t == nftMemo || t == nftBlob; }

class TNativeFieldDefs;

class TNativeFieldDef {
 public:
  std::string Name;
  TNativeFieldType FieldType = nftUnknown;
  std::int16_t SQLType = 0;  // the library type code the buffer is bound as
  int Size = 0;              // bytes in a row buffer
  int DisplaySize = 0;
  int Precision = 0;
  int Scale = 0;
  bool Nullable = false;

  int Index() const { return index_; }
  int Offset() const { return offset_; }
  TNativeFieldDefs* Owner() const { return owner_; }

 private:
  friend class TNativeFieldDefs;
  TNativeFieldDefs* owner_ = nullptr;
  int index_ = 0;
  int offset_ = 0;
};

class TNativeFieldDefs {
 public:
  TNativeFieldDefs() = default;
  virtual ~TNativeFieldDefs() = default;
  TNativeFieldDefs(const TNativeFieldDefs&) = delete;
  TNativeFieldDefs& operator=(const TNativeFieldDefs&) = delete;

  virtual void Clear();
  // Appends a definition; its index is its position, its offset the sum of the earlier sizes
  // (the definition's Size must be set before it is added).
  TNativeFieldDef& Add(TNativeFieldDef def);
  void Delete(int index);

  int Count() const { return static_cast<int>(defs_.size()); }
  TNativeFieldDef* Get(int index) const;     // null out of range
  int IndexOf(std::string_view name) const;  // first match ignoring case, -1 when absent
  TNativeFieldDef* Find(std::string_view name) const;
  int TotalSize() const;
  bool HasLongFields() const;
  // The name, or the name with "_1", "_2", ... appended, whichever no definition has yet.
  std::string UniqueName(const std::string& name) const;

 private:
  void Renumber();
  std::vector<std::unique_ptr<TNativeFieldDef>> defs_;
};

class TNativeVariableDefs : public TNativeFieldDefs {
 public:
  void Clear() override;
  // A zeroed buffer of the total size, replacing the previous one.
  void AllocateBuffer();
  void ZeroBuffer();
  std::uint8_t* Buffer() { return buffer_.data(); }
  std::size_t BufferSize() const { return buffer_.size(); }
  bool Described() const { return described_; }
  void SetDescribed(bool v) { described_ = v; }
  // Per variable: its null indicator and, for long types, the value itself.
  std::vector<std::int16_t> Indicators;
  std::vector<std::string> LongValues;

 private:
  std::vector<std::uint8_t> buffer_;
  bool described_ = false;
};

}  // namespace rudoz::nativedb
