/*
 * Path helpers work on strings with "/" as delimiter, and the functions below them hand the
 * encoded result to Linux system calls. A save passes through the writer's constructor, Write and
 * Commit: bytes gather in a hidden temporary file beside the target, and a rename puts it in
 * place. The temporary name and the descriptor are the writer's shared state; each is cleared as
 * soon as it is given up, so Cleanup can run at any stage. An flock on the temporary file links
 * writers with the stale file scan, which deletes a file after taking that lock itself. Loading
 * goes through OpenRegularFile, which checks the opened descriptor rather than the name.
 */
#include "platform/base/Files.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/Exceptions.h"

namespace velmora {

namespace {

// Takes the error as a value, because later library calls may overwrite errno.
QString ErrorText(int error)
{
  return QString::fromLocal8Bit(std::strerror(error));
}

// Index of the "." that starts the extension of the name part, or -1.
qsizetype ExtensionStart(const QString& path)
{
  // Expects "/" delimiters. Comparing both positions ignores a dot in a folder name: "a.b/c" has
  // its slash at 3 and its dot at 1, which gives -1. In ".profile" the dot at 0 lies after the
  // missing slash (-1), so the whole name counts as extension.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? dot : -1;
}

// The process's file creation mask, read without changing it.
mode_t CurrentUmask()
{
  // umask(2) can report the mask only by setting another one, which would briefly affect files
  // that other threads create.
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
      if (line.startsWith("Umask:")) {
        bool ok = false;
        // The value is octal: "Umask:\t0022" leaves "0022" after the trim, which reads as 022.
        const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) return static_cast<mode_t>(mask & 0777);
      }
    }
  }
  // Used when the status file cannot be read or has no usable line; a new file then gets 0666 &
  // ~022 = 0644.
  return 022;
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*)
{
  // The walk is depth first, so a folder arrives as FTW_DP after its contents and rmdir can find
  // it empty. Other entries, symbolic links among them, are unlinked.
  const int result = type == FTW_DP ? ::rmdir(path) : ::unlink(path);
  // Keep walking after a failure: remove as much as possible.
  (void)result;
  return 0;
}

// Flushing a file does not cover its entry in the folder, so a rename needs this second flush to
// last through a power loss. Failures are not reported; the caller's rename has already taken
// effect.
void FsyncFolder(const QByteArray& folder)
{
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// ---- path helpers -------------------------------------------------------

QString NormalizePathDelimiters(const QString& path)
{
  QString result = path;
  result.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return result;
}

bool IsAbsolutePath(const QString& path)
{
  return !path.isEmpty() && (path.at(0) == QLatin1Char('/') || path.at(0) == QLatin1Char('\\'));
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
  QString result = NormalizePathDelimiters(path);
  if (!result.isEmpty() && !result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
  return result;
}

QString ExcludeTrailingPathDelimiter(const QString& path)
{
  QString result = NormalizePathDelimiters(path);
  // Strips repeated delimiters as well: "a//" becomes "a", while "//" stops at "/" because of the
  // size check.
  while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
    result.chop(1);
  return result;
}

QString ExtractFilePath(const QString& fileName)
{
  const QString path = NormalizePathDelimiters(fileName);
  // Without a delimiter lastIndexOf gives -1, so left(0) returns an empty string; "a/b.txt" gives
  // left(2), "a/".
  return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileDir(const QString& fileName)
{
  const QString folder = ExtractFilePath(fileName);
  // "/a/b" gives "/a" and "/a" gives "/". A bare name gives an empty string, so callers that need
  // a real folder expand the name first.
  return folder.size() > 1 ? folder.left(folder.size() - 1) : folder;
}

QString ExtractFileName(const QString& fileName)
{
  const QString path = NormalizePathDelimiters(fileName);
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileExt(const QString& fileName)
{
  const QString path = NormalizePathDelimiters(fileName);
  const qsizetype dot = ExtensionStart(path);
  return dot < 0 ? QString() : path.mid(dot);
}

// Replaces from the last dot on: "a.tar.gz" with ".zip" gives "a.tar.zip". A name without an
// extension has the new one appended.
QString ChangeFileExt(const QString& fileName, const QString& extension)
{
  const QString path = NormalizePathDelimiters(fileName);
  const qsizetype dot = ExtensionStart(path);
  return (dot < 0 ? path : path.left(dot)) + extension;
}

QString ExpandFileName(const QString& fileName)
{
  QString path = NormalizePathDelimiters(fileName);
  if (!IsAbsolutePath(path)) {
    // With a null buffer getcwd allocates the result, which must be freed. It gives null when the
    // current folder cannot be determined, and the root stands in.
    char* cwd = ::getcwd(nullptr, 0);
    const QString current = cwd ? QFile::decodeName(cwd) : QStringLiteral("/");
    std::free(cwd);
    path = IncludeTrailingPathDelimiter(current) + path;
  }
  // Remembered here because the split below drops empty parts and with them the final delimiter.
  // An empty name thus expands to the current folder with "/" at its end.
  const bool trailing = path.endsWith(QLatin1Char('/'));
  QStringList parts;
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      // A ".." at the root has nothing to remove and is dropped: "/../x" becomes "/x".
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts.append(part);
  }
  QString result = QLatin1Char('/') + parts.join(QLatin1Char('/'));
  // With no parts left the result is already "/", and a second delimiter would make it "//".
  if (trailing && !parts.isEmpty()) result += QLatin1Char('/');
  return result;
}

// The returned array owns the bytes. Its constData() may be used directly inside one call, but a
// pointer needed for longer requires the array to be kept in a variable, as DeleteFile does.
QByteArray EncodePath(const QString& path)
{
  return QFile::encodeName(NormalizePathDelimiters(path));
}

TFileStamp FileStampOf(const QString& fileName)
{
  TFileStamp stamp;
  struct stat st;
  // stat follows symbolic links, so the stamp describes the file a link points to. On failure the
  // fields keep their defaults, which makes the stamps of two missing files equal.
  if (::stat(EncodePath(fileName).constData(), &st) == 0) {
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  return stamp;
}

bool FileExists(const QString& fileName)
{
  struct stat st;
  // A link whose target is missing counts as not existing, since stat follows it. Devices and
  // pipes do count as existing files.
  return !fileName.isEmpty() && ::stat(EncodePath(fileName).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const QString& folder)
{
  struct stat st;
  return !folder.isEmpty() && ::stat(EncodePath(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const QString& folder)
{
  if (folder.isEmpty()) return false;
  // Expanded first so that the recursion has a definite end: the parent of "/" is "/" itself. For
  // "/a/b/c" it climbs until it meets an existing folder and creates the missing ones on the way
  // back.
  const QString path = ExcludeTrailingPathDelimiter(ExpandFileName(folder));
  if (DirectoryExists(path)) return true;
  const QString parent = ExtractFileDir(path);
  if (parent != path && !ForceDirectories(parent)) return false;
  if (::mkdir(EncodePath(path).constData(), 0777) == 0) return true;
  // Another process may have created the folder since the check above. EEXIST alone is not enough,
  // because a plain file of that name gives it too.
  return errno == EEXIST && DirectoryExists(path);
}

bool DeleteFile(const QString& fileName)
{
  struct stat st;
  const QByteArray path = EncodePath(fileName);
  // lstat looks at the link itself, so a link to a folder is removed like a file and the folder
  // stays.
  if (fileName.isEmpty() || ::lstat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.constData()) == 0;
}

bool RenameFile(const QString& oldName, const QString& newName)
{
  // Both names must lie on the same file system; rename fails across two of them.
  return ::rename(EncodePath(oldName).constData(), EncodePath(newName).constData()) == 0;
}

// ---- well-known folders -------------------------------------------------

QString GetTempPath()
{
  const QByteArray env = qgetenv("TMPDIR");
  if (!env.isEmpty()) {
    const QString folder = QFile::decodeName(env);
    if (DirectoryExists(folder)) return IncludeTrailingPathDelimiter(folder);
  }
  return QStringLiteral("/tmp/");
}

QString ExecutableFolder()
{
  QByteArray buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminator and cuts a long path without an error, so a result that fills the
  // buffer may be incomplete. The current folder is returned instead, which is what an empty name
  // expands to.
  if (length <= 0 || length >= buffer.size()) return IncludeTrailingPathDelimiter(ExpandFileName(QString()));
  return ExtractFilePath(QFile::decodeName(buffer.left(length)));
}

QString LibraryFolder()
{
  Dl_info info;
  // The address of this very function makes dladdr report the object that contains this code, not
  // the program that loaded it.
  if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) != 0 && info.dli_fname && *info.dli_fname) {
    const QString path = QFile::decodeName(info.dli_fname);
    if (IsAbsolutePath(path)) return ExtractFilePath(path);
    return ExtractFilePath(ExpandFileName(path));
  }
  return ExecutableFolder();
}

// ---- temporary files and folders ----------------------------------------

QString CreateTempFile(const QString& folder, const QString& prefix, const QString& suffix)
{
  const QString base = IncludeTrailingPathDelimiter(folder.isEmpty() ? GetTempPath() : folder);
  QByteArray pattern = EncodePath(base + prefix) + "XXXXXX";
  // mkostemps takes the suffix length in bytes, so the suffix is encoded before it is measured; a
  // non-ASCII character can take several bytes.
  const QByteArray suffixBytes = QFile::encodeName(suffix);
  pattern += suffixBytes;
  const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffixBytes.size()), O_CLOEXEC);
  if (fd < 0) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(base + prefix + QStringLiteral("XXXXXX") + suffix, ErrorText(errno)));
  }
  ::close(fd);
  // The call has replaced the six X in the buffer, so the pattern now holds the real name.
  return QFile::decodeName(pattern);
}

QString CreateTempFolder(const QString& folder, const QString& prefix)
{
  const QString base = IncludeTrailingPathDelimiter(folder.isEmpty() ? GetTempPath() : folder);
  QByteArray pattern = EncodePath(base + prefix) + "XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    throw EFCreateError(QStringLiteral("Cannot create folder \"%1\". %2")
                            .arg(base + prefix + QStringLiteral("XXXXXX"), ErrorText(errno)));
  }
  return IncludeTrailingPathDelimiter(QFile::decodeName(pattern));
}

bool RemoveFolderTree(const QString& folder)
{
  if (folder.isEmpty()) return false;
  // The final "/" has to go: with it, a path that names a symbolic link would be resolved to the
  // folder behind it. The 16 below limits the descriptors the walk keeps open, not the depth it
  // reaches.
  const QByteArray path = EncodePath(ExcludeTrailingPathDelimiter(folder));
  ::nftw(path.constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  struct stat st;
  // Success is judged by what is left, since RemoveEntry hides its failures. A folder that never
  // existed gives true as well.
  return ::lstat(path.constData(), &st) != 0;
}

TTempFile::TTempFile(const QString& folder, const QString& prefix, const QString& suffix)
    : FFileName(CreateTempFile(folder, prefix, suffix))
{
}

TTempFile::~TTempFile()
{
  if (!FFileName.isEmpty()) DeleteFile(FFileName);
}

QString TTempFile::Release()
{
  // The emptied name is what tells the destructor that nothing is owned any more.
  return std::exchange(FFileName, QString());
}

TTempFolder::TTempFolder(const QString& folder, const QString& prefix)
    : FPath(CreateTempFolder(folder, prefix))
{
}

TTempFolder::~TTempFolder()
{
  if (!FPath.isEmpty()) RemoveFolderTree(FPath);
}

QString TTempFolder::Release()
{
  return std::exchange(FPath, QString());
}

// ---- atomic saving ------------------------------------------------------

TAtomicFileWriter::TAtomicFileWriter(const QString& fileName, int mode, bool flushToDisk, bool removeStale)
    : FFileName(NormalizePathDelimiters(fileName)), FMode(mode), FFlushToDisk(flushToDisk)
{
  if (FFileName.isEmpty()) throw EFCreateError(QStringLiteral("Cannot create file \"\". No file name"));
  // Write through a symbolic link: replace the file it points to.
  char* resolved = ::realpath(EncodePath(FFileName).constData(), nullptr);
  // realpath gives null when, for instance, the target does not exist yet; the name then stays as
  // given.
  if (resolved) {
    FFileName = QFile::decodeName(resolved);
    std::free(resolved);
  }
  // A device, pipe or socket is no place for a saved file.
  CheckSaveTarget(FFileName);
  // The temporary file goes into the target's own folder because rename cannot cross file systems.
  const QString folder = ExtractFilePath(ExpandFileName(FFileName));
  const QByteArray prefix =
      QFile::encodeName(QLatin1Char('.') + ExtractFileName(FFileName) + QStringLiteral(".vl"));
  if (removeStale)
    RemoveUnheldTempFiles(EncodePath(folder), [&prefix](const char* name, std::size_t length) {
      // For "report.txt" the prefix ".report.txt.vl" has 14 bytes, so 20 are expected. The exact
      // length spares temporary files of longer names: with target "a", ".a.vlb.vl" plus six
      // characters also starts with ".a.vl" but is 15 bytes long, not 11.
      return length == std::size_t(prefix.size()) + 6 &&
             std::memcmp(name, prefix.constData(), prefix.size()) == 0;
    });
  QByteArray pattern = EncodePath(folder) + prefix + "XXXXXX";
  FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (FFd < 0) {
    // Saved before the message is built, since that may change errno.
    const int error = errno;
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FFileName, ErrorText(error)));
  }
  // The lock marks the temporary file as in use until it is renamed or
  // removed; one left by a killed process has none.
  ::flock(FFd, LOCK_EX | LOCK_NB);
  FTempName = QFile::decodeName(pattern);
}

void TAtomicFileWriter::RemoveStaleTempFiles(const QString& pathPrefix)
{
  // A stand-in last character keeps a prefix that ends in a delimiter a path.
  const QString expanded = ExpandFileName(NormalizePathDelimiters(pathPrefix) + u'x');
  // "out/report." gives ".report." here; "out/report.files/" leaves just ".", which fits the
  // temporary file of any target in that folder.
  const QByteArray start = QFile::encodeName(QLatin1Char('.') + ExtractFileName(expanded).chopped(1));
  // ".<target name>.vl" and six characters, the target's name starting with the prefix.
  RemoveUnheldTempFiles(EncodePath(ExtractFilePath(expanded)),
                        [&start](const char* name, std::size_t length) {
                          // The 10 bytes are three for ".vl", six random characters and at least
                          // one more of the target's name. With the start "." the shortest match
                          // has 11 bytes, such as ".a.vl" plus six.
                          return length >= std::size_t(start.size()) + 10 &&
                                 std::memcmp(name, start.constData(), start.size()) == 0 &&
                                 std::memcmp(name + length - 9, ".vl", 3) == 0;
                        });
}

// `folder` must be empty or end with "/", because entry names are appended to it directly. Entries
// that cannot be opened are skipped.
void TAtomicFileWriter::RemoveUnheldTempFiles(const QByteArray& folder,
                                              const std::function<bool(const char*, std::size_t)>& isTemp)
{
  DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemp(entry->d_name, std::strlen(entry->d_name))) continue;
    const QByteArray path = folder + entry->d_name;
    // O_NOFOLLOW refuses a symbolic link of a matching name, and O_NONBLOCK keeps a FIFO from
    // stalling the scan.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // Between the open and the lock, a writer may have renamed its file over the target and
    // released it. Comparing inode and device shows that the name still leads to the locked file,
    // so a finished save is not touched.
    struct stat opened, named;
    // Unlocked means no writer holds it: a save that was killed left it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(path.constData(), &named) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev)
      ::unlink(path.constData());
    ::close(fd);
  }
  ::closedir(dir);
}

TAtomicFileWriter::~TAtomicFileWriter()
{
  Cleanup();
}

// May run repeatedly: cleared fields turn a later call into a no-op, as in the destructor after
// Commit, Discard or Fail.
void TAtomicFileWriter::Cleanup()
{
  // Removed before it is closed, while the lock still marks it as in use.
  if (!FTempName.isEmpty()) {
    ::unlink(EncodePath(FTempName).constData());
    FTempName.clear();
  }
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
  }
}

// `error` is passed in because the unlink and close in Cleanup can change errno. Afterwards the
// writer is closed, and further Write or Commit calls throw.
void TAtomicFileWriter::Fail(const QString& what, int error)
{
  Cleanup();
  throw EWriteError(QStringLiteral("Cannot %1 file \"%2\". %3").arg(what, FFileName, ErrorText(error)));
}

void TAtomicFileWriter::Write(const void* data, qint64 size)
{
  if (FFd < 0) throw EWriteError(QStringLiteral("Cannot write file \"%1\". It is closed").arg(FFileName));
  const char* bytes = static_cast<const char*>(data);
  // write may accept fewer bytes than asked, so the loop continues from where it stopped. An
  // interrupted call wrote nothing and is repeated.
  while (size > 0) {
    const ssize_t written = ::write(FFd, bytes, static_cast<size_t>(size));
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(QStringLiteral("write"), errno);
    }
    bytes += written;
    size -= written;
    FSize += written;
  }
  // Three writes of 400000 bytes reach 1200000, past the step of 1048576, so the range from 0 to
  // 1200000 is started and the next one begins there. The check follows the loop, so one large
  // Write is handed over in a single range.
  if (FFlushToDisk && FSize - FWrittenBack >= WritebackStep) {
    // Only a start: a failure shows when Commit flushes.
    ::sync_file_range(FFd, FWrittenBack, FSize - FWrittenBack, SYNC_FILE_RANGE_WRITE);
    FWrittenBack = FSize;
  }
}

void TAtomicFileWriter::Commit()
{
  if (FFd < 0) throw EWriteError(QStringLiteral("Cannot write file \"%1\". It is closed").arg(FFileName));
  const QByteArray target = EncodePath(FFileName);
  mode_t mode;
  struct stat st;
  // Settled at Commit rather than at construction, so a kept mode is the one the target has now.
  // fchmod ignores the umask, hence its explicit use for a new file.
  if (FMode != kKeepFileMode) {
    mode = static_cast<mode_t>(FMode) & 07777;
  } else if (::stat(target.constData(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode = 0666 & ~CurrentUmask();
  }
  // Contents are flushed before the rename; otherwise a crash could leave the target's name on
  // incomplete data. The mode is also set before it, so the target does not appear with the
  // temporary file's 0600.
  if (FFlushToDisk && ::fsync(FFd) != 0) Fail(QStringLiteral("write"), errno);
  if (::fchmod(FFd, mode) != 0) Fail(QStringLiteral("write"), errno);
  // Closed only after the rename, so the lock covers the temporary name.
  if (::rename(EncodePath(FTempName).constData(), target.constData()) != 0)
    Fail(QStringLiteral("replace"), errno);
  // The temporary name no longer belongs to this writer, and a later Cleanup must not unlink it.
  FTempName.clear();
  // The field is emptied before the close, so a failing close cannot lead Cleanup to close the
  // same descriptor number again.
  const int fd = std::exchange(FFd, -1);
  if (::close(fd) != 0) Fail(QStringLiteral("write"), errno);
  FCommitted = true;
  if (FFlushToDisk) FsyncFolder(EncodePath(ExtractFileDir(ExpandFileName(FFileName))));
}

void TAtomicFileWriter::Discard()
{
  Cleanup();
}

TFileUpdateLock::TFileUpdateLock(const QString& fileName)
{
  if (fileName.isEmpty()) return;
  const QString folder = ExtractFileDir(ExpandFileName(NormalizePathDelimiters(fileName)));
  // The lock belongs to the folder, so files side by side share it: a thread holding it for one
  // file would wait forever on a second lock for its neighbour. O_CLOEXEC keeps a program started
  // meanwhile from inheriting the descriptor and prolonging the lock.
  FFd = ::open(EncodePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFd < 0) return;
  // A signal can interrupt the wait, which then starts again. On other errors the object is left
  // without a lock, and the caller is not told.
  while (::flock(FFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(FFd);
      FFd = -1;
      return;
    }
  }
}

TFileUpdateLock::~TFileUpdateLock()
{
  if (FFd >= 0) ::close(FFd);  // closing releases the lock
}

void SaveFileAtomic(const QString& fileName, const QByteArray& data, int mode, bool flushToDisk)
{
  // If Write or Commit throws, the writer's destructor runs and the old target remains unless the
  // rename was already done.
  TAtomicFileWriter writer(fileName, mode, flushToDisk);
  writer.Write(data);
  writer.Commit();
}

QByteArray LoadFileBytes(const QString& fileName)
{
  const QString name = NormalizePathDelimiters(fileName);
  // ":/..." names the pictures and tables built into the library.
  if (name.startsWith(QLatin1String(":/"))) {
    // Qt resources are not files of the system, so open(2) cannot reach them and QFile has to.
    QFile resource(name);
    if (!resource.open(QIODevice::ReadOnly))
      throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, resource.errorString()));
    return resource.readAll();
  }
  int error = 0;
  const int fd = OpenRegularFile(name, O_RDONLY, error);
  if (fd < 0)
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, OpenErrorText(error)));
  QFile file;
  // On success the QFile owns the descriptor and closes it at the end of the scope; on failure it
  // is still ours to close.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, file.errorString()));
  }
  QByteArray data = file.readAll();
  // readAll returns what it got before an error, so only this check tells a short read from a
  // complete one.
  if (file.error() != QFileDevice::NoError)
    throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(name, file.errorString()));
  return data;
}

int OpenRegularFile(const QString& fileName, int flags, int& error, mode_t mode)
{
  const QByteArray path = EncodePath(fileName);
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO would wait for its other end before its type could be
    // checked.
    fd = ::open(path.constData(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A FIFO without a reader refuses a non-blocking writer.
    error = errno == ENXIO ? kNotRegularFile : errno;
    return -1;
  }
  struct stat st;
  // Checking the descriptor means the object tested is the one later read or written, even if the
  // name is changed meanwhile. A folder opens without error for reading, so it has to be refused
  // here.
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
  else
    error = 0;
  if (error != 0) {
    ::close(fd);
    return -1;
  }
  // The flag was added for the open alone; a caller that asked for it keeps it.
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

QString OpenErrorText(int error)
{
  // kNotRegularFile is -1, outside the positive errno values, so strerror has no text for it.
  return error == kNotRegularFile ? QStringLiteral("It is not a regular file") : ErrorText(error);
}

void CheckSaveTarget(const QString& fileName)
{
  struct stat st;
  if (::stat(EncodePath(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(NormalizePathDelimiters(fileName), OpenErrorText(kNotRegularFile)));
}

}  // namespace velmora
