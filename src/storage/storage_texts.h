#pragma once
// The texts the storage code shows, in one place (printf-style, %s for each argument).
namespace rudoz::storage::texts {

inline constexpr char kPackOpenHandles[] = "Cannot pack storage %s: there are open handles";
inline constexpr char kPackBackupError[] = "Cannot pack storage %s: backup error %s";
inline constexpr char kPackDeleteError[] = "Cannot pack storage %s: delete error %s";
inline constexpr char kPackRenameError[] = "Cannot pack storage %s: rename error %s";
// Writing the packed copy failed (the platform would report its stream write error here).
inline constexpr char kPackWriteError[] = "Cannot pack storage %s: write error %s";

inline constexpr char kFileSystemNil[] = "File system is nil";
inline constexpr char kCannotCreateEntry[] = "Can not create file \"%s\"";
inline constexpr char kCannotOpenEntry[] = "Can not open file \"%s\"";

// The storage file itself could not be opened or created.
inline constexpr char kCannotOpenStorage[] = "Cannot open file \"%s\". %s";
inline constexpr char kCannotCreateStorage[] = "Cannot create file \"%s\". %s";
inline constexpr char kSharingViolation[] =
    "The process cannot access the file because it is being used by another process";
inline constexpr char kInvalidMode[] = "The parameter is incorrect";

inline constexpr char kUnknownExtension[] = "Unknown extension type: %s";

}  // namespace rudoz::storage::texts
