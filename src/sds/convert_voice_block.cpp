#include "sds/convert_voice_block.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "failure/failure.h"
#include "files/file_numbers.h"
#include "sds/sds_format.h"
#include "values/number_text.h"
#include "values/numbers.h"

namespace quentar {

void convertVoiceBlock(Console& console, FileTable& files, int inputFile, std::string_view fullPath,
                       float length, float sampleRate, bool& blockConverted) {
  DumpHeaders headers;
  convertVoiceBlock(console, files, inputFile, fullPath, length, sampleRate, blockConverted, headers);
}

void convertVoiceBlock(Console& console, FileTable& files, int inputFile, std::string_view fullPath,
                       float length, float sampleRate, bool& blockConverted, DumpHeaders& headers) {
  // An older dump is replaced only once the block is known to fit: its
  // header can be made and its packets counted.
  const SdsDumpHeader& header = headers.of(length, sampleRate);
  float quotient = 0;
  packetCount(length, quotient);
  files.openReplacing(sdsFileName(fullPath), kOutputFile, inputFile);
  writeDataPackets(console, files, inputFile, kOutputFile, length, blockConverted,
                   std::string_view(header.bytes.data(), header.bytes.size()));
}

std::int16_t packetCount(float length, float& quotient) {
  quotient = length / 40.0f;
  if (quotient != std::floor(quotient)) quotient = std::floor(quotient) + 1.0f;
  return roundToInt16(quotient);
}

float progressPercent(int k, float quotient) {
  const float fraction = static_cast<float>(k) / quotient;
  return std::floor(fraction * 100.0f);
}

namespace {

// Whole packets go to the file in batches of about 64 KiB, one write each.
constexpr std::size_t kPacketsPerBatch = 65536 / kPacketSize;

// The text a number item prints for each whole percentage up to 100, and
// the blank after it: " 0 " to " 100 ".
class PercentTexts {
 public:
  constexpr PercentTexts() {
    for (int percent = 0; percent <= 100; ++percent) {
      char* text = texts_[static_cast<std::size_t>(percent)].data();
      std::size_t size = 0;
      text[size++] = ' ';
      if (percent >= 100) text[size++] = '1';
      if (percent >= 10) text[size++] = static_cast<char>('0' + percent / 10 % 10);
      text[size++] = static_cast<char>('0' + percent % 10);
      text[size++] = ' ';
      sizes_[static_cast<std::size_t>(percent)] = static_cast<std::uint8_t>(size);
    }
  }
  // Empty for any other number.
  std::string_view of(float percent) const {
    if (!(percent >= 0 && percent <= 100) || percent != std::floor(percent)) return {};
    const auto k = static_cast<std::size_t>(percent);
    return {texts_[k].data(), sizes_[k]};
  }

 private:
  std::array<std::array<char, 5>, 101> texts_{};
  std::array<std::uint8_t, 101> sizes_{};
};
constexpr PercentTexts kPercentTexts;

}  // namespace

std::string_view percentText(float percent) { return kPercentTexts.of(percent); }

namespace {

// Room for up to `N` items of a kind that needs no destruction, each made
// where it is placed: nothing is written before.
template <class T, std::size_t N>
class Room {
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  Room() {}
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  ~Room() {}
  const T& place(std::size_t i, const T& item) { return *std::construct_at(&items_[i], item); }
  const T* data() const { return items_; }

 private:
  union {
    T items_[N];
  };
};

// The percentage after each packet, behind a cursor that stays where it
// was. A percentage's text is made once, when it changes, and shown for
// the whole run of packets that have it in one go.
class Progress {
  // Every percentage of a call: 0 to 100.
  static constexpr std::size_t kRunsAtOnce = 101;

 public:
  Progress(Console& console, float quotient) : console_(console), quotient_(quotient) {}

  // Shows the percentage after each packet up to `last`: the runs of
  // packets with one percentage each, a number of them at once. Those of
  // one call, all at once, are the same for the same quotient and packets
  // (every dump of an archive's size): the console may keep them.
  void showThrough(int last) {
    if (shown_ >= last) return;
    const std::uint64_t key = (std::uint64_t{std::bit_cast<std::uint32_t>(quotient_)} << 32) |
                              (static_cast<std::uint64_t>(shown_ & 0xFFFF) << 16) |
                              static_cast<std::uint64_t>(last & 0xFFFF);
    if (console_.showKept(key)) {
      shown_ = last;
      takeText(progressPercent(last, quotient_));
      return;
    }
    std::size_t count = 0;
    bool atOnce = true;  // every run of the call in one show: it may be kept
    const auto show = [&](std::uint64_t keptAs) {
      console_.showRepeated(std::span<const RepeatedParts>(runs_.data(), count), keptAs);
      count = 0;
    };
    const auto showHeld = [&] {
      show(0);
      atOnce = false;
    };
    float percent = progressPercent(shown_ + 1, quotient_);
    while (shown_ < last) {
      const int first = shown_ + 1;
      if (text_.empty() || percent != percent_) {
        // The runs held may show the text made before.
        if (count != 0 && percentText(percent).empty()) showHeld();
        takeText(percent);
      }
      int end = first;
      float next = percent;
      while (end < last && (next = progressPercent(end + 1, quotient_)) == percent) ++end;
      if (count == kRunsAtOnce) showHeld();
      const auto& parts = parts_.place(count, {text_, "%"});
      runs_.place(count, {parts, static_cast<std::size_t>(end - first + 1)});
      ++count;
      shown_ = end;
      percent = next;
    }
    show(atOnce ? key : 0);
  }
  // The length of the last text shown, its "%" included; 0 before any.
  std::size_t lastLength() const { return text_.empty() ? 0 : text_.size() + 1; }

 private:
  // The text a number item prints for `percent`: its number text and a blank.
  void takeText(float percent) {
    percent_ = percent;
    text_ = percentText(percent);
    if (text_.empty()) {
      other_ = numberText(percent) + ' ';
      text_ = other_;
    }
  }

  Console& console_;
  float quotient_;
  float percent_ = 0;
  int shown_ = 0;
  std::string_view text_;
  Text other_;  // the text of a percentage the table has not
  // The runs shown at once.
  Room<std::array<std::string_view, 2>, kRunsAtOnce> parts_;
  Room<RepeatedParts, kRunsAtOnce> runs_;
};

// Packets waiting for their write; the first write takes the dump header
// (`lead`) before them.
class PacketBatch {
 public:
  PacketBatch(FileTable& files, int outputFile, std::int16_t count, std::string_view lead)
      : files_(files),
        outputFile_(outputFile),
        lead_(lead.size()),
        packets_(std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)),
                                       kPacketsPerBatch)),
        bytes_(
            lead_ + packets_ * kPacketSize <= inPlace_.size()
                ? inPlace_.data()
                : (large_ = std::make_unique_for_overwrite<char[]>(lead_ + packets_ * kPacketSize)).get()) {
    std::copy(lead.begin(), lead.end(), bytes_);
  }
  PacketBatch(const PacketBatch&) = delete;
  PacketBatch& operator=(const PacketBatch&) = delete;

  std::span<char, kPacketSize> next() {
    return std::span<char, kPacketSize>(bytes_ + lead_ + held_++ * kPacketSize, kPacketSize);
  }
  bool full() const { return held_ == packets_; }

  struct Written {
    std::size_t wholePackets = 0;
    int failure = 0;
  };
  // Writes the packets held: how many went to the disk whole, and the
  // failure of a write that did not take them all.
  Written write() {
    if (held_ == 0 && !leadPending_) return {};
    // The header goes with the first batch only; later ones leave its room.
    const std::size_t begin = leadPending_ ? 0 : lead_;
    const auto outcome = files_.writeBytesGivingFailure(
        outputFile_, std::span<const char>(bytes_ + begin, lead_ + held_ * kPacketSize - begin));
    const std::size_t before = lead_ - begin;
    const std::size_t packetBytes = outcome.written > before ? outcome.written - before : 0;
    leadPending_ = false;
    held_ = 0;
    return {packetBytes / kPacketSize, outcome.failure};
  }

 private:
  FileTable& files_;
  int outputFile_;
  std::size_t lead_;
  bool leadPending_ = lead_ > 0;
  std::size_t packets_;
  // A short dump's batch is held in place; a longer one's in a block of
  // its own, never zero-filled.
  std::array<char, 4096> inPlace_;
  std::unique_ptr<char[]> large_;
  char* bytes_;
  std::size_t held_ = 0;
};

// The samples of each packet in turn: in place in the block read ahead
// where it holds them all, read otherwise.
class PacketSamples {
 public:
  PacketSamples(FileTable& files, int inputFile) : files_(files), inputFile_(inputFile) {}

  // The next packet's samples; `failure` is set where they cannot be read.
  std::span<const char, kSamplesPerPacket> next(int& failure) {
    if (ahead_.size() - taken_ < kSamplesPerPacket) {
      settle();
      ahead_ = files_.held(inputFile_);
      if (ahead_.size() < kSamplesPerPacket) {
        ahead_ = {};
        failure = files_.readBytesGivingFailure(inputFile_, read_);
        return read_;
      }
    }
    const char* at = ahead_.data() + taken_;
    taken_ += kSamplesPerPacket;
    return std::span<const char, kSamplesPerPacket>(at, kSamplesPerPacket);
  }
  // The samples taken in place are read as far as the file's position goes.
  void settle() {
    if (taken_ != 0) files_.advance(inputFile_, taken_);
    taken_ = 0;
    ahead_ = {};
  }

 private:
  FileTable& files_;
  int inputFile_;
  std::span<const char> ahead_;
  std::size_t taken_ = 0;
  std::array<char, kSamplesPerPacket> read_{};
};

}  // namespace

void writeDataPackets(Console& console, FileTable& files, int inputFile, int outputFile, float length,
                      bool& blockConverted, std::string_view header) {
  float quotient = 0;
  const std::int16_t count = packetCount(length, quotient);
  PacketSamples samples(files, inputFile);
  Progress progress(console, quotient);
  PacketBatch batch(files, outputFile, count, header);
  int shown = 0;
  // The progress of every packet that went to the disk whole, then the
  // failure of a write that did not: the console and the file agree.
  const auto writeBatch = [&] {
    samples.settle();
    const PacketBatch::Written written = batch.write();
    shown += static_cast<int>(written.wholePackets);
    progress.showThrough(shown);
    if (written.failure != 0) raiseFailure(written.failure);
  };
  for (int k = 1; k <= count; ++k) {
    // The packets before a sample that cannot be read are written first.
    int failure = 0;
    const std::span<const char, kSamplesPerPacket> packetSamples = samples.next(failure);
    if (failure != 0) {
      writeBatch();
      raiseFailure(failure);
    }
    buildDataPacket(batch.next(), static_cast<std::uint8_t>((k - 1) % 128), packetSamples);
    if (batch.full()) writeBatch();
  }
  writeBatch();
  files.closeFile(outputFile);
  // "Done." stands over the last progress text; on the screen the rest of
  // that text is cleared.
  const Text done = "Done.";
  const std::size_t progressLength = progress.lastLength();
  console.printText(done, kContinueLine);
  if (progressLength > done.size()) console.clearAhead(static_cast<int>(progressLength - done.size()));
  console.printText("", kEndLine);
  blockConverted = true;
}

}  // namespace quentar
