// The schema tree: fields and tables, every error of building the tree (each leaving it as it
// was), groups and identity fields of linked tables, the link tables, look-ups and interfaces.
#include "nativedb/sql_schema.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace rudoz::nativedb {
namespace {

// One field for the Table helper: its name, its type and the id handed to AddField. Across these
// tests -1 marks a table's identity field and 0 a link key, the field that stands for the parent;
// other ids are mapped for look-up by FieldById.
struct FieldDef {
  const char* name;
  TSQLFieldType type;
  std::int32_t id;
};

// Builds a detached table node. Each field is added in the given order, so record offsets follow
// that order; text fields get length 20 and all others 0. The key is set last, by names, because
// SetPrimaryKey looks the names up among fields already added and throws for one it cannot find.
std::unique_ptr<TSQLTableTreeNode> Table(const char* name, const char* alias, std::uint8_t scope,
                                         std::vector<FieldDef> fields, std::vector<std::string> key) {
  auto t = std::make_unique<TSQLTableTreeNode>(name, alias, scope);
  for (const FieldDef& f : fields) t->AddField(f.name, f.type, f.id, f.type == sftString ? 20 : 0);
  t->SetPrimaryKey(key);
  return t;
}

// A document: the root Doc keyed by its identity DocSID; Item (kind 1) keyed by the link to Doc
// first, so it shares Doc's group; Tender (kind 2) keyed with the link last, so it starts a
// group of its own; ItemTax (kind 3) under Item.
class DocSchema : public TSQLSchema {
 public:
  // Root first, as AddTable requires: an empty parent name with lkRoot. Parents are found by name
  // or alias without regard to case, so "doc" reaches Doc. Each child's id-0 field is its link
  // key, and the link-key count must match the key's length, which both children satisfy with one.
  void DefineTables() override {
    AddTable(Table("Doc", "", scHeader, {{"DocSID", sftLargeint, -1}, {"DocNo", sftInteger, 1}}, {"DocSID"}), "",
             lkRoot);
    AddTable(
        Table("DocItem", "Item", scDocItem,
              {{"DocSID", sftLargeint, 0}, {"ItemNo", sftInteger, 2}, {"Qty", sftDouble, 3}}, {"DocSID", "ItemNo"}),
        "Doc", 1);
    AddTable(Table("DocTender", "", scDocTender, {{"TenderNo", sftInteger, 4}, {"DocSID", sftLargeint, 0}},
                   {"TenderNo", "DocSID"}),
             "doc", 2);
  }
};

// Runs f and returns the message of a std::runtime_error it throws, or "(no error)" when it
// returns normally; other exception types are not caught and end the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

// Each field's offset is the sum of the sizes before it, with no padding: text slot 0 + 4 = 4,
// integer +4 = 8, boolean +1 = 9, double +8 = 17, largeint +8 = 25, date +8 = 33, the record size.
// A node built from a name alone has that name as its alias.
TEST(SqlSchema, FieldsAndTheirRecord) {
  struct Case {
    TSQLFieldType type;
    const char* name;
    int offset;
  } cases[] = {{sftString, "String", 0}, {sftInteger, "Integer", 4},    {sftBoolean, "Boolean", 8},
               {sftDouble, "Double", 9}, {sftLargeint, "Largeint", 17}, {sftDate, "Date", 25}};
  TSQLTableTreeNode t("T");
  EXPECT_EQ(t.Alias(), "T");
  for (const Case& k : cases) {
    TSQLField& f = t.AddField(std::string("F") + k.name, k.type);
    EXPECT_EQ(SQLFieldTypeName(k.type), k.name);
    EXPECT_EQ(f.Offset(), k.offset) << k.name;
    EXPECT_EQ(f.Table(), &t);
  }
  EXPECT_EQ(t.RecordSize(), 33);
  // A field never added to a table has no offset, shown as -1.
  EXPECT_EQ(TSQLField("Loose", sftDate).Offset(), -1);

  // The largest integer as a text's length means no declared length.
  EXPECT_EQ(TSQLField("Memo", sftString, 0, std::numeric_limits<std::int32_t>::max()).Length(), 0);
  // The no-length rule applies to text only; an integer keeps the value it was given.
  EXPECT_EQ(TSQLField("Count", sftInteger, 0, std::numeric_limits<std::int32_t>::max()).Length(),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(TSQLField("Name", sftString, 0, 40).Length(), 40);
}

TEST(SqlSchema, ScopeNames) {
  EXPECT_EQ(SQLScopeName(scHeader), "Header");
  EXPECT_EQ(SQLScopeName(scEFT), "EFT");
  EXPECT_EQ(SQLScopeName(scEditHistory), "EditHistory");
  // A scope with no known name yields an empty string, not an error.
  EXPECT_EQ(SQLScopeName(17), "");
}

// The mapping is an array indexed by field id, sized one past the largest id, so a single id of a
// million makes 1,000,001 slots. Ids 0 and -1 are not mapped; the -1 field is reached through
// IdentityField instead.
TEST(SqlSchema, FieldMapping) {
  TSQLTableTreeNode t("T");
  TSQLField& three = t.AddField("Three", sftInteger, 3);
  TSQLField& big = t.AddField("Big", sftInteger, 1'000'000);
  t.AddField("Link", sftInteger, 0);
  TSQLField& identity = t.AddField("Identity", sftLargeint, -1);
  t.BuildFieldMapping();
  EXPECT_EQ(t.MappingSize(), 1'000'001);
  EXPECT_EQ(t.FieldById(3), &three);
  EXPECT_EQ(t.FieldById(1'000'000), &big);
  // Unused slots, the link key, the identity and an id one past the end all come back null.
  for (std::int32_t id : {-1, 0, 1, 2, 4, 1'000'001}) EXPECT_EQ(t.FieldById(id), nullptr) << id;
  EXPECT_EQ(t.IdentityField(), &identity);
  // FindField matches names without regard to case.
  EXPECT_EQ(t.FindField("THREE"), &three);
}

// Each case runs on a freshly built DocSchema and compares the group counter and the root's
// children, fields and key before and after, so a throw that had already changed the tree would
// show up as a changed count.
TEST(SqlSchema, EveryErrorNamesItsCauseAndLeavesTheTreeAsItWas) {
  struct Case {
    const char* message;
    std::function<void(DocSchema&)> act;
  } cases[] = {
      {"Field name should not be empty.", [](DocSchema&) { TSQLField f("", sftInteger); }},
      {"Table name should not be empty.", [](DocSchema&) { TSQLTableTreeNode t(""); }},
      {"Attempt to add empty field to table Doc.",
       [](DocSchema& s) { s.FindTable("Doc")->AddField(std::unique_ptr<TSQLField>()); }},
      {"Field docno already exists in table Doc.",
       [](DocSchema& s) { s.FindTable("Doc")->AddField("docno", sftString); }},
      {"Table Doc: PK #1 has empty name.",
       [](DocSchema& s) {
         // The position in the message counts from zero: the empty second name is PK #1.
         s.FindTable("Doc")->SetPrimaryKey({"DocNo", ""});
       }},
      {"Table Doc: Field Nope doesn't exist.",
       [](DocSchema& s) {
         // A name not among the table's fields is refused the same way.
         s.FindTable("Doc")->SetPrimaryKey({"DocNo", "Nope"});
       }},
      {"Table Keyless must have PRIMARY KEY.",
       [](DocSchema& s) {
         // Even with a valid parent and a free scope, a table without a key is refused.
         s.AddTable(Table("Keyless", "", scEFT, {{"A", sftInteger, 0}}, {}), "Doc", 1);
       }},
      {"Table item is already exists in schema.",
       [](DocSchema& s) {
         // Aliases are compared without regard to case, and the message names the clashing alias
         // as given.
         s.AddTable(Table("Other", "item", scEFT, {{"DocSID", sftLargeint, 0}}, {"DocSID"}), "Doc", 1);
       }},
      {"Table DocTender is already exists in schema.",  // a name found as another table's name
       [](DocSchema& s) {
         // An alias is checked against other tables' names as well as their aliases.
         s.AddTable(Table("X", "DocTender", scEFT, {{"DocSID", sftLargeint, 0}}, {"DocSID"}), "Doc", 1);
       }},
      {"There can be only one Root Table in schema.",
       [](DocSchema& s) {
         // lkRoot is accepted only once per schema.
         s.AddTable(Table("Root2", "", scEFT, {{"A", sftInteger, 1}}, {"A"}), "", lkRoot);
       }},
      {"Table \"DocItem\" with the same scope already exists in schema.",
       [](DocSchema& s) {
         // Each scope may be held by one table; the message quotes the table already holding it.
         s.AddTable(Table("Lines", "", scDocItem, {{"DocSID", sftLargeint, 0}}, {"DocSID"}), "Doc", 1);
       }},
      {"There is no Table \"Nope\" in schema.",
       [](DocSchema& s) {
         // The parent is looked up by name or alias; an unknown one is reported in quotes.
         s.AddTable(Table("EFT", "", scEFT, {{"DocSID", sftLargeint, 0}}, {"DocSID"}), "Nope", 1);
       }},
      {"Table EFT can not be linked to DocItem table. Linking table can be root.",
       [](DocSchema& s) {
         // A link table placed under a non-root table gets a message that adds the root hint.
         s.AddTable(
             Table("EFT", "", scEFT, {{"DocSID", sftLargeint, 0}, {"ItemNo", sftInteger, 0}}, {"DocSID", "ItemNo"}),
             "Item", lkLinkTable);
       }},
      {"Table EFT can not be linked to DocItem table.",
       [](DocSchema& s) {
         // Kind 2 under Item is refused too, here without the hint; the message names the parent
         // by its table name, not its alias.
         s.AddTable(
             Table("EFT", "", scEFT, {{"DocSID", sftLargeint, 0}, {"ItemNo", sftInteger, 0}}, {"DocSID", "ItemNo"}),
             "Item", 2);
       }},
      {"Table EFT can not be linked to DocTender table.",
       [](DocSchema& s) {
         // Kind 1 under DocTender, itself a kind 2 child, is refused as well.
         s.AddTable(
             Table("EFT", "", scEFT, {{"TenderNo", sftInteger, 0}, {"DocSID", sftLargeint, 0}}, {"TenderNo", "DocSID"}),
             "DocTender", 1);
       }},
      {"Table EFT can not be linked to Doc table.",  // a kind the tree does not know
       [](DocSchema& s) {
         s.AddTable(Table("EFT", "", scEFT, {{"DocSID", sftLargeint, 0}}, {"DocSID"}), "Doc", 4);
       }},
      {"Number of link keys should be equal to number of primary keys.",
       [](DocSchema& s) {
         // Two id-0 fields make two link keys against a one-field key.
         s.AddTable(Table("EFT", "", scEFT, {{"DocSID", sftLargeint, 0}, {"Extra", sftInteger, 0}}, {"DocSID"}), "Doc",
                    1);
       }},
      {"Number of link keys should be equal to number of primary keys.",
       [](DocSchema& s) {
         // No id-0 field: zero link keys against one key field.
         s.AddTable(Table("EFT", "", scEFT, {{"N", sftLargeint, 9}}, {"N"}), "Doc", 1);
       }},
  };
  for (const Case& k : cases) {
    auto schema = TSQLSchema::Create<DocSchema>();
    const int groups = schema->GroupCounter();
    const std::size_t children = schema->Root()->Children().size();
    const std::size_t rootFields = schema->Root()->Fields().size();
    const std::size_t rootKey = schema->Root()->PrimaryKey().size();
    EXPECT_EQ(ErrorOf([&] { k.act(*schema); }), k.message);
    EXPECT_EQ(schema->GroupCounter(), groups) << k.message;
    EXPECT_EQ(schema->Root()->Children().size(), children) << k.message;
    EXPECT_EQ(schema->Root()->Fields().size(), rootFields) << k.message;
    EXPECT_EQ(schema->Root()->PrimaryKey().size(), rootKey) << k.message;
    // No case may leave a table on scEFT behind, even those that fail after the table was built.
    EXPECT_EQ(schema->FindTableByScope(scEFT), nullptr) << k.message;
  }
}

// A schema whose DefineTables adds nothing starts with no root; the first AddTable must carry
// lkRoot or it throws and the root stays null.
TEST(SqlSchema, TheFirstTableMustBeTheRoot) {
  class Empty : public TSQLSchema {
   public:
    void DefineTables() override {}
  } schema;
  EXPECT_EQ(ErrorOf([&] {
              schema.AddTable(Table("Doc", "", scHeader, {{"DocSID", sftLargeint, -1}}, {"DocSID"}), "", 1);
            }),
            "First table must be the Root Table.");
  EXPECT_EQ(schema.Root(), nullptr);
  schema.Construct();  // no root: no link tables either
  EXPECT_EQ(schema.Root(), nullptr);
  // Without a root, FindTable returns null.
  EXPECT_EQ(schema.FindTable("elm"), nullptr);
}

// The root is in group 0 and has no parent group (-1). A child whose key starts with its link key
// joins the parent's group; otherwise it takes the next number from the group counter. DocTender's
// key starts with TenderNo, so it gets 1. eld's key starts with MasterSID while its link key is
// DetailSID, so it gets 2; elm's starts with MasterSID, its link key, so it stays in 0.
TEST(SqlSchema, LinkedTablesTakeGroupsKeysAndIdentity) {
  auto schema = TSQLSchema::Create<DocSchema>();
  const TSQLTableTreeNode* doc = schema->Root();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->LinkKind(), lkRoot);
  EXPECT_EQ(doc->GroupNumber(), 0);
  EXPECT_EQ(doc->ParentGroupNumber(), -1);
  EXPECT_EQ(doc->Parent(), nullptr);

  struct Case {
    const char* table;
    TSQLLinkKind kind;
    int group, parentGroup;
    const char* linkKey;
    const char* identity;  // the table's own field named so
  } cases[] = {
      {"Item", 1, 0, 0, "DocSID", "DocSID"},       // key starts with the link: Doc's group
      {"DocTender", 2, 1, 0, "DocSID", "DocSID"},  // key starts elsewhere: a new group
      {"elm", lkLinkTable, 0, 0, "MasterSID", nullptr},
      {"eld", lkLinkTable, 2, 0, "DetailSID", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.table);
    const TSQLTableTreeNode* t = schema->FindTable(k.table);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Parent(), doc);
    EXPECT_EQ(t->LinkKind(), k.kind);
    EXPECT_EQ(t->GroupNumber(), k.group);
    EXPECT_EQ(t->ParentGroupNumber(), k.parentGroup);
    ASSERT_EQ(t->LinkKeys().size(), 1u);
    EXPECT_EQ(t->LinkKeys()[0]->Name(), k.linkKey);
    if (k.identity) {
      ASSERT_NE(t->IdentityField(), nullptr);
      EXPECT_EQ(t->IdentityField(), t->FindField(k.identity));  // its own field, not the parent's
    } else {
      EXPECT_EQ(t->IdentityField(), nullptr);
    }
  }
  // The counter ends at the highest group number handed out, and the two link tables join the root
  // beside Item and DocTender.
  EXPECT_EQ(schema->GroupCounter(), 2);
  EXPECT_EQ(doc->Children().size(), 4u);
}

TEST(SqlSchema, IdentityComesFromTheParentWhenNoLinkKeyStandsForIt) {
  // The parent's identity is not part of its key: the child takes the parent's field itself.
  class S : public TSQLSchema {
   public:
    void DefineTables() override {
      // Doc's key is DocNo, so its identity DocSID lies outside it.
      AddTable(Table("Doc", "", scHeader, {{"DocSID", sftLargeint, -1}, {"DocNo", sftInteger, 1}}, {"DocNo"}), "",
               lkRoot);
      AddTable(Table("Item", "", scDocItem, {{"DocNo", sftInteger, 0}, {"ItemNo", sftInteger, 2}}, {"DocNo", "ItemNo"}),
               "Doc", 1);
      // Note has an id -1 field of its own, which becomes its identity.
      AddTable(
          Table("Note", "", scDescLong, {{"ItemDocNo", sftInteger, 0}, {"NoteSID", sftLargeint, -1}}, {"ItemDocNo"}),
          "Doc", 2);
    }
    // Overrides the hook with nothing, so this schema gets no EntityLink tables from it.
    void AddLinkTables() override {}
  };
  auto schema = TSQLSchema::Create<S>();
  const TSQLTableTreeNode* doc = schema->Root();
  EXPECT_EQ(schema->FindTable("Item")->IdentityField(), doc->FindField("DocSID"));
  // A table with an identity of its own keeps it.
  EXPECT_EQ(schema->FindTable("Note")->IdentityField(), schema->FindTable("Note")->FindField("NoteSID"));
}

// The two link tables share the name EntityLink and the same five fields and key; they differ in
// alias, scope and which of MasterSID or DetailSID has id 0 and so is the link key.
TEST(SqlSchema, LinkTables) {
  auto schema = TSQLSchema::Create<DocSchema>();
  struct Case {
    const char* alias;
    std::uint8_t scope;
    std::int32_t master, detail;
  } cases[] = {{"elm", scMasterLink, 0, 407}, {"eld", scDetailLink, 405, 0}};
  for (const Case& k : cases) {
    const TSQLTableTreeNode* t = schema->FindTableByScope(k.scope);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name(), "EntityLink");
    EXPECT_EQ(t->Alias(), k.alias);
    std::vector<std::string> names;
    // Records name and type name in declaration order, so the order of the fields is checked as
    // well.
    for (const auto& f : t->Fields()) names.push_back(f->Name() + ":" + std::string(SQLFieldTypeName(f->FieldType())));
    EXPECT_EQ(names, (std::vector<std::string>{"MasterSID:Largeint", "DetailSID:Largeint", "LinkType:Integer",
                                               "MasterEntity:Integer", "DetailEntity:Integer"}));
    EXPECT_EQ(t->FindField("MasterSID")->FieldId(), k.master);
    EXPECT_EQ(t->FindField("DetailSID")->FieldId(), k.detail);
    EXPECT_EQ(t->FindField("LinkType")->FieldId(), 412);
    EXPECT_EQ(t->FindField("MasterEntity")->FieldId(), 406);
    EXPECT_EQ(t->FindField("DetailEntity")->FieldId(), 408);
    ASSERT_EQ(t->PrimaryKey().size(), 2u);
    EXPECT_EQ(t->PrimaryKey()[0]->Name(), "MasterSID");
    EXPECT_EQ(t->PrimaryKey()[1]->Name(), "DetailSID");
  }
  // The name finds the first of the two, depth first.
  EXPECT_EQ(schema->FindTable("entitylink"), schema->FindTable("elm"));
}

// Look-ups by scope go through the one table holding that scope; FindFieldAnywhere searches every
// table, and its flag decides whether link tables are included.
TEST(SqlSchema, LookUpsAndInterfaces) {
  auto schema = TSQLSchema::Create<DocSchema>();
  const TSQLTableTreeNode* item = schema->FindTable("Item");
  const TSQLTableTreeNode* elm = schema->FindTable("elm");
  EXPECT_EQ(schema->FindTable("DOCITEM"), item);
  EXPECT_EQ(schema->FindTable("Nope"), nullptr);
  EXPECT_EQ(schema->FindTableByScope(scDocItem), item);
  EXPECT_EQ(schema->FindTableByScope(scEFT), nullptr);
  EXPECT_EQ(schema->FindField(scDocItem, 2), item->FindField("ItemNo"));
  EXPECT_EQ(schema->FindField(scDocItem, 1), nullptr);
  EXPECT_EQ(schema->FindField(scEFT, 2), nullptr);
  EXPECT_EQ(schema->FindFieldAnywhere(3, false), item->FindField("Qty"));
  EXPECT_EQ(schema->FindFieldAnywhere(407, false), nullptr);  // only in a link table
  EXPECT_EQ(schema->FindFieldAnywhere(407, true), elm->FindField("DetailSID"));

  // Without an attached object, a table's interface is the node itself seen as IUnknown; a free or
  // unknown scope gives null.
  EXPECT_EQ(schema->TableIntf(scDocItem), static_cast<const platform::IUnknown*>(item));
  EXPECT_EQ(schema->TableIntf(scEFT), nullptr);
  EXPECT_EQ(schema->TableIntf(17), nullptr);
  EXPECT_EQ(schema->FieldIntf(scDocItem, 3), item->FindField("Qty")->Intf());
  // Not in the scope's table: anywhere, link tables included.
  EXPECT_EQ(schema->FieldIntf(scHeader, 407), elm->FindField("DetailSID")->Intf());
  // An id found nowhere gives null.
  EXPECT_EQ(schema->FieldIntf(scHeader, 999), nullptr);

  // A model may attach its own object for a table.
  TSQLField stand("Stand", sftInteger);
  // SetIntf replaces what TableIntf returns for that scope; the field here serves only as some
  // other IUnknown.
  schema->FindTable("Item")->SetIntf(&stand);
  EXPECT_EQ(schema->TableIntf(scDocItem), &stand);
}

// AddRef and Release return a fixed value rather than a count, so nothing is freed through them.
// QueryInterface hands out the object itself for IID_IUnknown only. For any other id it clears the
// output and returns E_NOINTERFACE, and a null output pointer gives E_POINTER.
TEST(SqlSchema, ObjectsAnswerInterfacesWithoutCounting) {
  TSQLField f("F", sftInteger);
  platform::IUnknown& unknown = f;
  EXPECT_EQ(unknown.AddRef(), 0xFFFFFFFFu);
  EXPECT_EQ(unknown.Release(), 0xFFFFFFFFu);
  void* out = nullptr;
  EXPECT_EQ(unknown.QueryInterface(platform::IID_IUnknown, &out), platform::S_OK);
  EXPECT_EQ(out, static_cast<void*>(&unknown));
  EXPECT_EQ(unknown.QueryInterface(platform::IID_IDispatch, &out), platform::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(unknown.QueryInterface(platform::IID_IUnknown, nullptr), platform::E_POINTER);
}

}  // namespace
}  // namespace rudoz::nativedb
