// The mount of the working folder: network mounts whose options break the
// byte locks or the close-to-open caching that nodes on several machines
// rely on.
#pragma once
#include <cstddef>

// Looks up the mount of `folder` in `table` (a mountinfo file; the door reads
// /proc/self/mountinfo). True when it is an NFS mount with "nolock", "nocto"
// or "local_lock=" other than none, or a CIFS/SMB mount with "nobrl": the
// option goes to `option`, the file system type to `type` and the mount
// point to `mountPoint`. False for any other mount, or when the table cannot
// be read.
bool FindLockBreakingMount(const char* folder, const char* table, char* option, size_t optionSize,
                           char* type, size_t typeSize, char* mountPoint, size_t mountSize);
