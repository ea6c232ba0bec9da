#include "dos/name_expansion.h"

#include <vector>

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
  explicit Expansion(char drive) : out_{drive, ':'} {}

  void take(char c) {
    if (isSeparator(c)) {
      endComponent(c);
    } else if (c == '.') {
      takeDot();
    } else if (isRefusedInNames(c)) {
      raiseFailure(kBadFileName);
    } else {
      takeNameCharacter(c);
    }
  }

  std::string finish() {
    if (dots_ > 0) endComponent('\0');
    return std::move(out_);
  }

 private:
  void append(char c) {
    if (out_.size() >= kMaxExpandedLength) raiseFailure(kBadFileName);
    out_ += c;
  }

  void endComponent(char separator) {
    if (dots_ > 0) {
      out_.resize(componentStart_);
      if (dots_ == 2) {
        if (starts_.empty()) raiseFailure(kBadFileName);
        out_.resize(starts_.back());
        starts_.pop_back();
      }
    } else if (separator != '\0') {
      if (!atRoot_) starts_.push_back(componentStart_);
      append(separator);
    }
    atRoot_ = false;
    componentStart_ = out_.size();
    dots_ = nameLength_ = extensionLength_ = 0;
    inExtension_ = false;
  }

  void takeDot() {
    if (nameLength_ == 0 && !inExtension_) {
      if (++dots_ == 3) raiseFailure(kBadFileName);
      append('.');
    } else {
      if (inExtension_) raiseFailure(kBadFileName);
      inExtension_ = true;
      append('.');
    }
  }

  void takeNameCharacter(char c) {
    if (dots_ > 0) raiseFailure(kBadFileName);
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
  std::vector<std::size_t> starts_;  // where each directory component begins
  std::size_t componentStart_ = 0;
  bool atRoot_ = true;  // the next separator is the root's
  int dots_ = 0;
  int nameLength_ = 0;
  int extensionLength_ = 0;
  bool inExtension_ = false;
};

}  // namespace

std::string expandName(std::string_view name, const std::function<std::string()>& currentDirectory) {
  char drive = kOnlyDrive;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    drive = upperCaseLetter(name[0]);
    rest = name.substr(2);
  }
  if (drive != kOnlyDrive) raiseFailure(kDeviceUnavailable);

  std::string path;
  if (rest.empty() || !isSeparator(rest.front())) {
    const std::string current = currentDirectory();
    path = current.empty() ? "\\" : "\\" + current + "\\";
  }
  path += rest;

  Expansion expansion(drive);
  for (char c : path) expansion.take(upperCaseLetter(c));
  return expansion.finish();
}

bool endsAtSeparator(std::string_view expanded) {
  return !expanded.empty() && isSeparator(expanded.back());
}

}  // namespace quentar
