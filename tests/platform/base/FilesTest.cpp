/*
 * Exercises path helpers, temporary files, atomic saving and loading against the real POSIX file
 * system. Tests that create files do so inside a TTempFolder, whose destructor takes everything in
 * it away, so tests do not see each other's files. Results are checked from outside with lstat,
 * plain reads and folder listings. A leftover temporary file counts as a failure just as wrong
 * content does. Some tests briefly change process-wide state (the umask, the file size limit, the
 * SIGXFSZ setting) and put it back, so they must not share a process with tests running at the
 * same time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <functional>

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"

using namespace velmora;

namespace {

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask 07777
// drops the file type bits and leaves a value that compares directly with an octal mode such as
// 0600.
mode_t ModeOf(const QString& path)
{
  struct stat st;
  EXPECT_EQ(::lstat(EncodePath(path).constData(), &st), 0) << path.toStdString();
  return st.st_mode & 07777;
}

// Hidden is needed because temporary files of atomic saves start with a dot; without it the
// leftover checks would pass blindly. QDir sorts by name by default, so callers can compare the
// result with a literal list.
QStringList FolderEntries(const QString& folder)
{
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Reads through QFile rather than LoadFileBytes, so that saving is checked independently of the
// loader under test.
QByteArray ReadAll(const QString& path)
{
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

}  // namespace

TEST(FilesPaths, Helpers)
{
  struct Case {
    const char* path;
    const char* filePath;
    const char* fileDir;
    const char* fileName;
    const char* fileExt;
    const char* changedExt;  // ChangeFileExt(path, ".new")
  };
  // Backslashes come back as slashes. Only a dot in the last path part starts an extension: the
  // one in the folder "x.y" does not count, so ".new" is appended to "plain", and "name.tar.gz"
  // loses just ".gz". The folder of "/file" stays "/", while "/a/b/" drops its trailing slash.
  const Case cases[] = {
      {"/a/b/report.vl3", "/a/b/", "/a/b", "report.vl3", ".vl3", "/a/b/report.new"},
      {"C:\\Reports\\x.y\\plain", "C:/Reports/x.y/", "C:/Reports/x.y", "plain", "",
       "C:/Reports/x.y/plain.new"},
      {"name.tar.gz", "", "", "name.tar.gz", ".gz", "name.tar.new"},
      {"/file", "/", "/", "file", "", "/file.new"},
      {"dir/", "dir/", "dir", "", "", "dir/.new"},
      {"", "", "", "", "", ".new"},
  };
  for (const Case& c : cases) {
    const QString path = QString::fromUtf8(c.path);
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFilePath(path), QString::fromUtf8(c.filePath));
    EXPECT_EQ(ExtractFileDir(path), QString::fromUtf8(c.fileDir));
    EXPECT_EQ(ExtractFileName(path), QString::fromUtf8(c.fileName));
    EXPECT_EQ(ExtractFileExt(path), QString::fromUtf8(c.fileExt));
    EXPECT_EQ(ChangeFileExt(path, QStringLiteral(".new")), QString::fromUtf8(c.changedExt));
  }
  // An empty new extension removes the old one together with its dot.
  EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/b.txt"), QString()), QStringLiteral("/a/b"));
  EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("\\tmp\\x")), QStringLiteral("/tmp/x/"));
  EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
  // An empty path stays empty: adding a slash would turn "no folder" into the root folder.
  EXPECT_EQ(IncludeTrailingPathDelimiter(QString()), QString());
  // All trailing slashes go, not just one, but the root keeps its slash because without it nothing
  // would be left.
  EXPECT_EQ(ExcludeTrailingPathDelimiter(QStringLiteral("/tmp//")), QStringLiteral("/tmp"));
  EXPECT_EQ(ExcludeTrailingPathDelimiter(QStringLiteral("/")), QStringLiteral("/"));
  EXPECT_TRUE(IsAbsolutePath(QStringLiteral("\\Software\\x")));
  EXPECT_FALSE(IsAbsolutePath(QStringLiteral("Software/x")));
  EXPECT_EQ(ExpandFileName(QStringLiteral("/a/./b/../c//d")), QStringLiteral("/a/c/d"));
  // A ".." at the root has nowhere to go and is dropped, while the trailing slash survives.
  EXPECT_EQ(ExpandFileName(QStringLiteral("/../x/")), QStringLiteral("/x/"));
  EXPECT_EQ(ExpandFileName(QStringLiteral("rel.txt")), QDir::currentPath() + QStringLiteral("/rel.txt"));
}

TEST(FilesFolders, ExistsForceAndDelete)
{
  TTempFolder tmp;
  // Mixed separators on purpose: a backslash taken as an ordinary character would create one
  // folder named "a\b", and the lookup of "a/b/c" below would fail.
  const QString deep = tmp.FilePath(QStringLiteral("a\\b/c"));
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(tmp.FilePath(QStringLiteral("a/b/c"))));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  EXPECT_FALSE(FileExists(deep));

  const QString file = tmp.FilePath(QStringLiteral("a/f.txt"));
  SaveFileAtomic(file, "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(ForceDirectories(file + QStringLiteral("/sub")));  // a file is in the way
  EXPECT_FALSE(DeleteFile(tmp.FilePath(QStringLiteral("a/b"))));  // folders are not files
  EXPECT_TRUE(RenameFile(file, tmp.FilePath(QStringLiteral("g.txt"))));
  EXPECT_TRUE(DeleteFile(tmp.FilePath(QStringLiteral("g.txt"))));
  EXPECT_FALSE(FileExists(tmp.FilePath(QStringLiteral("g.txt"))));
  // Deleting a file that is already gone is reported by the return value, not by an exception.
  EXPECT_FALSE(DeleteFile(tmp.FilePath(QStringLiteral("g.txt"))));
}

TEST(FilesFolders, WellKnownFolders)
{
  EXPECT_TRUE(GetTempPath().endsWith(QLatin1Char('/')));
  EXPECT_TRUE(DirectoryExists(GetTempPath()));
  // Tests link the platform library statically: code and program share a folder.
  EXPECT_EQ(LibraryFolder(), ExecutableFolder());
  // Ties the test to the name of its own executable, so renaming that program means changing this
  // line.
  EXPECT_TRUE(FileExists(ExecutableFolder() + QStringLiteral("test_platform_base")));
}

TEST(FilesTemp, ModesAndRemoval)
{
  // Stands behind the symbolic link made below. If removal followed links, "keep" would vanish and
  // the last check would fail.
  TTempFolder outside;
  SaveFileAtomic(outside.FilePath(QStringLiteral("keep")), "keep");
  QString folderPath;
  QString filePath;
  {
    // Within this scope the file is destroyed before the folder, in reverse order of declaration.
    // Both paths are copied to outer variables so that their absence can be checked afterwards.
    TTempFolder folder;
    folderPath = folder.Path();
    EXPECT_TRUE(folderPath.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(ExtractFileName(ExcludeTrailingPathDelimiter(folderPath)).startsWith(QStringLiteral("vl")));
    EXPECT_EQ(ModeOf(folderPath), 0700u);

    TTempFile file(folderPath, QStringLiteral("pic"), QStringLiteral(".tmp"));
    filePath = file.FileName();
    EXPECT_EQ(ExtractFilePath(filePath), folderPath);
    EXPECT_TRUE(ExtractFileName(filePath).startsWith(QStringLiteral("pic")));
    EXPECT_TRUE(filePath.endsWith(QStringLiteral(".tmp")));
    EXPECT_EQ(ModeOf(filePath), 0600u);
    EXPECT_TRUE(ReadAll(filePath).isEmpty());

    // Leftovers inside the folder go with it, links are not followed.
    ForceDirectories(folder.FilePath(QStringLiteral("sub/deeper")));
    SaveFileAtomic(folder.FilePath(QStringLiteral("sub/deeper/x")), "x");
    ASSERT_EQ(::symlink(EncodePath(outside.Path()).constData(),
                        EncodePath(folder.FilePath(QStringLiteral("link"))).constData()),
              0);
    // Release gives up ownership, so the file outlives the temporary object that created it. Here
    // the removal of the folder cleans it up.
    const QString kept = TTempFile(folderPath).Release();
    EXPECT_TRUE(FileExists(kept));
  }
  EXPECT_FALSE(FileExists(filePath));
  EXPECT_FALSE(DirectoryExists(folderPath));
  EXPECT_TRUE(FileExists(outside.FilePath(QStringLiteral("keep"))));
}

TEST(FilesTemp, CreationFailureRaises)
{
  TTempFolder tmp;
  const QString missing = tmp.FilePath(QStringLiteral("no/such/folder"));
  EXPECT_THROW(CreateTempFile(missing), EFCreateError);
  EXPECT_THROW(CreateTempFolder(missing), EFCreateError);
}

TEST(FilesAtomicSave, WritesAndKeepsMode)
{
  TTempFolder tmp;
  const QString target = tmp.FilePath(QStringLiteral("out.txt"));
  SaveFileAtomic(target, "first");
  EXPECT_EQ(ReadAll(target), QByteArray("first"));
  // The umask can only be read by setting it, so it is swapped for a moment and restored at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  // A new target gets the usual mode of a created file, not the private 0600 of a TTempFile. With
  // a umask of 022 this is 0644.
  EXPECT_EQ(ModeOf(target), 0666u & ~mask);

  // 0640 differs from what a new file would get under the common umask 022, so the later check
  // shows that the mode was carried over from the old file.
  ASSERT_EQ(::chmod(EncodePath(target).constData(), 0640), 0);
  {
    TAtomicFileWriter writer(target);
    writer.Write("sec", 3);
    writer.Write(QByteArray("ond"));
    EXPECT_EQ(writer.Size(), 6);
    // Written bytes go to a separate temporary file; readers of the target see the old content
    // until Commit.
    EXPECT_EQ(ReadAll(target), QByteArray("first"));  // untouched until commit
    writer.Commit();
    EXPECT_TRUE(writer.Committed());
  }
  EXPECT_EQ(ReadAll(target), QByteArray("second"));
  EXPECT_EQ(ModeOf(target), 0640u);

  // A mode passed explicitly wins over the 0640 the file already has.
  SaveFileAtomic(target, "third", 0600);
  EXPECT_EQ(ModeOf(target), 0600u);

  // Saving through a symbolic link replaces the file it points to.
  const QString link = tmp.FilePath(QStringLiteral("link.txt"));
  // The link text is relative, so it must be resolved against the folder of the link and not
  // against the current directory.
  ASSERT_EQ(::symlink("out.txt", EncodePath(link).constData()), 0);
  SaveFileAtomic(link, "via link");
  EXPECT_EQ(ReadAll(target), QByteArray("via link"));
  struct stat st;
  ASSERT_EQ(::lstat(EncodePath(link).constData(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  EXPECT_EQ(FolderEntries(tmp.Path()), (QStringList{QStringLiteral("link.txt"), QStringLiteral("out.txt")}));
}

TEST(FilesAtomicSave, AbandonedWriteLeavesTargetAlone)
{
  TTempFolder tmp;
  const QString target = tmp.FilePath(QStringLiteral("keep.txt"));
  SaveFileAtomic(target, "original");
  {
    // Leaves the scope without Commit: the destructor alone has to drop the temporary file.
    TAtomicFileWriter writer(target);
    writer.Write(QByteArray("partial"));
  }
  {
    TAtomicFileWriter writer(target);
    writer.Write(QByteArray("partial"));
    writer.Discard();
    // After Discard there is nothing left to write to, so further data raises an error instead of
    // being lost silently.
    EXPECT_THROW(writer.Write(QByteArray("more")), EWriteError);
  }
  EXPECT_EQ(ReadAll(target), QByteArray("original"));
  EXPECT_EQ(FolderEntries(tmp.Path()), QStringList{QStringLiteral("keep.txt")});
}

TEST(FilesAtomicSave, StaleTemporaryFilesOfTheTargetAreRemoved)
{
  TTempFolder tmp;
  const QString target = tmp.FilePath(QStringLiteral("t.ini"));
  // A save in progress holds its temporary file: it is not stale.
  TAtomicFileWriter running(target);
  running.Write(QByteArray("running"));
  // What saves killed midway leave: unlocked temporary files of the target.
  SaveFileAtomic(tmp.FilePath(QStringLiteral(".t.ini.vlAbC123")), QByteArray(100000, 'x'));
  SaveFileAtomic(tmp.FilePath(QStringLiteral(".t.ini.vlzzzzzz")), "y");
  // Files of another target, or that only look alike, stay.
  SaveFileAtomic(tmp.FilePath(QStringLiteral(".u.ini.vlAbC123")), "other target");
  SaveFileAtomic(tmp.FilePath(QStringLiteral(".t.ini.vlAbC1234")), "longer name");
  // Five entries: the temporary file of the running writer and the four planted ones. The target
  // itself does not exist yet.
  EXPECT_EQ(FolderEntries(tmp.Path()).size(), 5);

  // The save clears leftovers of its own target: two of the five entries go and t.ini is added,
  // which makes four.
  SaveFileAtomic(target, "first");
  QStringList left = FolderEntries(tmp.Path());
  left.sort();
  ASSERT_EQ(left.size(), 4) << left.join(u' ').toStdString();
  // Exactly six characters may follow ".vl", so ".t.ini.vlAbC1234" with seven does not match and
  // the count covers the running writer only.
  EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^\\.t\\.ini\\.vl.{6}$"))).size(),
            1);  // the running one
  EXPECT_TRUE(left.contains(QStringLiteral(".u.ini.vlAbC123")));
  EXPECT_TRUE(left.contains(QStringLiteral(".t.ini.vlAbC1234")));
  // The last commit wins: the writer opened first now replaces the "first" saved in the meantime.
  running.Commit();
  EXPECT_EQ(ReadAll(target), QByteArray("running"));
}

TEST(FilesAtomicSave, StaleTemporaryFilesOfManyTargetsGoInOneScan)
{
  TTempFolder tmp;
  // Plants a leftover by saving an ordinary file under a temporary file's name. No writer holds it
  // afterwards, so it counts as stale.
  const auto stale = [&](const char* name) { SaveFileAtomic(tmp.FilePath(QString::fromLatin1(name)), "x"); };
  // A writer told not to scan leaves what killed saves left.
  stale(".1.html.vlAbC123");
  TAtomicFileWriter(tmp.FilePath(QStringLiteral("1.html")), kKeepFileMode, false, false).Commit();
  EXPECT_TRUE(FolderEntries(tmp.Path()).contains(QStringLiteral(".1.html.vlAbC123")));

  TAtomicFileWriter running(tmp.FilePath(QStringLiteral("r.2.html")));
  stale(".r.1.html.vlzzzzzz");
  stale(".r.1.png.vl000000");
  stale(".other.html.vlAbC123");  // another target's
  // Without the leading dot and the ".vlAbC123" ending the target name is "r", which does not
  // begin with the prefix "r.".
  stale(".r.vlAbC123");           // no name after the prefix
  stale(".r.1.html.vlAbC1234");   // only looks alike
  // The prefix is a folder plus the beginning of target names, so "r." covers r.1.html and r.1.png
  // in one pass, whatever their extensions.
  TAtomicFileWriter::RemoveStaleTempFiles(tmp.FilePath(QStringLiteral("r.")));
  QStringList left = FolderEntries(tmp.Path());
  EXPECT_FALSE(left.contains(QStringLiteral(".r.1.html.vlzzzzzz")));
  EXPECT_FALSE(left.contains(QStringLiteral(".r.1.png.vl000000")));
  for (const char* kept : {".1.html.vlAbC123", ".other.html.vlAbC123", ".r.vlAbC123", ".r.1.html.vlAbC1234"})
    EXPECT_TRUE(left.contains(QString::fromLatin1(kept))) << kept;
  EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^\\.r\\.2\\.html\\.vl.{6}$"))).size(), 1);  // held

  // A folder as the prefix: every target in it.
  TAtomicFileWriter::RemoveStaleTempFiles(tmp.Path());
  left = FolderEntries(tmp.Path());
  // The path of a TTempFolder ends with a slash, which leaves an empty name prefix that fits every
  // target name. The seven-character ending still keeps its file from being taken for a temporary
  // one.
  EXPECT_FALSE(left.contains(QStringLiteral(".1.html.vlAbC123")));
  EXPECT_FALSE(left.contains(QStringLiteral(".other.html.vlAbC123")));
  EXPECT_TRUE(left.contains(QStringLiteral(".r.1.html.vlAbC1234")));
  running.Commit();
}

TEST(FilesAtomicSave, FailuresReportAndLeaveNoPartialFile)
{
  TTempFolder tmp;
  // The folder does not exist: nothing can be created.
  try {
    SaveFileAtomic(tmp.FilePath(QStringLiteral("missing/out.txt")), "data");
    FAIL() << "no error reported";
  } catch (const EFCreateError& e) {
    // The message has to name the target the caller asked for. A temporary name with its leading
    // dot, as in "missing/.out.txt.vl...", would not contain this text.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("missing/out.txt"))) << e.what();
  }

  // A folder without write permission (root may write anyway).
  const QString locked = tmp.FilePath(QStringLiteral("locked"));
  ASSERT_TRUE(ForceDirectories(locked));
  // 0500 allows listing and entering the folder but not creating entries, so the save already
  // fails at its temporary file.
  ASSERT_EQ(::chmod(EncodePath(locked).constData(), 0500), 0);
  if (::geteuid() != 0) {
    EXPECT_THROW(SaveFileAtomic(locked + QStringLiteral("/out.txt"), "data"), EFCreateError);
    EXPECT_TRUE(FolderEntries(locked).isEmpty());
  }
  ::chmod(EncodePath(locked).constData(), 0700);

  // Writing fails half-way (the file size limit is reached).
  const QString target = tmp.FilePath(QStringLiteral("big.bin"));
  SaveFileAtomic(target, "old");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so an ordinary process may raise it
  // again afterwards.
  small.rlim_cur = 4096;
  // By default SIGXFSZ ends the process. When it is ignored, the write call fails with an error
  // that the writer can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The outcome is kept in a flag and checked after the clean-up, because returning early would
  // leave the size limit and signal setting in force for later tests.
  bool raised = false;
  try {
    SaveFileAtomic(target, QByteArray(100000, 'x'));
  } catch (const EWriteError& e) {
    raised = true;
    EXPECT_TRUE(e.Message().contains(QStringLiteral("big.bin"))) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadAll(target), QByteArray("old"));
  EXPECT_EQ(FolderEntries(tmp.Path()), (QStringList{QStringLiteral("big.bin"), QStringLiteral("locked")}));
}

TEST(FilesLoad, MissingFileRaises)
{
  TTempFolder tmp;
  EXPECT_THROW(LoadFileBytes(tmp.FilePath(QStringLiteral("none"))), EFOpenError);
  // The length is given because the bytes contain a zero, at which a plain C string would end.
  SaveFileAtomic(tmp.FilePath(QStringLiteral("some")), QByteArray("a\0b", 3));
  EXPECT_EQ(LoadFileBytes(tmp.FilePath(QStringLiteral("some"))), QByteArray("a\0b", 3));
}

TEST(FilesAtomicSave, DevicesAndPipesAreRefused)
{
  TTempFolder folder;
  const QByteArray fifo = EncodePath(folder.FilePath(QStringLiteral("pipe")));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  // With a reader at the other end and without one: refused, never blocking.
  const int reader = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
  // On Linux, opening a pipe with O_RDWR succeeds without a partner and makes this descriptor its
  // reader.
  ASSERT_GE(reader, 0);
  // Round 0 has a reader, round 1 has none. In the second case a plain open for writing would wait
  // for a partner and hang the test.
  for (int round = 0; round < 2; ++round) {
    try {
      SaveFileAtomic(QString::fromUtf8(fifo), "hello");
      ADD_FAILURE() << "saved into a pipe";
    } catch (const EFCreateError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("not a regular file"))) << e.Message().toStdString();
    }
    if (round == 0) ::close(reader);
  }
  struct stat st;
  // Checks that the pipe was not replaced by a regular file of the same name, as a rename over it
  // would have done.
  ASSERT_EQ(::stat(fifo.constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left as it was
  EXPECT_THROW(SaveFileAtomic(QStringLiteral("/dev/null"), "x"), EFCreateError);
}

// Loads open only regular files, checked on the opened descriptor: a pipe
// neither blocks the open nor is read, whatever the mode of the stream.
TEST(FilesLoad, OnlyRegularFilesOpen)
{
  TTempFolder folder;
  const QString fifo = folder.FilePath(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(EncodePath(fifo).constData(), 0600), 0);
  const QString regular = folder.FilePath(QStringLiteral("file"));
  SaveFileAtomic(regular, "abc");
  struct Case {
    const char* name;
    // Holds the attempt back until the loop runs it inside its try block.
    std::function<void()> open;
  };
  // The modes cover reading, writing and creating, since each could open the pipe in its own way.
  // /dev/zero does not block but has no end, so a load that read it until the end would not
  // return.
  const Case cases[] = {
      {"LoadFileBytes", [&] { LoadFileBytes(fifo); }},
      {"stream for reading", [&] { TFileStream(fifo, fmOpenRead | fmShareDenyWrite); }},
      {"stream for writing", [&] { TFileStream(fifo, fmOpenWrite); }},
      {"stream created", [&] { TFileStream(fifo, fmCreate); }},
      {"a device", [&] { TFileStream(QStringLiteral("/dev/zero"), fmOpenRead); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.open();
      ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("not a regular file"))) << e.Message().toStdString();
    }
  }
  // The counterpart to the refusals: an ordinary file still opens, and can be loaded while the
  // stream has it open.
  TFileStream stream(regular, fmOpenRead);
  EXPECT_EQ(stream.Size(), 3);
  EXPECT_EQ(LoadFileBytes(regular), QByteArray("abc"));
}
