#pragma once
// Every text of the SQL abstraction and the schema tree, in one place. Texts with %s or %d are
// format strings.
namespace rudoz::nativedb::sqltexts {

// Connection and query.
inline constexpr char kAlreadyConnected[] = "Already connected";
inline constexpr char kConnectionNotAssigned[] = "Connection is not assigned.";
inline constexpr char kConnectionBroken[] = "Connection is broken.";
inline constexpr char kDropTable[] = "drop table ";

// Schema tree.
inline constexpr char kFieldNameEmpty[] = "Field name should not be empty.";
inline constexpr char kTableNameEmpty[] = "Table name should not be empty.";
inline constexpr char kAddEmptyField[] = "Attempt to add empty field to table %s.";
inline constexpr char kFieldExists[] = "Field %s already exists in table %s.";
inline constexpr char kPrimaryKeyEmptyName[] = "Table %s: PK #%d has empty name.";
inline constexpr char kFieldMissing[] = "Table %s: Field %s doesn't exist.";
inline constexpr char kNoPrimaryKey[] = "Table %s must have PRIMARY KEY.";
inline constexpr char kTableExists[] = "Table %s is already exists in schema.";
inline constexpr char kFirstNotRoot[] = "First table must be the Root Table.";
inline constexpr char kSecondRoot[] = "There can be only one Root Table in schema.";
inline constexpr char kSameScope[] = "Table \"%s\" with the same scope already exists in schema.";
inline constexpr char kNoParent[] = "There is no Table \"%s\" in schema.";
inline constexpr char kParentWithoutKeys[] = "Table %s doesn't have primary keys defined.";
inline constexpr char kLinkToNonRoot[] = "Table %s can not be linked to %s table. Linking table can be root.";
inline constexpr char kCannotLink[] = "Table %s can not be linked to %s table.";
inline constexpr char kLinkKeyCount[] = "Number of link keys should be equal to number of primary keys.";

// The link tables every schema with a root gets.
inline constexpr char kEntityLink[] = "EntityLink";
inline constexpr char kMasterLinkAlias[] = "elm";
inline constexpr char kDetailLinkAlias[] = "eld";

}  // namespace rudoz::nativedb::sqltexts
