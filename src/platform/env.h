#pragma once
// Everything the program asks of the operating system, behind one interface:
// files, the directory search, the clock, the command tail, the environment,
// the console and the multiplex call that reaches the callsign database.
//
// Paths are given as the program builds them: DOS paths (`D:\FILES\DOCS\INDEX`)
// or host paths, with `\` or `/` between folders. The implementation maps drive
// letters, finds names without regard to case and turns every failure of the
// system into a numbered `Error` (see error.h) that names the path.
//
// The host's implementation (linux/env.cc, win32/env.cc) is made by
// `make_host_env()`, under the caches that keep what a run reads again and
// again (caching_env.h, over the host's cache_hooks.h); tests may put a double of their own in its place (for
// instance one that injects faults). An Env that changes a few calls of
// another is written on `EnvWrapper` (env_wrapper.h), which hands it the
// rest.
//
// What a port (or a double) must write: every call without a body here.
// Each bears behaviour the program relies on, so no default may answer for
// it: the mend of a torn reply (`open_to_mend`), the locked reply file
// (`open_shared`, `SharedFile::truncate_alone`), the end of the request
// file (`park_request_file`, `writers_gone`, `handover_files`), the run lock
// and the stop signals (`lock_run`, `catch_stop_signals`, `stop_signal`),
// the report's rename and its rotated logs (`replace_file`,
// `folder_file_names`), the folders a listing walks (`folder_exists`), the
// refusal of a run as root (`owner_name`, `user_name`, `runs_as_superuser`)
// and the answers of the installation check and ERROR.LOG (`path_kind`,
// `folder_allows`, `file_allows`, `multiplex_place`, `drive_problem`,
// `multiplex_silent`).
// A host that lacks one of these things says so in its own code (Windows
// parks no request file and knows no owners).
//
// The speed hooks, whose defaults are correct and only slower, so that a
// port may leave them alone: `InputFile::held_bytes`, `open_read_whole`,
// `open_mapped`, `open_existing_raw` and `folder_lengths`. Two calls of an
// open file have defaults that are right for a file whose every read goes
// to the system: `InputFile::read_on` (nothing to look at anew) and
// `InputFile::settle` (no wait: a message that seems torn is left to the
// next run a moment sooner).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::platform {

/// A file opened for reading from its start to its end.
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes into `buffer`; returns 0 at the end of the file.
  virtual size_t read(char* buffer, size_t size) = 0;
  /// The length of the file in bytes.
  virtual uint64_t length() = 0;
  /// All of the file's bytes when they are held in memory already (a small
  /// file kept from an earlier reading), for readers that can work on them
  /// in place instead of reading; null otherwise. The bytes last as long as
  /// the file object.
  virtual const std::string* held_bytes() { return nullptr; }
  /// Lets the next read look past the end found so far: someone may have
  /// appended to the file since (a BBS that adds requests while the run
  /// answers them).
  virtual void read_on() {}
  /// Waits a moment, so that an append to the file that may be under way
  /// (the file seems to end in the middle of a message) can finish: a
  /// writer's bytes reach a reader a page at a time. The default does not
  /// wait.
  virtual void settle() {}
};

/// A file opened for writing at its end. Writes are unbuffered: callers that
/// write many small pieces put a `LineWriter` (base/line_writer.h) in front.
/// The destructor closes the file and swallows any error; call `close()` to
/// learn of one.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// Writes all of `bytes` or raises (61 for a full disk, and so on).
  virtual void write(std::string_view bytes) = 0;
  /// Forces what was written to stable storage.
  virtual void sync() = 0;
  /// Closes the file; raises when the close reports a failure.
  virtual void close() = 0;
  /// The length the file had at the open, where an append through this
  /// object begins: 0 for a file that the open made or emptied (so a log
  /// made anew after another program renamed it away can get its header);
  /// none for a file that is no regular file (a pipe, a device).
  virtual std::optional<uint64_t> length_at_open() = 0;
};

/// A file opened for reading and writing at byte positions (counted from 0).
class RawFile {
 public:
  virtual ~RawFile() = default;
  virtual uint64_t length() = 0;
  /// Reads up to `size` bytes from `offset`; fewer at the end of the file.
  virtual std::string read_at(uint64_t offset, size_t size) = 0;
  /// Writes `bytes` at `offset`, overwriting what stands there.
  virtual void write_at(uint64_t offset, std::string_view bytes) = 0;
  /// Cuts the file to `length` bytes.
  virtual void truncate(uint64_t length) = 0;
  virtual void close() = 0;
};

/// A reply or hold file while one reply is appended to it, shared with the
/// BBS and other writers: held under the file's lock (`flock` on Linux,
/// `LockFileEx` on Windows) from the open to the close, so that a writer
/// that takes the same lock waits, and read, appended to and cut through
/// this one handle. Closing (or dropping) it lets the lock go.
class SharedFile {
 public:
  virtual ~SharedFile() = default;
  /// Whether the file is a regular file that may be read and written at
  /// positions, so that its end may be looked at and mended; false for a
  /// named pipe to the BBS's importer or a file the run may only write.
  virtual bool mendable() = 0;
  /// The length of the file in bytes (0 for a file that is no regular file).
  virtual uint64_t length() = 0;
  /// Reads up to `size` bytes from `offset`; fewer at the end of the file.
  virtual std::string read_at(uint64_t offset, size_t size) = 0;
  /// Appends all of `bytes` at the end with one write where the system
  /// takes them so, or raises (61 for a full disk, and so on); what a
  /// failed write left in the file stays there for the caller to judge.
  virtual void append(std::string_view bytes) = 0;
  /// Cuts the file to `length` bytes.
  virtual void truncate(uint64_t length) = 0;
  /// Cuts the file to `length` bytes only where no other process can add to
  /// it meanwhile (a writer that takes no lock could append between a look
  /// and the cut, and lose its bytes to it); false, with nothing cut, where
  /// that cannot be made sure, or where the file no longer ends at the
  /// `length()` last given (such a writer appended since). Linux asks for a
  /// write lease, which the system grants the file's owner or root only
  /// while no other process holds the file open.
  virtual bool truncate_alone(uint64_t length) = 0;
  /// Overwrites `bytes` at `offset`, inside the file, leaving its length
  /// alone.
  virtual void overwrite(uint64_t offset, std::string_view bytes) = 0;
  /// Lets the lock go and closes the file; raises when the close reports a
  /// failure.
  virtual void close() = 0;
};

/// The run lock of an installation, held from its taking until it goes.
class RunLock {
 public:
  virtual ~RunLock() = default;
};

/// The lengths of files of one folder, for a caller that asks for many of
/// them (a listing shows the size of each file it finds): each as
/// `Env::file_length(folder + name)` gives it, errors included, while the
/// host may find the folder once for them all.
class FolderLengths {
 public:
  virtual ~FolderLengths() = default;
  virtual uint64_t file_length(std::string_view name) = 0;
};

/// Local date and time as the logs and replies show them.
struct ClockReading {
  std::string date;  ///< mm-dd-yyyy
  std::string time;  ///< hh:mm:ss, 24-hour clock, taken to the nearest second
};

/// A cursor position on a screen of 25 rows and 80 columns, counted from 1.
struct CursorPosition {
  int row = 1;
  int col = 1;
};

/// The console. On a terminal it places text with VT sequences; elsewhere
/// (a BBS, cron or a test starting the program) it writes plain lines and
/// no escape sequence. Every text given to it is shown with its control
/// characters (codes 0 to 31 and 127) replaced by `.`, so that text from a
/// request cannot steer the terminal.
class Console {
 public:
  virtual ~Console() = default;
  /// Whether standard output is a terminal.
  virtual bool is_terminal() = 0;
  /// The current cursor position (row 1, column 1 when it cannot be read).
  virtual CursorPosition cursor() = 0;
  /// Moves the cursor; nothing happens off a terminal.
  virtual void place_cursor(CursorPosition position) = 0;
  /// Writes `text` at row 24, column 1 without a line end (on a terminal) or
  /// as a line of its own (elsewhere).
  virtual void status_line(std::string_view text) = 0;
  /// Writes `text` at the current position; `line_end` adds a line end.
  /// Off a terminal, text without a line end is ended by one as well, so that
  /// every message stands on a line of its own.
  virtual void write(std::string_view text, bool line_end) = 0;
  /// Sounds the bell (BEL on a terminal, nothing elsewhere).
  virtual void bell() = 0;
};

/// What a multiplex call leaves behind: AX and the ES:DI buffer.
struct MultiplexAnswer {
  uint16_t ax = 0;
  std::string es_di;
};

/// One multiplex call: AX and the bytes that DS:SI and ES:DI point at.
struct MultiplexCall {
  uint16_t ax = 0;
  std::string ds_si;
  std::string es_di;
};

/// What a path names, for reports to the sysop.
enum class PathKind {
  kNothing,   ///< no entry of that name (or a folder of the path missing)
  kFolder,
  kFile,      ///< a regular file
  kOther,     ///< a device, a pipe, a socket
  kNoAccess,  ///< a folder on the way may not be searched
};

/// What a folder is used for, for `Env::folder_allows`.
enum class FolderAccess { kRead, kWrite };

/// What a file is used for, for `Env::file_allows`.
enum class FileAccess { kRead, kWrite };

/// The little of the system that reaches the callsign database program:
/// the environment (which names the program's multiplex number) and the
/// multiplex call. The name lookup needs nothing more, so `callbookd query`
/// makes it over this alone.
///
/// A multiplex call calls the resident program with multiplex number AH of
/// its AX, handing it the DS:SI bytes and the ES:DI buffer; when no program
/// answers, AX and the buffer come back unchanged (so the presence check
/// fails). Calls are posted and their answers taken later, in order: one
/// asynchronous pair, which every host writes. A call made alone, and the
/// gated calls of a lookup, are made over it by `multiplex_call` and
/// `multiplex_gated` (platform/multiplex_call.h).
class MultiplexHost {
 public:
  virtual ~MultiplexHost() = default;
  /// The value of an environment variable; empty text when it is not set.
  virtual std::string get_env(std::string_view name) = 0;
  /// Posts `calls` (all to the program of the first's multiplex number);
  /// their answers are taken with `multiplex_take`, in the order of the
  /// calls, after those of every call posted before them. A host whose
  /// calls travel to the program over a connection (a socket) sends them at
  /// once: the program answers while the caller goes on, and returns true.
  /// A host that makes its calls one by one holds them until they are
  /// taken, and returns false: a caller gains nothing by posting calls
  /// there before their need. Posting no calls sends nothing and asks which
  /// of the two the host is.
  virtual bool multiplex_post(std::vector<MultiplexCall> calls) = 0;
  /// The answers to the next `count` posted calls not yet taken, in order;
  /// all unchanged when any of them went unanswered (as no program leaves
  /// them). Fewer when fewer calls wait.
  virtual std::vector<MultiplexAnswer> multiplex_take(size_t count) = 0;
  /// Whether a program was there but fell silent in this run: a call
  /// reached it (its socket or pipe took the connection) and no whole
  /// answer came in time, or the connection broke off first. A missing or
  /// refusing program is absent, not silent. For a report to the sysop.
  virtual bool multiplex_silent() = 0;
  /// Whether the program of multiplex number `mux` is known to be absent
  /// for now: the host found none there and does not look again yet, so
  /// that a call to it would come back unchanged at once. A caller may then
  /// make no call at all. False where the host cannot tell.
  virtual bool multiplex_absent(unsigned mux) {
    (void)mux;
    return false;
  }
};

/// The operating system as the program sees it (with `get_env` and the
/// multiplex call of `MultiplexHost`).
class Env : public MultiplexHost {
 public:

  // Files. Opening raises 53 for a missing file, 76 for a missing folder or
  // an unknown drive, 70 when access is denied, and so on (error.h).

  /// Opens a file for reading.
  virtual std::unique_ptr<InputFile> open_read(std::string_view path) = 0;
  /// Opens a file for reading, for a reader that reads it straight through
  /// at once (a settings, trailer or index file read for a reply), so that
  /// growth after the open does not matter: a small file unchanged since an
  /// earlier reading may then come from memory. Errors as for `open_read`.
  virtual std::unique_ptr<InputFile> open_read_whole(std::string_view path) {
    return open_read(path);
  }
  /// Opens a file for appending, creating it when missing.
  virtual std::unique_ptr<OutputFile> open_append(std::string_view path) = 0;
  /// Creates a file, or empties one that exists, for writing.
  virtual std::unique_ptr<OutputFile> open_create(std::string_view path) = 0;
  /// Opens a file for raw reading and writing, creating it when missing.
  virtual std::unique_ptr<RawFile> open_raw(std::string_view path) = 0;
  /// Opens a small file for reading and writing at positions, made (or
  /// grown with zero bytes) to at least `size` bytes, for a file rewritten in
  /// place again and again (the run journal). A host may map it into memory,
  /// so that a write within those bytes is a copy with no system call; what
  /// is written is in the file as after any write, whatever becomes of the
  /// process, and reaches stable storage with the written files. The
  /// default opens it with `open_raw`.
  virtual std::unique_ptr<RawFile> open_mapped(std::string_view path, size_t /*size*/) {
    return open_raw(path);
  }
  /// Opens an existing file for raw reading and, where that is allowed,
  /// writing, in one step: raises as `open_read` does (and creates nothing)
  /// when it is missing; the writes of a file that may not be written raise.
  /// Null when there is no such step (doubles may keep this answer): the
  /// caller then reads the file with `open_read` and writes it with
  /// `open_raw`.
  virtual std::unique_ptr<RawFile> open_existing_raw(std::string_view /*path*/) { return nullptr; }
  /// Opens an existing regular file for reading and writing at positions,
  /// to mend its end. Null when there is nothing the program may mend: the
  /// file is missing, is no regular file (a named pipe to the BBS's
  /// importer), or may not be both read and written.
  virtual std::unique_ptr<RawFile> open_to_mend(std::string_view path) = 0;
  /// Opens a reply or hold file to append one reply (creating it when
  /// missing) and takes its lock, waiting while another writer holds it
  /// (see `SharedFile`). The file is noted among those to force to stable
  /// storage. (A double that no other writer shares may build it with
  /// `unlocked_shared_file`, unlocked_shared_file.h.)
  virtual std::unique_ptr<SharedFile> open_shared(std::string_view path) = 0;
  /// The length in bytes of a file, as if it were opened for reading.
  virtual uint64_t file_length(std::string_view path) = 0;
  /// The lengths of files in `folder` (a path that ends with a separator,
  /// or the empty path). The default asks `file_length` for each.
  virtual std::unique_ptr<FolderLengths> folder_lengths(std::string_view folder);
  /// Deletes a file.
  virtual void remove_file(std::string_view path) = 0;
  /// The end of a request file: a BBS may append to it at any moment, with
  /// or without a lock, so it is deleted only once no writer can add to it.
  /// `park_request_file` takes the file `path`, which `file` (opened by
  /// `open_read`) holds open, away from its name to a hidden name beside it
  /// (its handover name), so that writers from then on make a new request
  /// file; it returns that name, or empty text on a host that parks
  /// nothing (Windows, where a writer cannot open a file whose deletion is
  /// pending, and a system in memory): the file then goes by name. Raises
  /// as a rename does.
  virtual std::string park_request_file(std::string_view path, InputFile& file) = 0;
  /// Whether no process but this one holds the request file `file` open
  /// for writing, so that nothing can be added to it any more (Linux asks
  /// for a read lease, which the system grants only then, to the file's
  /// owner or root). A host that parks nothing says yes.
  virtual bool writers_gone(InputFile& file) = 0;
  /// The handover files beside the request file `path` that earlier runs
  /// left (parked, and not yet known to be closed to writers), as paths
  /// the other calls take; none on a host that parks nothing.
  virtual std::vector<std::string> handover_files(std::string_view path) = 0;
  /// Forces every file written by this process to stable storage. Called
  /// before a step that would lose data if earlier writes were lost.
  virtual void sync_written_files() = 0;
  /// Gives the file `from` the name `to` in one step, replacing a file of
  /// that name: a reader of `to` finds the old file or the new one whole,
  /// never a part of either. Both names are in one folder. Raises as
  /// `remove_file` does.
  virtual void replace_file(std::string_view from, std::string_view to) = 0;

  // Directory search. It never raises: a missing folder, an unknown drive or
  // an invalid pattern give no match.

  /// The plain files matching `pattern_path` (a folder followed by a DOS
  /// pattern with `*` and `?`; an empty pattern means `*.*`), upper-cased, in
  /// ascending byte order. Only regular files with valid DOS names take part.
  virtual std::vector<std::string> find_files(std::string_view pattern_path) = 0;
  /// Whether the directory search finds a plain file of exactly this name.
  virtual bool file_exists(std::string_view path) = 0;
  /// The names of the regular files in `folder` (a path that ends with a
  /// separator, or the empty path) as the folder spells them, whether or
  /// not they are DOS names, in ascending byte order: for a reader of files
  /// that other programs name (logrotate's dated copies). Never raises; a
  /// missing folder gives none.
  virtual std::vector<std::string> folder_file_names(std::string_view folder) = 0;
  /// Whether `path` names an existing folder (a trailing separator is
  /// allowed; the empty path is the current folder). Never raises: an
  /// unknown drive gives false.
  virtual bool folder_exists(std::string_view path) = 0;
  /// What `path` names (links followed; the empty path is the current
  /// folder), for reports to the sysop. Never raises: an unknown drive names
  /// nothing.
  virtual PathKind path_kind(std::string_view path) = 0;
  /// Whether the user running the program may use the folder `path` so:
  /// read its entries (kRead), or create, write and delete files in it
  /// (kWrite), as the system would grant it, not as the mode bits read.
  /// Never raises; false for a missing folder. A host that cannot tell
  /// without trying (Windows, whose access lists only an attempt reveals)
  /// says true.
  virtual bool folder_allows(std::string_view path, FolderAccess access) = 0;
  /// Whether the existing file `path` may be read (kRead) or written
  /// (kWrite) by the user running the program, as the system would grant
  /// it. Never raises; true for a missing file (whether it can be made is
  /// the folder's question) and on a host that cannot tell without trying.
  virtual bool file_allows(std::string_view path, FileAccess access) = 0;
  /// The name of the user who owns the file or folder `path` (the empty
  /// path is the current folder), or its number when the system knows no
  /// name for it; empty text when it cannot be told (a missing path, a
  /// host without owners). Never raises.
  virtual std::string owner_name(std::string_view path) = 0;
  /// The name of the user running the program, or its number when the
  /// system knows no name for it; empty text on hosts without users.
  virtual std::string user_name() = 0;
  /// Whether the program runs with the rights of the superuser (root on
  /// Linux), who may write every file whoever owns it. False on Windows,
  /// whose administrators are held to the access lists like anyone.
  virtual bool runs_as_superuser() = 0;
  /// Where the resident program of multiplex number `number` is reached,
  /// in words for a report to the sysop (a socket path, a pipe name).
  virtual std::string multiplex_place(int number) = 0;
  /// What keeps the drive letter `drive` (A to Z) from being used, in words
  /// that follow "is on drive X:, " in a report to the sysop; empty text when
  /// the drive is there. (On Linux a drive is the folder VANDREL_DRIVE_X names;
  /// on Windows it is a drive of the machine.)
  virtual std::string drive_problem(char drive) = 0;

  // One run at a time, and an end on request.

  /// Takes the run lock: an exclusive lock that the system holds on the lock
  /// file `path` (created when missing) for this process, and lets go of
  /// when the process ends, however it ends. Waits while another process
  /// holds it, up to `longest_wait` (none: one try), and gives null when
  /// the other still holds it then. Raises as an open does when the file can
  /// be neither made nor opened, and the stop error (kStoppedBySignal) when
  /// a stop signal comes while it waits.
  virtual std::unique_ptr<RunLock> lock_run(std::string_view path,
                                            std::chrono::milliseconds longest_wait) = 0;
  /// From here on the stop signals (SIGTERM, SIGINT and SIGHUP; Ctrl-C and
  /// Ctrl-Break on Windows) no longer end the process at once: the first one
  /// is noted for `stop_signal`, so that the run can end at a point of its
  /// choosing, as an abort.
  virtual void catch_stop_signals() = 0;
  /// The name of the first stop signal caught ("SIGTERM"), or empty text.
  virtual std::string stop_signal() = 0;

  // The rest of the machine.

  virtual ClockReading now() = 0;
  /// The program's arguments joined with one blank each.
  virtual std::string command_tail() = 0;
  /// The available memory of the machine in bytes.
  virtual uint64_t free_memory() = 0;
  virtual Console& console() = 0;
};

/// The environment of the host system, for the program's arguments.
std::unique_ptr<Env> make_host_env(int argc, char** argv);

}  // namespace vandrel::platform

namespace vandrel::platform {

/// Writes the one-line report of an error that no handler caught to the
/// standard error stream.
void write_error_report(std::string_view line);

}  // namespace vandrel::platform
