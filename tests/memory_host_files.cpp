/*
 * An in-memory file tree that stands in for the host's file calls, so that tests can set up files,
 * links, faults and a full disk without touching a real one. One map from full path to shared node
 * holds the tree; hard links are two paths to one node, and open handles hold the node itself, so
 * an open file outlives its name. The add functions build the tree directly, while the host calls
 * report failure as a negative errno. Most of those calls first pass through the fault queue,
 * which can change the tree or make the call fail before it does its own work. Times come from a
 * counter, so they order changes rather than measure them.
 */
#include "memory_host_files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quentar::testing {
namespace {

// The result is always a usable key: "/d/A.VOC" gives "/d", while "/d" and a name with no slash
// both give "/".
std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

MemoryHostFiles::MemoryHostFiles() { makeNode("/", HostStatus::Kind::directory); }

// Also creates missing parent directories, recursing upwards until it meets one that exists; the
// constructor makes "/" first, so this ends. On a path already in use the old node is replaced,
// not rewritten: the name gets a new inode and empty content, while handles open on the old node
// go on seeing the old bytes.
std::shared_ptr<MemoryHostFiles::Node> MemoryHostFiles::makeNode(const std::string& path,
                                                                 HostStatus::Kind kind) {
  if (path != "/" && !nodes_.count(parentOf(path))) addDirectory(parentOf(path));
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->inode = nextInode_;
  // The step is added as an unsigned number, so a negative step counts inodes down by wraparound.
  nextInode_ += static_cast<std::uint64_t>(inodeStep_);
  node->changed = node->born = ++clock_;
  nodes_[path] = node;
  if (path != "/") touchParent(path);
  return node;
}

// Adding or removing a name changes the directory that holds it, as on a real file system. The
// counter moves on again here, so the parent's time is later than that of a node just made in it.
void MemoryHostFiles::touchParent(const std::string& path) {
  const auto parent = nodes_.find(parentOf(path));
  if (parent != nodes_.end()) parent->second->changed = ++clock_;
}

void MemoryHostFiles::addDirectory(const std::string& path) {
  if (!nodes_.count(path)) makeNode(path, HostStatus::Kind::directory);
}

void MemoryHostFiles::addFile(const std::string& path, const std::string& content) {
  makeNode(path, HostStatus::Kind::regular)->content = content;
}

void MemoryHostFiles::addSymbolicLink(const std::string& path, const std::string& target) {
  makeNode(path, HostStatus::Kind::symbolicLink)->content = target;
}

// Both names share one node, so a write through either shows in both. The existing path must be
// there, or at() throws. Unlike makeNode, this creates no parent directory.
void MemoryHostFiles::addHardLink(const std::string& path, const std::string& existing) {
  const auto node = nodes_.at(existing);
  ++node->links;
  nodes_[path] = node;
  touchParent(path);
}

void MemoryHostFiles::makeReadOnly(const std::string& path) { nodes_.at(path)->writable = false; }

void MemoryHostFiles::addFifo(const std::string& path) { makeNode(path, HostStatus::Kind::other); }

void MemoryHostFiles::addSocket(const std::string& path) {
  makeNode(path, HostStatus::Kind::other)->socket = true;
}

void MemoryHostFiles::rename(const std::string& from, const std::string& to) {
  const auto node = nodes_.at(from);
  nodes_.erase(from);
  // The old name is erased before the new one is looked up, so renaming a path to itself does not
  // lower its link count. A file that is replaced loses one link but stays readable through
  // handles already open on it.
  touchParent(from);
  if (const auto replaced = nodes_.find(to); replaced != nodes_.end()) --replaced->second->links;
  nodes_[to] = node;
  touchParent(to);
}

// Size is the length of the content, which for a symbolic link is the length of its target.
// Directories hold no content and come out as 0 here; statusOf puts in their size afterwards.
HostStatus MemoryHostFiles::describe(const Node& node) const {
  HostStatus status;
  status.kind = node.kind;
  status.device = 1;
  status.inode = node.inode;
  status.links = node.links;
  status.size = static_cast<std::int64_t>(node.content.size());
  status.modifiedNanoseconds = node.changed;
  status.hasBirth = birthTimes_;
  if (birthTimes_) status.birthNanoseconds = node.born;
  return status;
}

// Looks up whole path strings, so only a link at the very end of the path is followed, not one in
// the middle. The eight lookups allow for seven links and their final target; a longer chain or a
// loop gives null, which callers report as a missing name.
std::shared_ptr<MemoryHostFiles::Node> MemoryHostFiles::resolve(const std::string& path,
                                                                bool followLinks) const {
  std::string at = path;
  for (int hops = 0; hops < 8; ++hops) {
    const auto found = nodes_.find(at);
    if (found == nodes_.end()) return nullptr;
    if (!followLinks || found->second->kind != HostStatus::Kind::symbolicLink) return found->second;
    const std::string& target = found->second->content;
    // A relative target starts from the link's own directory: "/d/L" pointing to "A.VOC" leads to
    // "/d/A.VOC". The target must not be empty, since front() needs a character.
    at = target.front() == '/' ? target : parentOf(at) + "/" + target;
  }
  return nullptr;
}

std::optional<std::string> MemoryHostFiles::content(const std::string& path) const {
  const auto node = resolve(path, true);
  if (!node || node->kind != HostStatus::Kind::regular) return std::nullopt;
  return node->content;
}

// The count starts from now: nth 1 fails the next call of this kind, nth 3 lets two through first.
// Each fault fires once.
void MemoryHostFiles::failCall(HostCall call, int error, int nth) {
  faults_.push_back({call, nth, error, 0});
}

void MemoryHostFiles::shortWrite(std::size_t bytes, int nth) {
  // Error 0 marks a short write rather than a failure; writeAt tells the two apart by it.
  faults_.push_back({HostCall::write, nth, 0, bytes});
}

// Counts the call, runs the tree changes that are due, then picks a fault. Changes come first, so
// the call that triggered them already sees the altered tree.
std::optional<MemoryHostFiles::Fault> MemoryHostFiles::dueFault(HostCall call) {
  ++calls_[static_cast<std::size_t>(call)];
  for (std::size_t i = 0; i < changes_.size(); ++i) {
    if (changes_[i].call == call && --changes_[i].countdown == 0) {
      // Moved out and erased before it runs, because the change may itself make host calls that
      // come back into this function and its lists. The i-- offsets the loop's ++i, so the entry
      // that slid into this place is not skipped.
      const auto change = std::move(changes_[i].change);
      changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(i--));
      change();
    }
  }
  std::optional<Fault> due;
  for (auto it = faults_.begin(); it != faults_.end();) {
    if (it->call == call && --it->countdown == 0) {
      // When several faults fall due on one call, the first one queued wins and the others are
      // used up with it.
      if (!due) due = *it;
      it = faults_.erase(it);
    } else {
      ++it;
    }
  }
  return due;
}

std::size_t MemoryHostFiles::usedSpace() const {
  std::size_t used = 0;
  std::vector<const Node*> counted;
  for (const auto& [path, node] : nodes_) {
    if (node->kind != HostStatus::Kind::regular) continue;
    // A file with several hard links takes its space once, so nodes are compared by address, not
    // by path.
    if (std::find(counted.begin(), counted.end(), node.get()) != counted.end()) continue;
    counted.push_back(node.get());
    used += node->content.size();
  }
  return used;
}

// The checks run in order, and the first that applies gives the error. Creation and truncation
// come after the refusals that concern them, so a refused open leaves existing content as it was.
int MemoryHostFiles::openFile(const std::string& path, int flags) {
  if (const auto fault = dueFault(HostCall::open)) return -fault->error;
  lastOpenFlags_ = flags;
  const int access = flags & O_ACCMODE;
  if (!nodes_.count(parentOf(path))) return -ENOENT;
  if ((flags & O_NOFOLLOW) && resolve(path, false) &&
      resolve(path, false)->kind == HostStatus::Kind::symbolicLink) {
    return -ELOOP;
  }
  std::shared_ptr<Node> node = resolve(path, true);
  if (node && (flags & O_CREAT) && (flags & O_EXCL)) return -EEXIST;
  if (!node) {
    if (!(flags & O_CREAT)) return -ENOENT;
    if (resolve(path, false)) return -ENOENT;  // a dangling link
    node = makeNode(path, HostStatus::Kind::regular);
  } else if (node->socket) {
    return -ENXIO;
  } else if (node->kind == HostStatus::Kind::directory) {
    if (access != O_RDONLY) return -EISDIR;
  } else if (access != O_RDONLY && !node->writable) {
    return -EACCES;
  } else if (node->kind == HostStatus::Kind::other && access != O_RDWR && !(flags & O_NONBLOCK)) {
    // A FIFO waits for the other end: here, an error no open gives.
    return -EDEADLK;
  }
  if (flags & O_TRUNC) node->content.clear();
  const int handle = nextHandle_++;
  handles_[handle] = {node, access != O_WRONLY, access != O_RDONLY};
  return handle;
}

// Gives how many bytes may pass before the faulty offset. With a fault at 100, 64 bytes at offset
// 64 yield 36, and the following call at 100 gets the error. The fault is not used up, so a retry
// at that offset fails again.
long MemoryHostFiles::throughFault(const std::optional<OffsetFault>& fault, std::int64_t offset,
                                   std::size_t size) {
  if (!fault || fault->offset < offset || fault->offset >= offset + static_cast<std::int64_t>(size)) {
    return static_cast<long>(size);
  }
  if (fault->offset == offset) return -fault->error;
  return static_cast<long>(fault->offset - offset);
}

long MemoryHostFiles::readAt(int handle, std::span<char> target, std::int64_t offset) {
  if (const auto fault = dueFault(HostCall::read)) return -fault->error;
  const long through = throughFault(readFault_, offset, target.size());
  if (through < 0) return through;
  target = target.first(static_cast<std::size_t>(through));
  const auto found = handles_.find(handle);
  if (found == handles_.end() || !found->second.readable) return -EBADF;
  const std::string& bytes = found->second.node->content;
  if (found->second.node->kind == HostStatus::Kind::directory) return -EISDIR;
  const auto start = static_cast<std::size_t>(offset);
  if (start >= bytes.size()) return 0;
  const std::size_t take = std::min(target.size(), bytes.size() - start);
  std::memcpy(target.data(), bytes.data() + start, take);
  return static_cast<long>(take);
}

long MemoryHostFiles::writeAt(int handle, std::span<const char> source, std::int64_t offset) {
  std::size_t take = source.size();
  if (const auto fault = dueFault(HostCall::write)) {
    if (fault->error != 0) return -fault->error;
    take = std::min(take, fault->takes);
  }
  const long through = throughFault(writeFault_, offset, take);
  if (through < 0) return through;
  take = static_cast<std::size_t>(through);
  const auto found = handles_.find(handle);
  if (found == handles_.end() || !found->second.writable) return -EBADF;
  std::string& bytes = found->second.node->content;
  const auto start = static_cast<std::size_t>(offset);
  // Only growth needs room; overwriting existing bytes is free. With 100 bytes of space and 90
  // used, appending 20 bytes takes 10, and the next append gets ENOSPC, the way a filling disk
  // behaves.
  if (space_) {
    const std::size_t end = start + take;
    const std::size_t growth = end > bytes.size() ? end - bytes.size() : 0;
    const std::size_t used = usedSpace();
    const std::size_t room = used >= *space_ ? 0 : *space_ - used;
    if (growth > room) {
      if (room == 0 && take > 0 && end > bytes.size()) return -ENOSPC;
      take -= growth - room;
    }
  }
  // Fills any gap between the old end and the offset with zeros, and makes the copy below stay
  // within the string.
  if (bytes.size() < start + take) bytes.resize(start + take, '\0');
  std::memcpy(bytes.data() + start, source.data(), take);
  found->second.node->changed = ++clock_;
  return static_cast<long>(take);
}

int MemoryHostFiles::truncateFile(int handle, std::int64_t length) {
  if (const auto fault = dueFault(HostCall::truncate)) return -fault->error;
  const auto found = handles_.find(handle);
  if (found == handles_.end() || !found->second.writable) return -EINVAL;
  found->second.node->content.resize(static_cast<std::size_t>(length), '\0');
  return 0;
}

int MemoryHostFiles::statusOfHandle(int handle, HostStatus& status) {
  if (const auto fault = dueFault(HostCall::statusOfHandle)) return -fault->error;
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return -EBADF;
  status = describe(*found->second.node);
  return 0;
}

int MemoryHostFiles::closeFile(int handle) {
  const auto fault = dueFault(HostCall::close);
  // The handle is released even when a fault makes the close fail, so a second close of it gives
  // EBADF.
  const bool known = handles_.erase(handle) > 0;
  if (fault) return -fault->error;
  return known ? 0 : -EBADF;
}

int MemoryHostFiles::statusOf(const std::string& path, HostStatus& status, bool followLinks) {
  if (const auto fault = dueFault(HostCall::status)) return -fault->error;
  const auto node = resolve(path, followLinks);
  if (!node) return -ENOENT;
  status = describe(*node);
  if (status.kind == HostStatus::Kind::directory) {
    // A directory's size grows with its entries, as on a real file system:
    // 32 bytes an entry.
    const std::string prefix = path == "/" ? "/" : path + "/";
    std::int64_t entries = 0;
    // The map is sorted, so all paths under the prefix stand together and the walk can stop at the
    // first that differs. A further slash marks a deeper path: "/d/X" counts for "/d", "/d/sub/X"
    // does not.
    for (auto it = nodes_.lower_bound(prefix);
         it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      if (it->first.find('/', prefix.size()) == std::string::npos) ++entries;
    }
    status.size = 32 * entries;
  }
  return 0;
}

int MemoryHostFiles::openDirectory(const std::string& path) {
  const auto node = resolve(path, true);
  if (!node) return -ENOENT;
  if (node->kind != HostStatus::Kind::directory) return -ENOTDIR;
  // File and directory handles draw on one counter, so a number is never valid as both.
  const int handle = nextHandle_++;
  directories_[handle] = path;
  return handle;
}

// The handle stands for the path given at opening, not for the node. The work goes through
// statusOf, so faults set for status calls count here too.
int MemoryHostFiles::statusAt(int directory, const std::string& name, HostStatus& status, bool followLinks) {
  const auto found = directories_.find(directory);
  if (found == directories_.end()) return -EBADF;
  const std::string& path = found->second;
  return statusOf(path == "/" ? "/" + name : path + "/" + name, status, followLinks);
}

int MemoryHostFiles::listDirectory(const std::string& path, HostListing& listing) {
  if (const auto fault = dueFault(HostCall::list)) return -fault->error;
  const auto node = resolve(path, true);
  if (!node) return -ENOENT;
  if (node->kind != HostStatus::Kind::directory) return -ENOTDIR;
  const std::string prefix = path == "/" ? "/" : path + "/";
  // Backwards, so that nothing can rely on the host's order.
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    const std::string& entry = it->first;
    // The size test leaves out "/" itself when the root is listed. Links are listed with their own
    // kind, not that of their target.
    if (entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0 &&
        entry.find('/', prefix.size()) == std::string::npos) {
      listing.add(std::string_view(entry).substr(prefix.size()), it->second->kind, true);
    }
  }
  return 0;
}

// Removes the name only: other hard links and open handles keep the node and its content. A
// symbolic link is removed itself, since the path is looked up without following it.
int MemoryHostFiles::removeEntry(const std::string& path) {
  if (const auto fault = dueFault(HostCall::remove)) return -fault->error;
  const auto found = nodes_.find(path);
  if (found == nodes_.end()) return -ENOENT;
  if (found->second->kind == HostStatus::Kind::directory) return -EISDIR;
  --found->second->links;
  nodes_.erase(found);
  touchParent(path);
  return 0;
}

}  // namespace quentar::testing
