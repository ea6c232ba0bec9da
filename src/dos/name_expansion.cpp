#include "dos/name_expansion.h"

#include <array>

#include "failure/failure.h"
#include "values/name_characters.h"
#include "values/text.h"

namespace quentar {
namespace {

// The expansion takes the path one character at a time and keeps, for the
// component in hand, where it stands: after 0, 1 or 2 leading dots (the
// components "." and ".."), in the name (up to 8 characters), or in the
// extension (up to 3). A separator ends the component: "." goes, ".." goes
// with the component before it, anything else stays followed by the
// separator. A ninth name character starts the extension with a dot of its
// own, and characters after the extension's third are dropped, as DOS does.
class Expansion {
 public:
  // `anyDepth`: ".." may go above the start, as it may below a current
  // directory not known here.
  explicit Expansion(char drive, bool anyDepth = false) : anyDepth_(anyDepth) {
    // Its longest, made once.
    out_.reserve(kMaxExpandedLength + 1);
    out_ += drive;
    out_ += ':';
  }

  // The failure met, 0 while none: the characters after it are not taken.
  int failure() const { return failure_; }

  // Takes "\", `directory` (an expanded path of the drive, without its
  // drive and root) and "\" at once, as take() would one by one.
  void takeDirectory(std::string_view directory) {
    take('\\');
    if (directory.empty() || failure_ != 0) return;
    if (out_.size() + directory.size() + 1 > kMaxExpandedLength) {
      for (char c : directory) take(upperCaseLetter(c));
      take('\\');
      return;
    }
    for (std::size_t i = 0; i < directory.size(); ++i) {
      const char c = directory[i];
      if (isSeparator(c)) {
        pushStart(componentStart_);
        componentStart_ = out_.size() + 1;
      }
      out_ += isSeparator(c) ? c : upperCaseLetter(c);
    }
    pushStart(componentStart_);
    out_ += '\\';
    componentStart_ = out_.size();
  }

  void take(char c) {
    if (failure_ != 0) return;
    if (isSeparator(c)) {
      endComponent(c);
    } else if (c == '.') {
      takeDot();
    } else if (isRefusedInNames(c)) {
      fail();
    } else {
      takeNameCharacter(c);
    }
  }

  std::string finish() {
    if (dots_ > 0 && failure_ == 0) endComponent('\0');
    return std::move(out_);
  }

 private:
  void fail() { failure_ = kBadFileName; }

  // Every component start is a place in the output, which never grows
  // past its longest: there are never more of them than places.
  void pushStart(std::size_t start) { starts_[startCount_++] = start; }

  void append(char c) {
    if (out_.size() >= kMaxExpandedLength) return fail();
    out_ += c;
  }

  void endComponent(char separator) {
    if (dots_ > 0) {
      out_.resize(componentStart_);
      if (dots_ == 2) {
        if (startCount_ == 0 && !anyDepth_) return fail();
        if (startCount_ > 0) out_.resize(starts_[--startCount_]);
      }
    } else if (separator != '\0') {
      if (!atRoot_) pushStart(componentStart_);
      append(separator);
    }
    atRoot_ = false;
    componentStart_ = out_.size();
    dots_ = nameLength_ = extensionLength_ = 0;
    inExtension_ = false;
  }

  void takeDot() {
    if (nameLength_ == 0 && !inExtension_) {
      if (++dots_ == 3) return fail();
      append('.');
    } else {
      if (inExtension_) return fail();
      inExtension_ = true;
      append('.');
    }
  }

  void takeNameCharacter(char c) {
    if (dots_ > 0) return fail();
    if (!inExtension_) {
      if (nameLength_ < 8) {
        ++nameLength_;
        append(c);
        return;
      }
      inExtension_ = true;
      append('.');
    }
    if (extensionLength_ < 3) {
      ++extensionLength_;
      append(c);
    }
  }

  std::string out_;
  bool anyDepth_;
  // Where each directory component begins.
  std::array<std::size_t, kMaxExpandedLength + 2> starts_;
  std::size_t startCount_ = 0;
  std::size_t componentStart_ = 0;
  bool atRoot_ = true;  // the next separator is the root's
  int dots_ = 0;
  int nameLength_ = 0;
  int extensionLength_ = 0;
  bool inExtension_ = false;
  int failure_ = 0;
};

}  // namespace

std::string expandName(std::string_view name, const std::function<const std::string&()>& currentDirectory) {
  char drive = kOnlyDrive;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    drive = upperCaseLetter(name[0]);
    rest = name.substr(2);
  }
  if (drive != kOnlyDrive) raiseFailure(kDeviceUnavailable);

  Expansion expansion(drive);
  // The current directory's path is expanded already: it is taken whole.
  if (rest.empty() || !isSeparator(rest.front())) expansion.takeDirectory(currentDirectory());
  for (char c : rest) expansion.take(upperCaseLetter(c));
  std::string expanded = expansion.finish();
  if (expansion.failure() != 0) raiseFailure(expansion.failure());
  return expanded;
}

namespace {

// Each byte in upper case, or 00h for one a name of its own cannot hold (a
// separator, a byte refused in names): one lookup a character.
constexpr std::array<char, 256> kOwnNameBytes = [] {
  std::array<char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto c = static_cast<char>(byte);
    table[static_cast<std::size_t>(byte)] = isSeparator(c) || isRefusedInNames(c) ? '\0' : upperCaseLetter(c);
  }
  return table;
}();

}  // namespace

std::optional<std::string> expandInAnyDirectory(std::string_view name, std::size_t longestDirectory) {
  if (!name.empty() && name.front() == '.') return std::nullopt;
  // Behind the longest path: where the name fits there, it fits behind any.
  const std::size_t start = 3 + longestDirectory + (longestDirectory > 0 ? 1 : 0);
  if (3 + longestDirectory + 1 > kMaxExpandedLength) return std::nullopt;
  const std::size_t room = kMaxExpandedLength - start;
  // One component that starts with a name character: the expansion's
  // rules for the characters of a name and its extension, and nothing of
  // dot components or separators. At most twelve characters, held in place.
  std::array<char, 12> last;
  std::size_t size = 0;
  std::size_t nameLength = 0;
  std::size_t extensionLength = 0;
  bool inExtension = false;
  for (const char original : name) {
    const char c = kOwnNameBytes[static_cast<unsigned char>(original)];
    if (c == '\0') return std::nullopt;  // ':' only ever as a drive's
    if (c == '.') {
      if (inExtension) return std::nullopt;
      inExtension = true;
    } else if (!inExtension && nameLength < 8) {
      ++nameLength;
    } else {
      // A ninth name character starts the extension with a dot of its own.
      if (!inExtension) {
        inExtension = true;
        last[size++] = '.';
      }
      if (extensionLength == 3) continue;  // past the extension's third: dropped
      ++extensionLength;
    }
    last[size++] = c;
  }
  if (size > room) return std::nullopt;
  if (size == 0) return "*.*";
  return std::string(last.data(), size);
}

bool isDosName(std::string_view name) {
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    if (upperCaseLetter(name[0]) != kOnlyDrive) return false;
    rest = name.substr(2);
  }
  // Below the root, as deep as the current directory may be: only the
  // name's own form is judged.
  Expansion expansion(kOnlyDrive, true);
  expansion.take('\\');
  for (char c : rest) expansion.take(upperCaseLetter(c));
  expansion.finish();
  return expansion.failure() == 0;
}

bool endsAtSeparator(std::string_view expanded) { return !expanded.empty() && isSeparator(expanded.back()); }

}  // namespace quentar
