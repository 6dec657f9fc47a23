// Files and folders: path helpers with the platform's names, temporary files
// and folders, the program's and the library's folders, and atomic saving.
//
// Paths are Linux paths. A path that came from a template or a host may use
// "\" as delimiter; every helper here turns "\" into "/" first, so callers can
// hand such paths over unchanged. Folder names returned by the helpers end
// with "/".
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>

namespace velmora {

// ---- path helpers -------------------------------------------------------

// The path with every "\" turned into "/".
QString NormalizePathDelimiters(const QString& path);
// True when the (normalised) path starts with "/".
bool IsAbsolutePath(const QString& path);
// The path with one "/" at its end (an empty path stays empty).
QString IncludeTrailingPathDelimiter(const QString& path);
// The path without a "/" at its end (the root "/" stays as it is).
QString ExcludeTrailingPathDelimiter(const QString& path);
// The folder part including the last "/" ("" when there is none).
QString ExtractFilePath(const QString& fileName);
// The folder part without the last "/" (the root stays "/").
QString ExtractFileDir(const QString& fileName);
// The part after the last "/".
QString ExtractFileName(const QString& fileName);
// The extension of the file name part, with its ".", or "".
QString ExtractFileExt(const QString& fileName);
// The file name with its extension replaced by `extension` (which carries
// its "." or is empty to remove the extension).
QString ChangeFileExt(const QString& fileName, const QString& extension);
// The absolute form of a path: relative paths are taken from the current
// folder, "." and ".." are resolved by name (symbolic links are not followed).
QString ExpandFileName(const QString& fileName);

bool FileExists(const QString& fileName);     // an existing non-folder
bool DirectoryExists(const QString& folder);  // an existing folder
// Creates the folder and every missing parent (mode 0777 less the umask).
// True when the folder exists afterwards.
bool ForceDirectories(const QString& folder);
// Removes a file (not a folder). True when it was removed.
bool DeleteFile(const QString& fileName);
// Renames a file, replacing an existing target. True on success.
bool RenameFile(const QString& oldName, const QString& newName);

// The path as bytes for system calls (normalised, in the file system's
// encoding).
QByteArray EncodePath(const QString& path);

// What identifies one version of a file: whether it exists, which file it is,
// its size and its modification time to the nanosecond. A reader that keeps
// the stamp of what it read can tell whether the file changed since.
struct TFileStamp {
  bool exists = false;
  quint64 device = 0, inode = 0;
  qint64 size = 0, mtimeNs = 0;
  bool operator==(const TFileStamp&) const = default;
};
// The stamp of the file as it is now (exists is false when it cannot be
// stat'ed).
TFileStamp FileStampOf(const QString& fileName);

// ---- well-known folders -------------------------------------------------

// The folder for temporary files: $TMPDIR when it names a folder, else
// "/tmp"; with a trailing "/".
QString GetTempPath();
// The folder of the running program, with a trailing "/".
QString ExecutableFolder();
// The folder of the shared object (or program) that contains this code, with
// a trailing "/"; language files and other companions live there.
QString LibraryFolder();

// ---- temporary files and folders ----------------------------------------

// Creates a new empty file of mode 0600 named prefix + six random characters
// + suffix in `folder` (GetTempPath() when empty) and returns its path.
// Raises EFCreateError when the file cannot be created.
QString CreateTempFile(const QString& folder = QString(), const QString& prefix = QStringLiteral("vl"),
                       const QString& suffix = QString());
// Creates a new folder of mode 0700 named prefix + six random characters in
// `folder` (GetTempPath() when empty) and returns its path with a trailing "/".
// Raises EFCreateError when the folder cannot be created.
QString CreateTempFolder(const QString& folder = QString(), const QString& prefix = QStringLiteral("vl"));

// Removes a folder with everything below it; symbolic links are removed, not
// followed. True when nothing is left.
bool RemoveFolderTree(const QString& folder);

// Owns a temporary file and removes it when destroyed.
class TTempFile {
 public:
  explicit TTempFile(const QString& folder = QString(), const QString& prefix = QStringLiteral("vl"),
                     const QString& suffix = QString());
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  const QString& FileName() const { return FFileName; }
  // Gives up ownership: the file stays after destruction. Returns its path.
  QString Release();

 private:
  QString FFileName;
};

// Owns a temporary folder and removes it with its contents when destroyed.
class TTempFolder {
 public:
  explicit TTempFolder(const QString& folder = QString(), const QString& prefix = QStringLiteral("vl"));
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder's path with a trailing "/".
  const QString& Path() const { return FPath; }
  // The path of `name` inside the folder.
  QString FilePath(const QString& name) const { return FPath + name; }
  // Gives up ownership: the folder stays after destruction. Returns its path.
  QString Release();

 private:
  QString FPath;
};

// ---- atomic saving ------------------------------------------------------

// Mode of a saved file: keep the mode of the file being replaced, or, for a
// new file, 0666 less the umask.
constexpr int kKeepFileMode = -1;

// An exclusive advisory lock (flock) that processes of ours hold around a
// read-modify-write of a shared file (ini files, registry hives), so that
// two writers never save over each other's changes. Atomic saves replace the
// file itself, so the lock is held on its folder. The constructor blocks until
// the lock is free; where the folder cannot be opened nothing is locked
// (nothing can be saved there either). Locks do not nest: one thread takes
// one at a time.
class TFileUpdateLock {
 public:
  explicit TFileUpdateLock(const QString& fileName);
  ~TFileUpdateLock();
  TFileUpdateLock(const TFileUpdateLock&) = delete;
  TFileUpdateLock& operator=(const TFileUpdateLock&) = delete;

 private:
  int FFd = -1;
};

// Writes a file so that readers see either the old or the complete new
// contents: the bytes go to a temporary file (mode 0600) in the target's
// folder, which is flushed to disk, given its final mode and renamed over the
// target. Until Commit nothing changes at the target; destroying the writer
// without Commit removes the temporary file. A target that is a symbolic link
// is written through the link.
//
// Errors raise EFCreateError (the temporary file cannot be created) or
// EWriteError (writing, flushing or renaming failed); the temporary file is
// removed before the exception leaves. A writer holds a lock on its temporary
// file; temporary files of the same target that nobody holds (a save killed
// midway) are removed when the next writer of that target starts.
class TAtomicFileWriter {
 public:
  // `mode` is the final permission bits, or kKeepFileMode. Without
  // `flushToDisk` the file still replaces the target in one step, but Commit
  // leaves writing it to the disk to the system (exports that write
  // thousands of files at a time).
  // Without `removeStale` the writer leaves the stale temporary files of its
  // target to the caller, who removes those of many targets at once with
  // RemoveStaleTempFiles: a folder scan per file makes writing thousands of
  // files into one folder quadratic.
  explicit TAtomicFileWriter(const QString& fileName, int mode = kKeepFileMode, bool flushToDisk = true,
                             bool removeStale = true);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  void Write(const void* data, qint64 size);
  void Write(const QByteArray& data) { Write(data.constData(), data.size()); }
  // Number of bytes written so far.
  qint64 Size() const { return FSize; }
  // Flushes, sets the mode and renames the temporary file over the target.
  void Commit();
  // Drops what was written; the target stays as it was.
  void Discard();

  // The target's path (normalised).
  const QString& FileName() const { return FFileName; }
  bool Committed() const { return FCommitted; }

  // Removes, in one scan of the folder, the temporary files that no writer
  // holds any more of every target whose path starts with `pathPrefix`
  // ("out/report.files/" for a folder, "out/report." for names in one).
  static void RemoveStaleTempFiles(const QString& pathPrefix);

 private:
  [[noreturn]] void Fail(const QString& what, int error);
  // Removes the temporary files in `folder` that `isTemp` accepts by name
  // and that no writer holds any more (left behind by a process that was
  // killed while saving).
  static void RemoveUnheldTempFiles(const QByteArray& folder,
                                    const std::function<bool(const char* name, std::size_t length)>& isTemp);
  void Cleanup();

  QString FFileName;
  QString FTempName;
  int FMode;
  int FFd = -1;
  qint64 FSize = 0;
  // With flushToDisk, each WritebackStep bytes written are handed to the
  // disk at once, without waiting, so that Commit's flush waits only for
  // the last of them rather than for the whole file.
  static constexpr qint64 WritebackStep = 1 << 20;
  qint64 FWrittenBack = 0;
  bool FCommitted = false;
  bool FFlushToDisk = true;
};

// Saves `data` as the whole contents of `fileName` through TAtomicFileWriter.
void SaveFileAtomic(const QString& fileName, const QByteArray& data, int mode = kKeepFileMode,
                    bool flushToDisk = true);

// Reads a whole file. Raises EFOpenError when it cannot be opened or read
// (or is not a regular file).
QByteArray LoadFileBytes(const QString& fileName);

// ---- regular files only -------------------------------------------------

// Every load and save opens its file here: only a regular file is taken. A
// FIFO, device or socket is refused on the opened descriptor (the open itself
// never waits for a FIFO's other end), so nothing blocks or reads without end.
// `flags` are open(2)'s; O_CLOEXEC is added. Returns the descriptor, or -1
// with the reason in `error`: an errno value or kNotRegularFile.
inline constexpr int kNotRegularFile = -1;
int OpenRegularFile(const QString& fileName, int flags, int& error, mode_t mode = 0666);
// The text of an error of OpenRegularFile.
QString OpenErrorText(int error);
// Raises EFCreateError when `fileName` exists and is not a regular file (or a
// folder, which the caller's own open reports), before anything is written.
void CheckSaveTarget(const QString& fileName);

}  // namespace velmora
