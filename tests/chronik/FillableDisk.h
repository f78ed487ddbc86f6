/*
 * Wraps SQLite's default VFS so that a test can make writes fail while reads, locks and truncation
 * go on working. Constructing the guard object registers the wrapper as the default, so
 * connections opened afterwards without naming a VFS go through its open function. That function
 * places the real file behind the wrapper in the same allocation, and the I/O callbacks forward to
 * it. The write callback alone consults the shared flag.
 */
#pragma once

// A disk that fills up on demand: the engine's default file layer, with writes refused as
// SQLITE_FULL while `g_diskFull` is set.

#include <sqlite3.h>

#include <atomic>

namespace korvalin::testing {

/// While set, every write to a file the engine opened through the fillable disk fails as full.
inline std::atomic<bool> g_diskFull{false};

// `base` must stay first: SQLite hands the callbacks a sqlite3_file pointer, which Real casts back
// to this struct. `real` points into the same allocation, so it is not freed separately.
struct FullFile {
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* Real(sqlite3_file* f)
{
    return reinterpret_cast<FullFile*>(f)->real;
}

inline int FullClose(sqlite3_file* f)
{
    return Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
}
inline int FullRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return Real(f)->pMethods->xRead(Real(f), b, n, o);
}
inline int FullWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    // A refused write never reaches the real file, so its content stays as it was.
    return g_diskFull ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
inline int FullTruncate(sqlite3_file* f, sqlite3_int64 s)
{
    return Real(f)->pMethods->xTruncate(Real(f), s);
}
inline int FullSync(sqlite3_file* f, int flags)
{
    return Real(f)->pMethods->xSync(Real(f), flags);
}
inline int FullFileSize(sqlite3_file* f, sqlite3_int64* s)
{
    return Real(f)->pMethods->xFileSize(Real(f), s);
}
inline int FullLock(sqlite3_file* f, int l)
{
    return Real(f)->pMethods->xLock(Real(f), l);
}
inline int FullUnlock(sqlite3_file* f, int l)
{
    return Real(f)->pMethods->xUnlock(Real(f), l);
}
inline int FullCheckReserved(sqlite3_file* f, int* r)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
}
inline int FullFileControl(sqlite3_file* f, int op, void* a)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, a);
}
inline int FullSectorSize(sqlite3_file* f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
inline int FullDevice(sqlite3_file* f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// Version 1 tells SQLite to stop at xDeviceCharacteristics, so the null shared-memory and
// memory-mapping slots are not called.
inline const sqlite3_io_methods kFullMethods = {
    1, FullClose, FullRead, FullWrite, FullTruncate, FullSync, FullFileSize, FullLock, FullUnlock,
    FullCheckReserved, FullFileControl, FullSectorSize, FullDevice, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr};

inline sqlite3_vfs g_fullVfs;
inline sqlite3_vfs* g_realVfs = nullptr;

inline int FullOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<FullFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    const int rc = g_realVfs->xOpen(g_realVfs, name, file->real, flags, outFlags);
    // SQLite calls xClose after a failed open if pMethods is set. The wrapper therefore mirrors
    // the real layer: methods when it set its own, null when it did not.
    file->base.pMethods = file->real->pMethods ? &kFullMethods : nullptr;
    return rc;
}

/// Makes the wrapped file layer the engine's default while it lives.
class FillableDisk {
public:
    FillableDisk()
    {
        g_realVfs = sqlite3_vfs_find(nullptr);
        // The copy keeps the default layer's other callbacks, such as delete and access, so only
        // opening needs replacing.
        g_fullVfs = *g_realVfs;
        g_fullVfs.iVersion = 1;
        g_fullVfs.zName = "kv-fillable";
        // SQLite allocates this many bytes for each file, so it must cover the wrapper and the
        // real file placed right after it.
        g_fullVfs.szOsFile = static_cast<int>(sizeof(FullFile)) + g_realVfs->szOsFile;
        g_fullVfs.xOpen = FullOpen;
        sqlite3_vfs_register(&g_fullVfs, 1);
    }
    ~FillableDisk()
    {
        g_diskFull = false;
        sqlite3_vfs_unregister(&g_fullVfs);
        // Registering the real layer again with 1 makes it the default explicitly.
        sqlite3_vfs_register(g_realVfs, 1);
    }
};

}  // namespace korvalin::testing
