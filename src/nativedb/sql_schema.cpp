/*
 * Builds and searches a schema, which is a tree of table nodes. Each node holds fields with their
 * record offsets, a primary key, link keys and a group number. Construct calls DefineTables and
 * then, if a root exists, hangs two entity-link tables under it. AddTable checks a node against
 * the tree before attaching it. The first table must be the root. Each later one needs an unused
 * scope, an unused alias, a keyed parent and as many link keys (fields with id 0) as the parent
 * has key fields. Lookups walk the tree depth first. Names match without regard to case, and ids
 * go through each node's mapping.
 */
#include "nativedb/sql_schema.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "nativedb/sql_texts.h"
#include "platform/format.h"
#include "platform/ignore_case.h"

namespace rudoz::nativedb {

namespace {

[[noreturn]] void Raise(std::string_view format, std::initializer_list<platform::FormatArg> args) {
  throw std::runtime_error(platform::Format(format, args));
}

constexpr std::array<std::string_view, 6> kFieldTypeNames = {"String", "Integer",  "Boolean",
                                                             "Double", "Largeint", "Date"};
constexpr std::array<std::string_view, kSQLScopeCount> kScopeNames = {
    "Header",     "DocBillTo",   "DocShipTo",  "DescLong", "MultiVendor", "MultiStore",
    "DocItem",    "DocItemDesc", "DocTender",  "EFT",      "Keywords",    "MasterLink",
    "DetailLink", "Extension",   "Statistics", "KVFSLink", "EditHistory"};

// Depth first from node, the node before its children; stops at the first table that pred takes.
template <class Pred>
TSQLTableTreeNode* FindInTree(TSQLTableTreeNode* node, const Pred& pred) {
  if (node == nullptr) return nullptr;
  if (pred(*node)) return node;
  for (const auto& child : node->Children())
    if (TSQLTableTreeNode* found = FindInTree(child.get(), pred)) return found;
  return nullptr;
}

}  // namespace

std::string_view SQLFieldTypeName(TSQLFieldType type) {
  return type < kFieldTypeNames.size() ? kFieldTypeNames[type] : std::string_view();
}

int SQLFieldRecordSize(TSQLFieldType type) {
  switch (type) {
    case sftString:
    case sftInteger:
      return 4;  // a string is held by reference
    case sftBoolean:
      return 1;
    case sftDouble:
    case sftLargeint:
    case sftDate:
      return 8;
  }
  // A type outside the switch takes no room, and AddField gives it no offset.
  return 0;
}

std::string_view SQLScopeName(std::uint8_t scope) {
  return scope < kScopeNames.size() ? kScopeNames[scope] : std::string_view();
}

// ---- TSQLField ----

TSQLField::TSQLField(std::string name, TSQLFieldType type, std::int32_t fieldId, std::int32_t length)
    : name_(std::move(name)), type_(type), fieldId_(fieldId), length_(length) {
  if (name_.empty()) throw std::runtime_error(sqltexts::kFieldNameEmpty);
  // The largest integer asks for an unbounded text: no declared length.
  if (type_ == sftString && length_ == std::numeric_limits<std::int32_t>::max()) length_ = 0;
}

std::unique_ptr<TSQLField> TSQLField::Copy() const {
  return std::make_unique<TSQLField>(name_, type_, fieldId_, length_);
}

// ---- TSQLTableTreeNode ----

TSQLTableTreeNode::TSQLTableTreeNode(std::string name, std::string alias, std::uint8_t scope)
    : name_(std::move(name)), alias_(std::move(alias)), scope_(scope) {
  if (name_.empty()) throw std::runtime_error(sqltexts::kTableNameEmpty);
  // The alias falls back to the name, so FindTable can match every node by its alias.
  if (alias_.empty()) alias_ = name_;
}

TSQLTableTreeNode::~TSQLTableTreeNode() = default;

TSQLField& TSQLTableTreeNode::AddField(std::unique_ptr<TSQLField> field) {
  if (!field || field->Name().empty()) Raise(sqltexts::kAddEmptyField, {name_});
  // Names are compared without regard to case, so "Total" and "TOTAL" cannot both be added.
  if (FindField(field->Name()) != nullptr) Raise(sqltexts::kFieldExists, {field->Name(), name_});
  field->table_ = this;
  // If more than one field carries the identity id, the last one added becomes the identity field.
  if (field->FieldId() == kIdentityFieldId) identityField_ = field.get();
  if (const int size = SQLFieldRecordSize(field->FieldType()); size > 0) {
    // Fields are packed with no alignment. Adding String, Boolean and Double gives offsets 0, 4
    // and 5 and a record size of 13.
    field->offset_ = recordSize_;
    recordSize_ += size;
  }
  fields_.push_back(std::move(field));
  return *fields_.back();
}

TSQLField& TSQLTableTreeNode::AddField(std::string name, TSQLFieldType type, std::int32_t fieldId,
                                       std::int32_t length) {
  return AddField(std::make_unique<TSQLField>(std::move(name), type, fieldId, length));
}

void TSQLTableTreeNode::SetPrimaryKey(const std::vector<std::string>& names) {
  // Every name is checked before any is appended, so a bad list leaves the key as it was.
  std::vector<TSQLField*> keys;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) Raise(sqltexts::kPrimaryKeyEmptyName, {name_, static_cast<int>(i)});
    TSQLField* field = FindField(names[i]);
    if (field == nullptr) Raise(sqltexts::kFieldMissing, {name_, names[i]});
    keys.push_back(field);
  }
  // The new fields are appended, so a second call extends the key rather than replacing it.
  primaryKey_.insert(primaryKey_.end(), keys.begin(), keys.end());
}

void TSQLTableTreeNode::BuildFieldMapping() {
  fieldMapping_.clear();
  std::int32_t largest = 0;
  for (const auto& field : fields_) {
    // Ids of 0 or below are never mapped, so link-key fields cannot be found by id. If two fields
    // share a positive id, the later one wins.
    if (field->FieldId() <= 0) continue;
    largest = std::max(largest, field->FieldId());
    fieldMapping_[field->FieldId()] = field.get();
  }
  // With ids 3 and 7, the size is 8, and FieldById refuses 8 and above before searching. With no
  // positive ids, the size is 1 and every lookup returns null.
  mappingSize_ = largest + 1;
}

TSQLField* TSQLTableTreeNode::FieldById(std::int32_t fieldId) const {
  if (fieldId < 1 || fieldId >= mappingSize_) return nullptr;
  auto it = fieldMapping_.find(fieldId);
  return it == fieldMapping_.end() ? nullptr : it->second;
}

TSQLField* TSQLTableTreeNode::FindField(std::string_view name) const {
  for (const auto& field : fields_)
    if (platform::EqualsIgnoreCase(field->Name(), name)) return field.get();
  return nullptr;
}

// ---- TSQLSchema ----

TSQLSchema::~TSQLSchema() = default;

void TSQLSchema::Construct() {
  DefineTables();
  if (root_) AddLinkTables();
}

void TSQLSchema::AddLinkTables() {
  struct LinkTable {
    const char* alias;
    std::uint8_t scope;
    std::int32_t masterId, detailId;
  };
  // In the master link, MasterSID has id 0 and is the only link key, so the root needs a one-field
  // key or AddTable throws. Its link key equals the first key field, so it shares the root's
  // group. In the detail link, the link key is DetailSID, which is not the first key field, so
  // that table gets a new group.
  for (const LinkTable& t : {LinkTable{sqltexts::kMasterLinkAlias, scMasterLink, 0, 407},
                             LinkTable{sqltexts::kDetailLinkAlias, scDetailLink, 405, 0}}) {
    auto table = std::make_unique<TSQLTableTreeNode>(sqltexts::kEntityLink, t.alias, t.scope);
    table->AddField("MasterSID", sftLargeint, t.masterId);
    table->AddField("DetailSID", sftLargeint, t.detailId);
    table->AddField("LinkType", sftInteger, 412);
    table->AddField("MasterEntity", sftInteger, 406);
    table->AddField("DetailEntity", sftInteger, 408);
    table->SetPrimaryKey({"MasterSID", "DetailSID"});
    AddTable(std::move(table), root_->Alias(), lkLinkTable);
  }
}

TSQLTableTreeNode& TSQLSchema::AddTable(std::unique_ptr<TSQLTableTreeNode> table, const std::string& parentName,
                                        TSQLLinkKind linkKind) {
  if (!table) throw std::invalid_argument("AddTable: no table");
  // The mapping is built only here, so fields added to a node after AddTable cannot be found by
  // id.
  table->BuildFieldMapping();
  if (table->PrimaryKey().empty()) Raise(sqltexts::kNoPrimaryKey, {table->Name()});
  // The alias is checked against both the aliases and the names already in the tree.
  if (root_ && FindTable(table->Alias()) != nullptr) Raise(sqltexts::kTableExists, {table->Alias()});

  if (!root_) {
    if (linkKind != lkRoot) throw std::runtime_error(sqltexts::kFirstNotRoot);
    table->linkKind_ = lkRoot;
    // The root takes the current counter value and parent group -1, and it needs no link keys.
    table->groupNumber_ = groupCounter_;
    table->parentGroupNumber_ = -1;
    root_ = std::move(table);
    return *root_;
  }

  if (linkKind == lkRoot) throw std::runtime_error(sqltexts::kSecondRoot);
  // Each scope may appear only once in the tree.
  if (const TSQLTableTreeNode* same = FindTableByScope(table->Scope())) Raise(sqltexts::kSameScope, {same->Name()});
  TSQLTableTreeNode* parent = FindTable(parentName);
  if (parent == nullptr) Raise(sqltexts::kNoParent, {parentName});
  if (parent->PrimaryKey().empty()) Raise(sqltexts::kParentWithoutKeys, {parent->Name()});

  // Kinds 1 and 2 are detail links. A detail link may not hang under another detail link, and a
  // link table may hang only under the root.
  const bool detail = linkKind == 1 || linkKind == 2;
  if (linkKind == lkLinkTable && parent->LinkKind() != lkRoot)
    Raise(sqltexts::kLinkToNonRoot, {table->Name(), parent->Name()});
  // A kind the tree does not know is refused like a link it cannot make.
  if (linkKind > lkLinkTable || (detail && (parent->LinkKind() == 1 || parent->LinkKind() == 2)))
    Raise(sqltexts::kCannotLink, {table->Name(), parent->Name()});

  std::vector<TSQLField*> linkKeys;
  // Link keys are taken in field order and pair by position with the parent's key fields.
  for (const auto& field : table->Fields())
    if (field->FieldId() == 0) linkKeys.push_back(field.get());
  if (linkKeys.size() != parent->PrimaryKey().size()) throw std::runtime_error(sqltexts::kLinkKeyCount);

  // Nothing below can fail: the tree changes only now.
  table->linkKeys_ = linkKeys;
  table->parentGroupNumber_ = parent->GroupNumber();
  const auto& pk = table->PrimaryKey();
  // Suppose the parent key is (Doc) and the link keys are [Doc]. A child key [Doc, Line] shares
  // the parent's group, while a child key [Line, Doc] gets ++groupCounter_.
  const bool sharesGroup = linkKeys.size() <= pk.size() && std::equal(linkKeys.begin(), linkKeys.end(), pk.begin());
  if (sharesGroup) {
    table->groupNumber_ = parent->GroupNumber();
  } else {
    table->groupNumber_ = ++groupCounter_;
  }
  table->linkKind_ = linkKind;
  table->parent_ = parent;
  // Suppose the parent key is [Doc, Line] and its identity is Line. A detail child without its own
  // identity then takes its second link key. If the parent's identity is not in its key, the child
  // shares the parent's identity pointer, which may be null.
  if (detail && table->identityField_ == nullptr) {
    const auto& parentKeys = parent->PrimaryKey();
    auto at = std::find(parentKeys.begin(), parentKeys.end(), parent->IdentityField());
    const auto position = static_cast<std::size_t>(at - parentKeys.begin());
    if (parent->IdentityField() != nullptr && at != parentKeys.end() && position < linkKeys.size()) {
      table->identityField_ = linkKeys[position];
    } else {
      table->identityField_ = parent->IdentityField();
    }
  }
  // The parent now owns the node. The returned reference stays valid as the vector grows, because
  // it refers to the node and not to the vector slot.
  parent->children_.push_back(std::move(table));
  return *parent->children_.back();
}

TSQLTableTreeNode* TSQLSchema::FindTable(std::string_view name) const {
  return FindInTree(root_.get(), [&](const TSQLTableTreeNode& t) {
    return platform::EqualsIgnoreCase(t.Alias(), name) || platform::EqualsIgnoreCase(t.Name(), name);
  });
}

TSQLTableTreeNode* TSQLSchema::FindTableByScope(std::uint8_t scope) const {
  return FindInTree(root_.get(), [&](const TSQLTableTreeNode& t) { return t.Scope() == scope; });
}

TSQLField* TSQLSchema::FindField(std::uint8_t scope, std::int32_t fieldId) const {
  const TSQLTableTreeNode* table = FindTableByScope(scope);
  return table != nullptr ? table->FieldById(fieldId) : nullptr;
}

TSQLField* TSQLSchema::FindFieldAnywhere(std::int32_t fieldId, bool includeLinkTables) const {
  TSQLField* found = nullptr;
  FindInTree(root_.get(), [&](const TSQLTableTreeNode& t) {
    // Link tables are skipped unless asked for. The search stops at the first node whose mapping
    // has the id, so found keeps that field, or null if no node has it.
    if (t.LinkKind() == lkLinkTable && !includeLinkTables) return false;
    found = t.FieldById(fieldId);
    return found != nullptr;
  });
  return found;
}

platform::IUnknown* TSQLSchema::TableIntf(std::uint8_t scope) const {
  // Only this lookup bounds the scope; FindTableByScope just returns null for a scope no table
  // uses.
  if (scope >= kSQLScopeCount) return nullptr;
  const TSQLTableTreeNode* table = FindTableByScope(scope);
  return table != nullptr ? table->Intf() : nullptr;
}

platform::IUnknown* TSQLSchema::FieldIntf(std::uint8_t scope, std::int32_t fieldId) const {
  const TSQLField* field = FindField(scope, fieldId);
  // If the scope's table lacks the id, any table is searched, link tables included.
  if (field == nullptr) field = FindFieldAnywhere(fieldId, true);
  return field != nullptr ? field->Intf() : nullptr;
}

}  // namespace rudoz::nativedb
