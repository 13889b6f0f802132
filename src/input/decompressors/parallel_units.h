// Compressed data made of units that decode alone (the frames of a zstd
// file that pzstd or several zstd runs wrote), decoded several at once on
// threads of their own and given in their order. A unit that cannot be
// decoded alone (of no known size, or larger than a unit may be) ends the
// parallel decoding: from it on, the bytes are decoded one after the other
// by the sequential decompressor, as a file of one unit is from its start.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "decompressors/mapped_bytes.h"
#include "input/decompression.h"

namespace tabrix {

class UnitCodec {
 public:
  virtual ~UnitCodec() = default;
  struct Found {
    enum class Kind {
      Unit,        // a unit of length bytes, to decode
      Skip,        // length bytes that give nothing (a skippable frame)
      More,        // only the start of a unit: more bytes are wanted
      Sequential,  // a unit that is not decoded alone: sequential from here
      Error,       // bytes that start no unit; reason says why
    };
    Found(Kind found = Kind::More, std::size_t bytes = 0, std::string why = {})
        : kind(found), length(bytes), reason(std::move(why)) {}
    Kind kind;
    std::size_t length;
    std::string reason;
  };
  // What stands at the start of bytes. largest: the most a unit, its input
  // and its output alike, may hold.
  virtual Found find(std::string_view bytes, std::size_t largest) const = 0;
  // Decodes a unit on the decoding thread worker (one of threads, each
  // decoding one unit at a time), into output of at most largest bytes.
  // Failed, with the failure, when it cannot; NotAlone when its output
  // would be larger: the sequential decompressor then takes it.
  enum class Decoded { Done, Failed, NotAlone };
  virtual Decoded decode(unsigned worker, std::string_view unit, std::size_t largest,
                         MappedBytes& output, ReadFailure& failure) = 0;
  // What a unit of these bytes is likely to decode to, for holding room
  // for it before it is decoded.
  virtual std::size_t likelyOutput(std::string_view unit) const = 0;
};

using SequentialDecompressor =
    std::function<std::unique_ptr<Decompressor>(std::unique_ptr<ByteReader> rest)>;

class ParallelUnitDecompressor : public Decompressor {
 public:
  // threads: the decoding threads; memory: what the units held at once may
  // take, input and output (a unit may take a quarter of it).
  ParallelUnitDecompressor(std::unique_ptr<ByteReader> source, std::unique_ptr<UnitCodec> codec,
                           SequentialDecompressor sequential, unsigned threads, std::size_t memory);
  ~ParallelUnitDecompressor() override;
  ParallelUnitDecompressor(const ParallelUnitDecompressor&) = delete;
  ParallelUnitDecompressor& operator=(const ParallelUnitDecompressor&) = delete;

  std::int64_t read(char* buffer, std::size_t size) override;
  const ReadFailure& failure() const override;
  std::uint64_t fileBytesRead() const override;
  std::size_t memory() const override;

 private:
  struct Unit {
    MappedBytes input;
    MappedBytes output;
    std::size_t reserved = 0;  // counted in held_ for the output until it is decoded
    std::size_t given = 0;  // of the output, to the reader
    enum class State { Waiting, Decoding, Done, Failed, NotAlone } state = State::Waiting;
    ReadFailure failure;
    bool outOfMemory = false;
  };

  void decodeUnits(unsigned worker);
  // Cuts the units ahead from the compressed bytes while they fit; false
  // when none is left to cut.
  void cutAhead();
  bool readMore();
  void fail(ReadFailure failure);
  // The units from the first on, and what follows them, decoded as one
  // stream by the sequential decompressor. Called with the lock held.
  void goSequential();

  std::unique_ptr<ByteReader> source_;
  std::unique_ptr<UnitCodec> codec_;
  SequentialDecompressor makeSequential_;
  std::unique_ptr<Decompressor> sequential_;  // from the unit that is not decoded alone on
  std::size_t memory_;
  std::size_t largest_;
  std::string pending_;  // compressed bytes not cut into units yet
  bool sourceEnded_ = false;
  bool cutDone_ = false;  // every unit is cut, or the rest goes sequentially
  bool sequentialFromHere_ = false;  // the rest of pending_ and source_ goes sequentially
  // The compressed bytes' reader, which the sequential decompressor takes
  // over, for the progress of the file.
  const ByteReader* progress_;
  bool failed_ = false;
  ReadFailure failure_;

  std::mutex mutex_;
  std::condition_variable work_;  // a unit waits to be decoded, or the end
  std::condition_variable done_;  // a unit is decoded
  std::deque<Unit> units_;        // cut, in their order; the first is being given
  std::size_t held_ = 0;  // pages the units hold, input and output
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tabrix
