#pragma once
// The table-schema tree of a document: tables with typed fields, primary keys and the keys that
// link a table to its parent, grouped into one tree under a root table. The SQL connection
// creates its work tables from the root table's primary key. Every misuse of the tree raises
// std::runtime_error with the tree's own message and leaves the tree as it was.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nativedb/non_interfaced_object.h"

namespace rudoz::nativedb {

class TSQLTableTreeNode;

enum TSQLFieldType : std::uint8_t { sftString, sftInteger, sftBoolean, sftDouble, sftLargeint, sftDate };
std::string_view SQLFieldTypeName(TSQLFieldType type);  // "String", "Integer", ...
// Bytes a field of the type takes in the table's record.
int SQLFieldRecordSize(TSQLFieldType type);

// The parts of a document a table describes.
enum TSQLScope : std::uint8_t {
  scHeader,
  scDocBillTo,
  scDocShipTo,
  scDescLong,
  scMultiVendor,
  scMultiStore,
  scDocItem,
  scDocItemDesc,
  scDocTender,
  scEFT,
  scKeywords,
  scMasterLink,
  scDetailLink,
  scExtension,
  scStatistics,
  scKVFSLink,
  scEditHistory,
};
inline constexpr int kSQLScopeCount = 17;
std::string_view SQLScopeName(std::uint8_t scope);  // empty above 16

// How a table hangs on its parent: the root has kind 0; link tables (kind 3) hang on the root.
using TSQLLinkKind = std::uint8_t;
inline constexpr TSQLLinkKind lkRoot = 0;
inline constexpr TSQLLinkKind lkLinkTable = 3;

// Field identifiers: 0 none (a link key), -1 the table's identity field, positive values index the
// table's field mapping.
inline constexpr std::int32_t kIdentityFieldId = -1;

class TSQLField : public TNonInterfacedObject {
 public:
  // Raises "Field name should not be empty." for an empty name.
  TSQLField(std::string name, TSQLFieldType type, std::int32_t fieldId = 0, std::int32_t length = 0);
  // A field of the same name, type, identifier and length, not yet in a table.
  std::unique_ptr<TSQLField> Copy() const;

  const std::string& Name() const { return name_; }
  TSQLFieldType FieldType() const { return type_; }
  std::int32_t FieldId() const { return fieldId_; }
  std::int32_t Length() const { return length_; }
  std::int32_t Offset() const { return offset_; }  // -1 until added to a table
  TSQLTableTreeNode* Table() const { return table_; }
  // The interface that stands for this field; the field itself unless a model attaches its own.
  platform::IUnknown* Intf() const { return intf_; }
  void SetIntf(platform::IUnknown* intf) { intf_ = intf; }

 private:
  friend class TSQLTableTreeNode;
  std::string name_;
  TSQLFieldType type_;
  std::int32_t fieldId_;
  std::int32_t length_;
  std::int32_t offset_ = -1;
  TSQLTableTreeNode* table_ = nullptr;
  platform::IUnknown* intf_ = this;
};

class TSQLTableTreeNode : public TNonInterfacedObject {
 public:
  // Raises "Table name should not be empty." for an empty name; the alias is the name when
  // none is given.
  explicit TSQLTableTreeNode(std::string name, std::string alias = {}, std::uint8_t scope = scHeader);
  ~TSQLTableTreeNode() override;

  const std::string& Name() const { return name_; }
  const std::string& Alias() const { return alias_; }
  std::uint8_t Scope() const { return scope_; }

  TSQLField& AddField(std::unique_ptr<TSQLField> field);
  TSQLField& AddField(std::string name, TSQLFieldType type, std::int32_t fieldId = 0, std::int32_t length = 0);
  void SetPrimaryKey(const std::vector<std::string>& names);
  void BuildFieldMapping();
  // The field with a positive identifier from the mapping; none outside it.
  TSQLField* FieldById(std::int32_t fieldId) const;
  TSQLField* FindField(std::string_view name) const;  // ignoring case
  // Entries of the mapping: the largest positive identifier + 1.
  std::int32_t MappingSize() const { return mappingSize_; }

  const std::vector<std::unique_ptr<TSQLField>>& Fields() const { return fields_; }
  const std::vector<TSQLField*>& PrimaryKey() const { return primaryKey_; }
  const std::vector<TSQLField*>& LinkKeys() const { return linkKeys_; }
  TSQLTableTreeNode* Parent() const { return parent_; }
  TSQLLinkKind LinkKind() const { return linkKind_; }
  const std::vector<std::unique_ptr<TSQLTableTreeNode>>& Children() const { return children_; }
  TSQLField* IdentityField() const { return identityField_; }
  int GroupNumber() const { return groupNumber_; }
  int ParentGroupNumber() const { return parentGroupNumber_; }
  int RecordSize() const { return recordSize_; }
  platform::IUnknown* Intf() const { return intf_; }
  void SetIntf(platform::IUnknown* intf) { intf_ = intf; }

 private:
  friend class TSQLSchema;
  std::string name_;
  std::string alias_;
  std::uint8_t scope_;
  std::vector<std::unique_ptr<TSQLField>> fields_;
  std::vector<TSQLField*> primaryKey_;
  std::vector<TSQLField*> linkKeys_;
  TSQLTableTreeNode* parent_ = nullptr;
  TSQLLinkKind linkKind_ = lkRoot;
  std::vector<std::unique_ptr<TSQLTableTreeNode>> children_;
  TSQLField* identityField_ = nullptr;
  int groupNumber_ = 0;
  int parentGroupNumber_ = -1;
  // Identifier -> field for the positive identifiers; kept sparse, so that a large identifier
  // costs one entry rather than a table that long.
  std::map<std::int32_t, TSQLField*> fieldMapping_;
  std::int32_t mappingSize_ = 0;
  int recordSize_ = 0;
  platform::IUnknown* intf_ = this;
};

class TSQLSchema : public TNonInterfacedObject {
 public:
  TSQLSchema() = default;
  ~TSQLSchema() override;

  // Makes a schema of a derived class and runs its construction (DefineTables, then
  // AddLinkTables when a root exists): virtual calls do not reach a derived class from inside
  // the base constructor, so the construction runs once the object is complete.
  template <class T, class... A>
  static std::unique_ptr<T> Create(A&&... args) {
    auto schema = std::make_unique<T>(std::forward<A>(args)...);
    schema->Construct();
    return schema;
  }

  // Slot-ordered operations.
  virtual void DefineTables() = 0;  // 0
  virtual void AddLinkTables();     // 1
  virtual void Construct();         // 2, the constructor's work

  // Adds a table under the table named parentName (none for the root); the schema owns it.
  TSQLTableTreeNode& AddTable(std::unique_ptr<TSQLTableTreeNode> table, const std::string& parentName,
                              TSQLLinkKind linkKind);

  TSQLTableTreeNode* Root() const { return root_.get(); }
  int GroupCounter() const { return groupCounter_; }
  TSQLTableTreeNode* FindTable(std::string_view name) const;  // alias or name, ignoring case
  TSQLTableTreeNode* FindTableByScope(std::uint8_t scope) const;
  TSQLField* FindField(std::uint8_t scope, std::int32_t fieldId) const;
  TSQLField* FindFieldAnywhere(std::int32_t fieldId, bool includeLinkTables) const;
  // The interfaces that stand for a scope's table and for a field; none when absent.
  platform::IUnknown* TableIntf(std::uint8_t scope) const;
  platform::IUnknown* FieldIntf(std::uint8_t scope, std::int32_t fieldId) const;

 private:
  std::unique_ptr<TSQLTableTreeNode> root_;
  int groupCounter_ = 0;
};

}  // namespace rudoz::nativedb
