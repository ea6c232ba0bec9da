#pragma once
// The DOS view of one host directory, read once and kept: its entries, the
// DOS name of each, a lookup from DOS name to entry, and what a reading
// afresh needs to keep the names given in it during the run: the names of
// entries that went away, and the host bases of the alias bases.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/entry_naming.h"
#include "dos/host_files.h"
#include "dos/naming.h"

namespace quentar {

// One entry of a view, valid while the view stands.
struct DosEntry {
  std::string_view dosName;
  std::string_view hostName;
  bool regularFile = false;  // a regular file, or a link to one
  bool directory = false;  // a directory, or a link to one
};

// What tells whether a host directory may have changed since it was read.
struct DirectoryStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  static DirectoryStamp of(const HostStatus& status) {
    return {status.device, status.inode, status.modifiedSeconds, status.modifiedNanoseconds};
  }
  bool operator==(const DirectoryStamp&) const = default;
};

class DirectoryView {
 public:
  // The kinds of what an entry leads to.
  static constexpr std::uint8_t kRegularFile = 1;
  static constexpr std::uint8_t kDirectory = 2;

  DirectoryView() = default;
  // The entries of `book`, of the kinds `kinds` (by position).
  DirectoryView(DosNameBook book, std::vector<std::uint8_t> kinds, DirectoryStamp stamp)
      : book_(std::move(book)), kinds_(std::move(kinds)), stamp_(stamp) {}

  // The entries in ascending byte order of host names, then those added since.
  class Entries {
   public:
    class Iterator {
     public:
      Iterator(const DirectoryView& view, std::size_t at) : view_(&view), at_(at) {}
      DosEntry operator*() const { return view_->entry(at_); }
      Iterator& operator++() {
        ++at_;
        return *this;
      }
      bool operator==(const Iterator& other) const { return at_ == other.at_; }

     private:
      const DirectoryView* view_;
      std::size_t at_;
    };
    explicit Entries(const DirectoryView& view) : view_(view) {}
    Iterator begin() const { return {view_, 0}; }
    Iterator end() const { return {view_, view_.book_.size()}; }
    std::size_t size() const { return view_.book_.size(); }

   private:
    const DirectoryView& view_;
  };
  Entries entries() const { return Entries(*this); }
  DosEntry entry(std::size_t i) const;
  std::optional<DosEntry> find(std::string_view dosName) const;
  std::optional<DosEntry> findHost(std::string_view hostName) const;
  // A file made under a DOS name the view did not hold.
  void add(std::string_view dosName, std::string_view hostName, std::uint8_t kind);

  // The stamp goes, the names given stay: a directory that cannot be read
  // now is read afresh when it can.
  void forget() { stamp_ = {}; }

  // The names given so far, for the next reading of the directory.
  const DosNameBook& book() const { return book_; }
  // The host base whose files take the alias base `dosBase`.
  std::optional<HostBase> hostBaseOf(std::string_view dosBase) const { return book_.hostBaseOf(dosBase); }

  const DirectoryStamp& stamp() const { return stamp_; }
  void restamp(const DirectoryStamp& stamp) { stamp_ = stamp; }

 private:
  DosNameBook book_;
  std::vector<std::uint8_t> kinds_;
  DirectoryStamp stamp_;
};

// Reads a host directory through `host`: its names, DOS names and kinds.
// The names that `book` gave stay as they were given. Gives the negated error
// number of a failed listing in `error`.
DirectoryView readDirectoryView(HostFiles& host, const std::string& hostPath, const DirectoryStamp& stamp,
                                int& error, const DosNameBook& book = DosNameBook());

// The DOS name of one entry of a host directory, and whether it is a
// directory (or a link to one), found without naming the whole directory:
// a short valid name by asking for its case twins, any other from one
// listing; nullopt when there is no such entry.
struct NamedEntry {
  std::string dosName;
  bool directory = false;
};
std::optional<NamedEntry> nameOneEntry(HostFiles& host, const std::string& hostPath,
                                       std::string_view hostName);

// `directory`, a "/" unless it ends in one, and `name`.
std::string joinHostPath(std::string_view directory, std::string_view name);
// The same into `out`, in the room it has.
void joinHostPath(std::string& out, std::string_view directory, std::string_view name);

}  // namespace quentar
