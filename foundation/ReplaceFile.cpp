#include "foundation/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;
constexpr size_t kMaxName = 255;
constexpr size_t kTagLength = 6;
const char kTempStart[] = ".orvex-";
const char kTempEnd[] = ".saving";
const char kCopyMark[] = " (saved copy ";

std::function<void(ReplaceStep)>& StepSeam()
{
    static std::function<void(ReplaceStep)> seam;
    return seam;
}

std::atomic<bool> g_noBirthTimes{false};

std::function<std::string()>& TagSeam()
{
    static std::function<std::string()> seam;
    return seam;
}

void Step(ReplaceStep step)
{
    if (StepSeam())
        StepSeam()(step);
}

std::string RandomTag()
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    uint64_t v = (uint64_t(entropy()) << 32) ^ entropy() ^ (uint64_t(::getpid()) << 20) ^ ++counter;
    std::string tag;
    for (size_t i = 0; i < kTagLength; ++i, v /= 36)
        tag += kDigits[v % 36];
    return tag;
}

std::string NewTag()
{
    if (TagSeam())
        return TagSeam()();
    return RandomTag();
}

bool IsTag(const std::string& text)
{
    return text.size() == kTagLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
           });
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save's temporary: ".orvex-", a tag, ".saving".
bool IsTempName(const std::string& name)
{
    const size_t fixed = std::strlen(kTempStart) + std::strlen(kTempEnd);
    return name.size() == fixed + kTagLength && name.starts_with(kTempStart) && name.ends_with(kTempEnd) &&
           IsTag(name.substr(std::strlen(kTempStart), kTagLength));
}

// A copy of a save of the file called target: its stem as OS_SaveCopyName
// shortens it, the mark, a tag and its extension.
bool IsCopyName(const std::string& name, const std::string& target)
{
    const std::string sample = OS_SaveCopyName(target, std::string(kTagLength, '0'));
    const size_t at = sample.rfind(kCopyMark);
    const std::string start = sample.substr(0, at + std::strlen(kCopyMark));
    const std::string end = sample.substr(at + std::strlen(kCopyMark) + kTagLength);
    return name.size() == start.size() + kTagLength + end.size() && name.starts_with(start) &&
           name.ends_with(end) && IsTag(name.substr(start.size(), kTagLength));
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteSome(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// The bytes in two halves, with the seam between them.
bool WriteAll(int fd, const void* data, size_t size, ReplaceStep half)
{
    const size_t first = size / 2;
    if (!WriteSome(fd, data, first))
        return false;
    Step(half);
    return WriteSome(fd, static_cast<const char*>(data) + first, size - first);
}

// The folder's entries on the disk: a name made or removed there survives a
// power cut.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// A new, unique file in folder with the user's usual permissions. Its name
// is short whatever the target's: a target whose own name is near the
// system's limit of 255 bytes still gets a temporary beside it. An existing
// name is never opened: another name is tried.
int CreateIn(const std::string& folder, std::string* temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = (folder == "/" ? "/" : folder + "/") + kTempStart + NewTag() + kTempEnd;
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the complete temporary its visible name beside target, never over
// an existing file: a new name for the same file, then the hidden one goes.
bool NameCopy(const std::string& temp, const std::string& target, std::string* copy)
{
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *copy = (folder == "/" ? "/" : folder + "/") + OS_SaveCopyName(NameOf(target), NewTag());
        if (::link(temp.c_str(), copy->c_str()) == 0) {
            ::unlink(temp.c_str());
            SyncFolder(folder);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// The replacement belongs to the old file's owner and group where we may
// give it to them: root may give it to anyone, a user may give it a group
// they are in. Where we may not, it stays ours, as any new file would.
void KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
}

// The new bytes over the file itself, so that each of its names sees them.
// Room for a longer content is taken first: a full disk then stops the copy
// before it changes a byte.
bool OverwriteInPlace(const std::string& target, const void* data, size_t size, mode_t mode, int* failure)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *failure = errno;
        return false;
    }
    bool ok = true;
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        ok = false;
    ok = ok && WriteAll(fd, data, size, ReplaceStep::InPlaceHalfWritten) && ::ftruncate(fd, off_t(size)) == 0;
    // The write cleared the set-id bits as above; the file keeps its mode.
    if (ok && (mode & (S_ISUID | S_ISGID)))
        (void)::fchmod(fd, mode & 07777);
    ok = ok && ::fsync(fd) == 0;
    *failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        *failure = errno;
    }
    return ok;
}

// A save keeps a record of what it is doing in a folder of the user's own:
// the name it goes through, the file's device and inode, its temporary, the
// size and a hash of the whole new content, and the copy once the content
// has one. An open by any name of the file then finds what a stopped save
// left in whatever folder, and tells a whole temporary from a half one. The
// save holds a lock on its record while it runs and removes it when it
// ends; a record outlives its save only after a kill, or with the copy a
// failed save kept.
const char kRecordEnd[] = ".save";
const char kRecordHead[] = "orvex save 1";

std::string RecordFolder()
{
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return std::string();
    return base + "/orvex/saves";
}

bool MakeFolders(const std::string& folder)
{
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        if (::mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// FNV-1a: enough to tell the content a save meant from a torn one.
constexpr uint64_t kHashStart = 14695981039346656037ull;
uint64_t Hash(uint64_t h, const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The size and hash of the file at path; false when it cannot be read.
bool HashFile(const std::string& path, uint64_t* size, uint64_t* hash)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    *size = 0;
    *hash = kHashStart;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        *size += uint64_t(n);
        *hash = Hash(*hash, buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return path;
    std::string whole = std::string(cwd) + "/" + path;
    std::free(cwd);
    return whole;
}

// A path on one line: '\' and the line feed, which a name may hold, escaped.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// When a save began, to the nanosecond: of two stopped saves of one file
// the later one holds the newer content.
struct SaveTime {
    long long seconds = 0, nanoseconds = 0;  // none: before any other
    bool operator<(const SaveTime& o) const
    {
        return seconds != o.seconds ? seconds < o.seconds : nanoseconds < o.nanoseconds;
    }
};

SaveTime Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return {now.tv_sec, now.tv_nsec};
}

struct SaveRecord {
    // The place of the save among this user's saves, counted up by each: a
    // step of the clock cannot reorder it. 0: not known (an older record),
    // then the time it began tells.
    unsigned long long order = 0;
    std::string target;      // the name the save went through, links followed
    bool replacing = false;  // the file was there, with this device and inode
    unsigned long long device = 0, inode = 0;
    std::string temp;
    unsigned long long size = 0, hash = 0;  // of the whole new content
    SaveTime begun;
    std::vector<std::string> copies;
    bool ended = false;  // a later save of the file has ended well
    SaveTime endedAt;    // when that save said so (and named the file it left)
    // The device of the folder the save wrote in: only there can it be
    // told that what the save left is gone.
    bool folderKnown = false;
    unsigned long long folderDevice = 0;
    // The file the record claims as it was when the record last named it
    // (as the save began; after a later save ended, as that one left it):
    // its modification time, size and, where it could be read, the hash of
    // its bytes. None of these moves with a change of its metadata (a
    // chmod, a link, a read), so where the system keeps no birth time the
    // file is known by them.
    bool wasKnown = false, wasHashed = false;
    SaveTime wasModified;
    unsigned long long wasSize = 0, wasHash = 0;

    std::string Folder() const { return FolderOf(target); }
    // Only names a save of target gives, in target's folder, are its own:
    // a record that says otherwise (damaged, edited) moves nothing.
    bool OwnsTemp(const std::string& path) const { return FolderOf(path) == Folder() && IsTempName(NameOf(path)); }
    bool OwnsCopy(const std::string& path) const
    {
        return FolderOf(path) == Folder() && IsCopyName(NameOf(path), NameOf(target));
    }
};

std::string TimeText(const SaveTime& t) { return std::to_string(t.seconds) + " " + std::to_string(t.nanoseconds); }

// Whether save a began before save b: by their places in the count where
// both have one, else by the clock.
bool BegunBefore(const SaveRecord& a, const SaveRecord& b)
{
    if (a.order != 0 && b.order != 0)
        return a.order < b.order;
    return a.begun < b.begun;
}

bool ParseRecord(const std::string& text, SaveRecord* r);

// The highest place in the count that a record in the folder holds: the
// count goes on from the records themselves, whatever became of the file
// that keeps it.
unsigned long long HighestRecordedOrder(const std::string& folder)
{
    unsigned long long highest = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.ends_with(kRecordEnd))
            continue;
        // Never waited on: a pipe or a device of that name is no record.
        const int fd = ::open((folder + "/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        std::string text;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            char buffer[4096];
            ssize_t n;
            while (text.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                text.append(buffer, size_t(n));
        }
        ::close(fd);
        SaveRecord r;
        if (ParseRecord(text, &r))
            highest = std::max(highest, r.order);
    }
    ::closedir(dir);
    return highest;
}

// The next place in the count of saves: after the last the counter file in
// the record folder says (kept under a lock) and after every record there,
// so that a counter removed, damaged or reset never puts a later save
// before an earlier one. 0 when neither can be had.
unsigned long long NextOrder(const std::string& folder)
{
    const std::string path = folder + "/order";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return HighestRecordedOrder(folder) + 1;
    unsigned long long next = 0;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX) == 0) {
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        unsigned long long last = 0;
        if (n > 0 && std::sscanf(text, "%llu", &last) != 1)
            last = 0;
        // Records made while this lock is held count too.
        last = std::max(last, HighestRecordedOrder(folder));
        const std::string now = std::to_string(last + 1) + "\n";
        if (::pwrite(fd, now.data(), now.size(), 0) == ssize_t(now.size()) && ::ftruncate(fd, off_t(now.size())) == 0 &&
            ::fsync(fd) == 0)
            next = last + 1;
    }
    ::close(fd);
    return next != 0 ? next : HighestRecordedOrder(folder) + 1;
}

std::string WasLine(const SaveRecord& r)
{
    std::string line = "was " + TimeText(r.wasModified) + " " + std::to_string(r.wasSize);
    if (r.wasHashed)
        line += " " + std::to_string(r.wasHash);
    return line + "\n";
}

// What the record is to say of the file at path as it is now (st), whose
// bytes hash to hash when hashed.
void NoteFileAsItIs(SaveRecord* r, const struct stat& st, bool hashed, unsigned long long hash)
{
    r->wasKnown = true;
    r->wasModified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    r->wasSize = (unsigned long long)st.st_size;
    r->wasHashed = hashed;
    r->wasHash = hashed ? hash : 0;
}

std::string RecordText(const SaveRecord& r)
{
    std::string text = std::string(kRecordHead) + "\n";
    text += "begun " + TimeText(r.begun) + "\n";
    if (r.order != 0)
        text += "order " + std::to_string(r.order) + "\n";
    text += "target " + Escape(r.target) + "\n";
    if (r.replacing)
        text += "file " + std::to_string(r.device) + " " + std::to_string(r.inode) + "\n";
    if (r.folderKnown)
        text += "folder " + std::to_string(r.folderDevice) + "\n";
    if (r.wasKnown)
        text += WasLine(r);
    text += "temporary " + Escape(r.temp) + "\n";
    text += "content " + std::to_string(r.size) + " " + std::to_string(r.hash) + "\n";
    return text;
}

// Only whole lines count: a line cut by a kill is no line.
bool ParseRecord(const std::string& text, SaveRecord* r)
{
    bool head = false, content = false;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        if (!head) {
            if (line != kRecordHead)
                return false;
            head = true;
            continue;
        }
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "target")
            r->target = Unescape(value);
        else if (key == "file")
            r->replacing = std::sscanf(value.c_str(), "%llu %llu", &r->device, &r->inode) == 2;
        else if (key == "temporary")
            r->temp = Unescape(value);
        else if (key == "content")
            content = std::sscanf(value.c_str(), "%llu %llu", &r->size, &r->hash) == 2;
        else if (key == "copy")
            r->copies.push_back(Unescape(value));
        else if (key == "begun")
            (void)std::sscanf(value.c_str(), "%lld %lld", &r->begun.seconds, &r->begun.nanoseconds);
        else if (key == "order")
            (void)std::sscanf(value.c_str(), "%llu", &r->order);
        else if (key == "folder")
            r->folderKnown = std::sscanf(value.c_str(), "%llu", &r->folderDevice) == 1;
        else if (key == "was") {
            const int n = std::sscanf(value.c_str(), "%lld %lld %llu %llu", &r->wasModified.seconds,
                                      &r->wasModified.nanoseconds, &r->wasSize, &r->wasHash);
            r->wasKnown = n >= 3;
            r->wasHashed = n == 4;
        }
        else if (key == "ended") {
            r->ended = true;
            (void)std::sscanf(value.c_str(), "%lld %lld", &r->endedAt.seconds, &r->endedAt.nanoseconds);
        }
    }
    return head && content && !r->target.empty() && !r->temp.empty();
}

void AppendLine(int fd, const std::string& line)
{
    if (fd >= 0 && ::lseek(fd, 0, SEEK_END) >= 0 && WriteSome(fd, line.data(), line.size()))
        (void)::fsync(fd);
}

void AppendCopy(int fd, const std::string& copy) { AppendLine(fd, "copy " + Escape(copy) + "\n"); }

std::function<void(const std::string&)>& NoticeSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

std::atomic<bool> g_recordsNoticeSaid{false};

// A save goes on without its record; the user hears once a session what
// that costs.
void SayRecordsCannotBeKept(const std::string& why)
{
    if (g_recordsNoticeSaid.exchange(true))
        return;
    const std::string text = "The records of saves cannot be kept: " + why +
                             ". Saves go on, but a save that is stopped before it finishes (a crash, a kill) of a "
                             "file with several names will be found only by an open of the name it was saved "
                             "through, and whether what it left is whole cannot be told.\n";
    if (NoticeSink())
        NoticeSink()(text);
    else
        std::fputs(text.c_str(), stderr);
}

// The record of one save, from before its temporary has a byte until the
// save ends. A save goes on without one where the folder cannot be had.
class RecordWriter {
public:
    RecordWriter() = default;
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter() { End(false); }

    // Gives r its place in the count of saves.
    void Begin(SaveRecord& r)
    {
        const std::string folder = RecordFolder();
        if (folder.empty()) {
            SayRecordsCannotBeKept("neither XDG_STATE_HOME nor HOME is set to a folder");
            return;
        }
        if (!MakeFolders(folder)) {
            SayRecordsCannotBeKept("'" + folder + "' cannot be made a folder (" +
                                   std::strerror(errno == EEXIST ? ENOTDIR : errno) + ")");
            return;
        }
        r.order = NextOrder(folder);
        const std::string text = RecordText(r);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string tag = RandomTag();
            const std::string draft = folder + "/." + tag + ".new";
            const int fd = ::open(draft.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                SayRecordsCannotBeKept("no file can be made in '" + folder + "' (" + std::strerror(errno) + ")");
                return;
            }
            // Locked and whole before it has the name an open looks for: a
            // running save is never taken for a stopped one.
            const bool written = ::flock(fd, LOCK_EX) == 0 && WriteSome(fd, text.data(), text.size());
            const std::string name = folder + "/" + tag + kRecordEnd;
            const bool named = written && ::link(draft.c_str(), name.c_str()) == 0;
            const int failure = errno;
            ::unlink(draft.c_str());
            if (named) {
                fd_ = fd;
                path_ = name;
                return;
            }
            ::close(fd);
            if (!written || failure != EEXIST) {
                SayRecordsCannotBeKept("no record can be written in '" + folder + "' (" + std::strerror(failure) + ")");
                return;
            }
        }
    }

    // The copy's name, on the disk before the file's own bytes change.
    void AddCopy(const std::string& copy)
    {
        if (fd_ < 0)
            return;
        AppendCopy(fd_, copy);
        SyncFolder(FolderOf(path_));
    }

    // keep: the record stays with what the save left (a copy it kept).
    void End(bool keep)
    {
        if (fd_ < 0)
            return;
        if (!keep)
            ::unlink(path_.c_str());
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// A record in the folder, with the files of its own names that are there.
struct FoundRecord {
    std::string path;
    SaveRecord record;
    bool running = false;  // its save holds the lock: nothing is left yet
    int fd = -1;           // held, and locked, while the leftovers are looked at
    std::vector<std::pair<dev_t, ino_t>> files;

    bool Holds(const struct stat& st) const
    {
        return std::find(files.begin(), files.end(), std::make_pair(st.st_dev, st.st_ino)) != files.end();
    }
};

// Whether the folder the record's save wrote in is there on the device
// the record names (a save over a file names the file's; a record that
// names none cannot tell).
bool FolderOnItsDevice(const SaveRecord& r)
{
    struct stat st;
    if (::stat(r.Folder().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (r.folderKnown)
        return st.st_dev == r.folderDevice;
    return r.replacing && st.st_dev == r.device;
}

class FoundRecords {
public:
    FoundRecords()
    {
        const std::string folder = RecordFolder();
        DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
        if (!dir)
            return;
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() != kTagLength + std::strlen(kRecordEnd) || !name.ends_with(kRecordEnd) ||
                !IsTag(name.substr(0, kTagLength)))
                continue;
            FoundRecord f;
            f.path = folder + "/" + name;
            // A pipe or a device of that name is no record: it is never
            // waited on, and never read.
            const int fd = ::open(f.path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st;
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                continue;
            }
            f.running = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            std::string text;
            char buffer[4096];
            ssize_t n;
            while (text.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                text.append(buffer, size_t(n));
            const bool parsed = ParseRecord(text, &f.record);
            if (!parsed || f.running) {
                ::close(fd);
                if (!parsed)
                    continue;  // not one of ours, or cut short: left alone
            } else {
                f.fd = fd;  // at its end: what is added goes after it
            }
            auto keep = [&](const std::string& file) {
                struct stat at;
                if (::lstat(file.c_str(), &at) == 0 && S_ISREG(at.st_mode))
                    f.files.emplace_back(at.st_dev, at.st_ino);
            };
            for (const std::string& copy : f.record.copies)
                if (f.record.OwnsCopy(copy))
                    keep(copy);
            if (f.record.OwnsTemp(f.record.temp))
                keep(f.record.temp);
            // A stopped save whose leftovers have all gone is over; where
            // the folder they were in is not there on the device the record
            // names (a disk that is away, a share whose empty mount point
            // is there), the record waits for it.
            if (!f.running && f.files.empty()) {
                if (FolderOnItsDevice(f.record))
                    ::unlink(f.path.c_str());
                ::close(f.fd);
                continue;
            }
            records_.push_back(std::move(f));
        }
        ::closedir(dir);
    }
    FoundRecords(const FoundRecords&) = delete;
    FoundRecords& operator=(const FoundRecords&) = delete;
    ~FoundRecords()
    {
        for (FoundRecord& f : records_)
            if (f.fd >= 0)
                ::close(f.fd);
    }
    std::vector<FoundRecord>& All() { return records_; }

private:
    std::vector<FoundRecord> records_;
};

// A record is a file's only while the file is the one its save was for: a
// save over a file, by the device and inode it keeps, whatever the name; a
// first save, by its name, and only a file there older than the save. A
// record whose name another file has taken since is no file's: what it
// left is named as nothing tells. A record of another file that is there is
// that file's; one whose file is nowhere is a file's not there (yet).
enum class Whose { Mine, Other, Nobody, Stale };

// The common start of the regular file at path and of the record's whole
// copy, in bytes; -1 when either cannot be read.
long long StartInCommonWithCopy(const std::string& path, const SaveRecord& r)
{
    for (const std::string& copy : r.copies) {
        if (!r.OwnsCopy(copy))
            continue;
        const int a = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        const int b = ::open(copy.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        struct stat sa, sb;
        long long same = -1;
        if (a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISREG(sa.st_mode) &&
            S_ISREG(sb.st_mode) && (unsigned long long)sb.st_size == r.size) {
            same = 0;
            char x[65536], y[65536];
            for (;;) {
                const ssize_t n = ::read(a, x, sizeof x), m = n > 0 ? ::read(b, y, size_t(n)) : 0;
                if (n < 0 || m < 0) {
                    same = -1;
                    break;
                }
                const ssize_t both = std::min(n, m);
                const ssize_t equal = std::mismatch(x, x + both, y).first - x;
                same += equal;
                if (equal < both || n == 0 || m < n)
                    break;
            }
        }
        if (a >= 0)
            ::close(a);
        if (b >= 0)
            ::close(b);
        if (same >= 0)
            return same;
    }
    return -1;
}

// Whether the file at path holds what the record's save can have left in
// it: its content as the record last knew it (by its modification time and
// size, else by its bytes), the save's whole new content written in place,
// or that content's start written over it in place by a save stopped
// half-way (the rest as it was, or the file no longer than what was
// written). Another file on the same device and inode holds none of these.
bool ContentFits(const std::string& path, const SaveRecord& r, const struct statx& stx)
{
    const unsigned long long size = stx.stx_size;
    if (size == r.wasSize && stx.stx_mtime.tv_sec == r.wasModified.seconds &&
        (long long)stx.stx_mtime.tv_nsec == r.wasModified.nanoseconds)
        return true;
    // A copy in place is written only by a save over a file with several
    // names, after its copy was named; a save that ended since has left
    // the file as the record last knew it.
    const bool inPlace = !r.ended && !r.copies.empty();
    const bool mayBeOld = r.wasHashed && size == r.wasSize;
    const bool mayBeNew = inPlace && size == r.size;
    const bool mayBeHalf = inPlace && (size == r.wasSize || (size > r.wasSize && size <= r.size));
    if (!mayBeOld && !mayBeNew && !mayBeHalf)
        return false;  // not read: no content the save explains has this size
    uint64_t read = 0, hash = 0;
    if (!HashFile(path, &read, &hash) || read != size)
        return false;
    if ((mayBeOld && hash == r.wasHash) || (mayBeNew && hash == r.hash))
        return true;
    if (!mayBeHalf)
        return false;
    const long long same = StartInCommonWithCopy(path, r);
    return same > 0 && (size == r.wasSize || (unsigned long long)same == size);
}

// Whether the file at path can be the one the record's save was for: made
// (its birth time, where the system keeps one) no later than the save
// named it. A file made later on a freed device and inode pair is another
// file. Where the system keeps no birth time, the file is the record's by
// what it holds, which a change of its metadata leaves alone; a record of
// an older editor, which says nothing of that, by its last change.
bool TimesFit(const std::string& path, const SaveRecord& r)
{
    struct statx stx{};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT,
                STATX_BTIME | STATX_CTIME | STATX_MTIME | STATX_SIZE | STATX_TYPE, &stx) != 0)
        return false;
    const bool born = (stx.stx_mask & STATX_BTIME) && !g_noBirthTimes;
    if (!born && r.wasKnown)
        return S_ISREG(stx.stx_mode) && ContentFits(path, r, stx);
    const statx_timestamp made = born ? stx.stx_btime : stx.stx_ctime;
    // A save that ended well named the file it left when it said so.
    const SaveTime named = r.ended && r.begun < r.endedAt ? r.endedAt : r.begun;
    return !(named < SaveTime{made.tv_sec, made.tv_nsec});
}

Whose WhoseRecord(const SaveRecord& r, const std::string& target, const struct stat* file)
{
    struct stat at;
    const bool named = ::stat(r.target.c_str(), &at) == 0;
    if (r.replacing) {
        if (file && file->st_dev == r.device && file->st_ino == r.inode)
            return TimesFit(target, r) ? Whose::Mine : Whose::Stale;
        if (!named)
            return Whose::Nobody;
        return at.st_dev == r.device && at.st_ino == r.inode && TimesFit(r.target, r) ? Whose::Other : Whose::Stale;
    }
    if (named && !(SaveTime{at.st_mtim.tv_sec, at.st_mtim.tv_nsec} < r.begun))
        return Whose::Stale;
    if (OS_SameNativeFile(r.target.c_str(), target.c_str()))
        return Whose::Mine;
    return named ? Whose::Other : Whose::Nobody;
}

// A save of target has ended well: what the file's earlier stopped saves
// left is older than the file now, and their records say so. They were the
// file's as it was before this save (by its device and inode, or by its
// name where it was not there); from now on they are the new file's.
void EndEarlierSaves(const std::string& target, const SaveRecord& mine)
{
    FoundRecords records;
    struct stat now;
    if (::stat(target.c_str(), &now) != 0)
        return;
    // What the file holds now is what this save wrote.
    SaveRecord left;
    NoteFileAsItIs(&left, now, uint64_t(now.st_size) == mine.size, mine.hash);
    for (FoundRecord& f : records.All()) {
        const SaveRecord& r = f.record;
        if (f.running || !BegunBefore(r, mine))
            continue;
        const bool sameName = OS_SameNativeFile(r.target.c_str(), target.c_str());
        if (r.ended) {
            // Ended by an earlier save, it names the file that save left:
            // where this save wrote that same file in place, it says what
            // the file holds now.
            if (r.replacing && mine.replacing && r.device == mine.device && r.inode == mine.inode &&
                now.st_dev == mine.device && now.st_ino == mine.inode)
                AppendLine(f.fd, WasLine(left));
            continue;
        }
        const bool itsFile = r.replacing ? (mine.replacing ? r.device == mine.device && r.inode == mine.inode
                                                           : sameName)
                                         : sameName && !mine.replacing;
        if (!itsFile)
            continue;
        // The time it names the file now there: that file was made before it.
        AppendLine(f.fd, "ended " + TimeText(Now()) + "\nfile " + std::to_string(now.st_dev) + " " +
                             std::to_string(now.st_ino) + "\n" + WasLine(left));
    }
}

}  // namespace

std::string OS_SaveTarget(const char* nativePath, std::string* error)
{
    if (!nativePath || !*nativePath) {
        SetError(error, "No file name to save to.");
        return std::string();
    }
    std::string path = nativePath;
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return path;  // a new file
        if (S_ISREG(st.st_mode))
            return path;
        if (!S_ISLNK(st.st_mode)) {
            SetError(error, "'" + path + "' is not a regular file; it is not replaced.");
            return std::string();
        }
        if (links == kMaxLinks) {
            SetError(error, "The links to '" + std::string(nativePath) + "' go round in a circle.");
            return std::string();
        }
        std::string to(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n < 0 || size_t(n) >= to.size()) {
            SetError(error, "The link '" + path + "' cannot be read.");
            return std::string();
        }
        to.resize(size_t(n));
        path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
}

bool OS_ReplaceFile(const char* nativePath, const void* data, size_t size, std::string* error)
{
    const std::string target = OS_SaveTarget(nativePath, error);
    if (target.empty())
        return false;
    std::string temp;
    const int fd = CreateIn(FolderOf(target), &temp);
    if (fd < 0) {
        SetError(error, "Unable to create a file in the folder of '" + target + "': " + std::strerror(errno) + ".");
        return false;
    }
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    SaveRecord about;
    about.target = Absolute(target);
    about.replacing = replacing;
    if (replacing) {
        about.device = old.st_dev;
        about.inode = old.st_ino;
        uint64_t read = 0, hash = 0;
        const bool hashed = HashFile(target, &read, &hash) && read == uint64_t(old.st_size);
        NoteFileAsItIs(&about, old, hashed, hash);
    }
    about.temp = Absolute(temp);
    struct stat folder;
    if (::stat(FolderOf(target).c_str(), &folder) == 0) {
        about.folderKnown = true;
        about.folderDevice = folder.st_dev;
    }
    about.size = size;
    about.hash = Hash(kHashStart, data, size);
    about.begun = Now();
    RecordWriter record;
    record.Begin(about);
    Step(ReplaceStep::TempCreated);
    bool ok = true;
    if (replacing) {
        // The owner first: a change of owner clears the set-id bits.
        KeepOwner(fd, old);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, data, size, ReplaceStep::TempHalfWritten);
    // A write by anyone but root clears the set-user-ID and set-group-ID
    // bits: they are given back once the bytes are in.
    if (ok && replacing && (old.st_mode & (S_ISUID | S_ISGID)))
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok)
        Step(ReplaceStep::TempWritten);
    if (ok && replacing && old.st_nlink > 1) {
        // A rename would give only this name the new file and leave the
        // others on the old one. The complete new content takes a name a
        // user can find before a byte of the file changes, and keeps it
        // until the copy over the file is on the disk.
        std::string copy;
        if (!NameCopy(temp, target, &copy)) {
            failure = errno;
            ::unlink(temp.c_str());
            SetError(error, "Unable to write '" + target + "': " + std::strerror(failure) + ".");
            return false;
        }
        record.AddCopy(Absolute(copy));
        Step(ReplaceStep::CopyNamed);
        if (!OverwriteInPlace(target, data, size, old.st_mode, &failure)) {
            record.End(true);
            SetError(error, "Unable to write '" + target + "' in place: " + std::strerror(failure) +
                                ". The new content is in '" + copy + "'.");
            return false;
        }
        Step(ReplaceStep::InPlaceWritten);
        ::unlink(copy.c_str());
        EndEarlierSaves(target, about);
        return true;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetError(error, "Unable to write '" + target + "': " + std::strerror(failure) + ".");
        return false;
    }
    EndEarlierSaves(target, about);
    return true;
}

bool OS_IsReadOnlyFile(const char* nativePath)
{
    struct stat st;
    if (!nativePath || ::stat(nativePath, &st) != 0)
        return false;
    return (st.st_mode & 0222) == 0 || ::access(nativePath, W_OK) != 0;
}

bool OS_HashRegularFile(const char* nativePath, unsigned long long* size, unsigned long long* hash)
{
    if (!nativePath || !size || !hash)
        return false;
    const int fd = ::open(nativePath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    uint64_t h = kHashStart, n = 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        n += uint64_t(got);
        h = Hash(h, buffer, size_t(got));
    }
    ::close(fd);
    if (ok) {
        *size = n;
        *hash = h;
    }
    return ok;
}

bool OS_SameNativeFile(const char* a, const char* b)
{
    if (!a || !b || !*a || !*b)
        return false;
    if (std::strcmp(a, b) == 0)
        return true;
    const std::string ta = OS_SaveTarget(a), tb = OS_SaveTarget(b);
    if (ta.empty() || tb.empty())
        return false;
    struct stat sa, sb;
    const bool hasA = ::stat(ta.c_str(), &sa) == 0, hasB = ::stat(tb.c_str(), &sb) == 0;
    if (hasA || hasB)
        return hasA && hasB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return NameOf(ta) == NameOf(tb) && ::stat(FolderOf(ta).c_str(), &sa) == 0 &&
           ::stat(FolderOf(tb).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string OS_SaveCopyName(const std::string& name, const std::string& tag)
{
    std::string stem = name, ext;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 32) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    const std::string mark = std::string(kCopyMark) + tag + ")";
    const size_t room = kMaxName - mark.size() - ext.size();
    if (stem.size() > room) {
        // Cut where a character starts, never inside one.
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    return stem + mark + ext;
}

std::vector<SaveLeftover> OS_FindSaveLeftovers(const char* nativePath)
{
    std::vector<SaveLeftover> found;
    if (!nativePath || !*nativePath)
        return found;
    std::string target = OS_SaveTarget(nativePath);
    if (target.empty())
        target = nativePath;
    struct stat me;
    const bool there = ::stat(target.c_str(), &me) == 0;
    FoundRecords records;
    auto whose = [&](const SaveRecord& r) { return WhoseRecord(r, target, there ? &me : nullptr); };

    struct Candidate {
        std::string path;
        struct stat st;
        bool copy;
    };
    std::vector<Candidate> candidates;
    auto add = [&](const std::string& path, bool copy) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        for (const Candidate& c : candidates)
            if (c.st.st_dev == st.st_dev && c.st.st_ino == st.st_ino)
                return;
        candidates.push_back({path, st, copy});
    };
    for (FoundRecord& f : records.All()) {
        if (f.running || whose(f.record) != Whose::Mine)
            continue;
        for (const std::string& c : f.record.copies)
            if (f.record.OwnsCopy(c))
                add(c, true);
        if (f.record.OwnsTemp(f.record.temp))
            add(f.record.temp, false);
    }

    std::vector<std::string> folders{FolderOf(target)};
    if (FolderOf(nativePath) != folders[0])
        folders.push_back(FolderOf(nativePath));
    for (const std::string& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        const std::string base = folder == "/" ? "/" : folder + "/";
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const bool copy = IsCopyName(name, NameOf(target));
            if (copy || IsTempName(name))
                add(base + name, copy);
        }
        ::closedir(dir);
    }

    struct Left {
        SaveLeftover left;
        const FoundRecord* from;
        std::string file;  // whose leftover: empty for this file's, else the name its save went through
    };
    std::vector<Left> lefts;
    for (const Candidate& c : candidates) {
        FoundRecord* from = nullptr;
        bool skip = false;
        for (FoundRecord& f : records.All()) {
            if (!f.Holds(c.st))
                continue;
            // A save still running has left nothing; another file's
            // leftovers are named by an open of that file; a record no file
            // is the save's own any more tells nothing.
            const Whose of = whose(f.record);
            skip = f.running || of == Whose::Other;
            if (of != Whose::Stale)
                from = &f;
            break;
        }
        if (skip)
            continue;
        SaveLeftover left;
        left.path = c.path;
        left.complete = c.copy;
        left.temporary = !c.copy;
        left.savedAs = from ? from->record.target : target;
        if (!from) {
            left.known = false;  // no record of ours says what it holds, or when
        } else if (!c.copy) {
            // The size first: a temporary of another size is no whole
            // content, and one far larger would hold the open for long.
            uint64_t size = 0, hash = 0;
            left.complete = uint64_t(c.st.st_size) == from->record.size && HashFile(c.path, &size, &hash) &&
                            size == from->record.size && hash == from->record.hash;
            // The whole new content takes a copy's name beside the file it
            // was for, which the editor opens and the user sees.
            std::string copy;
            if (left.complete && NameCopy(c.path, from->record.target, &copy)) {
                AppendCopy(from->fd, Absolute(copy));
                left.path = copy;
                left.temporary = false;
            }
        }
        const bool mine = !from || whose(from->record) == Whose::Mine;
        lefts.push_back({left, from, mine ? std::string() : from->record.target});
    }

    // Of the whole contents of one file's stopped saves, the latest is the
    // newest; a save of the file that ended well since makes them older.
    static const SaveRecord kNoRecord;
    auto record = [](const Left& l) -> const SaveRecord& { return l.from ? l.from->record : kNoRecord; };
    auto before = [&](const Left& a, const Left& b) { return BegunBefore(record(a), record(b)); };
    std::map<std::string, Left*> latest;
    for (Left& l : lefts) {
        if (!l.left.complete || !l.from || l.from->record.ended)
            continue;
        Left*& best = latest[l.file];
        if (!best || before(*best, l))
            best = &l;
    }
    for (auto& [file, l] : latest)
        l->left.newest = true;
    auto rank = [](const Left& l) { return !l.left.complete ? 3 : l.left.newest ? 0 : l.left.known ? 1 : 2; };
    std::stable_sort(lefts.begin(), lefts.end(), [&](const Left& a, const Left& b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        if (rank(a) == 1 && (before(a, b) || before(b, a)))
            return before(b, a);
        return a.left.path < b.left.path;
    });
    for (const Left& l : lefts)
        found.push_back(l.left);
    // The records a later save ended have said what they left is older,
    // and are over.
    for (FoundRecord& f : records.All())
        if (!f.running && f.record.ended && whose(f.record) == Whose::Mine)
            ::unlink(f.path.c_str());
    return found;
}

void OS_SetReplaceFileSeam(std::function<void(ReplaceStep)> step, std::function<std::string()> tag)
{
    StepSeam() = std::move(step);
    TagSeam() = std::move(tag);
}

void OS_SetNoBirthTimesSeam(bool none) { g_noBirthTimes = none; }

void OS_SetSaveNoticeSink(std::function<void(const std::string&)> sink) { NoticeSink() = std::move(sink); }

void OS_ForgetSaveNoticesSaid() { g_recordsNoticeSaid = false; }
