// Compressed data made of units that decode alone (the frames of a zstd
// file that pzstd or several zstd runs wrote, the blocks of a bzip2
// stream), decoded several at once on threads of their own and given in
// their order. A unit whose output is larger than a unit may hold is
// decoded as a stream on the reading thread, the units after it on threads
// again; bytes that are not cut into units (a frame of no known length)
// end the parallel decoding: from them on, the bytes are decoded one after
// the other by the sequential decompressor, as a file of one unit is from
// its start.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
      Unit,        // a unit, to decode; the cut moves on by length bytes
      Skip,        // length bytes that give nothing (a skippable frame)
      More,        // only the start of a unit: more bytes are wanted
      Sequential,  // bytes not cut into units: sequential from here
      Error,       // bytes that start no unit; reason says why
    };
    Found(Kind found = Kind::More, std::size_t bytes = 0, std::string why = {})
        : kind(found), length(bytes), reason(std::move(why)) {}
    Kind kind;
    std::size_t length;
    std::string reason;
    // Of a unit that ends inside a byte: the bits it takes of the byte at
    // length, where the next unit begins.
    unsigned endBits = 0;
  };
  // What stands at the start of bytes; ended: no bytes follow them.
  // largest: the most a unit, its input and its output alike, may hold.
  virtual Found find(std::string_view bytes, std::size_t largest, bool ended) const = 0;
  // The unit or the skip found at the start of bytes is taken: a unit's
  // input, as decode() takes it, is written to input (null for a skip).
  // By default the unit's bytes themselves.
  virtual void take(std::string_view bytes, const Found& found, MappedBytes* input);
  // Decodes a unit on the decoding thread worker (one of threads, and one
  // more for the reading thread, each decoding one unit at a time), into
  // output of at most largest bytes. Failed, with the failure, when it
  // cannot; NotAlone when its output would be larger: it is then decoded
  // as a stream by the sequential decompressor, on the reading thread.
  enum class Decoded { Done, Failed, NotAlone };
  virtual Decoded decode(unsigned worker, std::string_view unit, std::size_t largest,
                         MappedBytes& output, ReadFailure& failure) = 0;
  // Decodes a unit as decode does, its output given piece by piece as it
  // comes (output is memory for the pieces), of any size (what the pieces
  // go to holds largest at most); Failed tells only that it cannot, decode
  // then telling why. By default the output is decoded whole and given as
  // one piece.
  using Pieces = std::function<void(std::string_view piece)>;
  virtual Decoded decodeInPieces(unsigned worker, std::string_view unit, std::size_t largest,
                                 MappedBytes& output, const Pieces& give, ReadFailure& failure);
  // Whether its units' blocks are best converted where they are decoded
  // (see UnitConversion): units that decode faster than the reading thread
  // can take their bytes.
  virtual bool convertsWhereDecoded() const { return true; }
  // The memory decode takes for a unit besides its output (a dictionary).
  virtual std::size_t decodeMemory(std::string_view /*unit*/) const { return 0; }
  // The memory a decoding thread keeps from one unit to the next (a
  // stream decoder's window).
  virtual std::size_t kept(unsigned /*worker*/) const { return 0; }
  // The memory decodeInPieces holds for a unit besides what it gives.
  virtual std::size_t piecesMemory(std::string_view unit, std::size_t largest) const {
    return std::min(likelyOutput(unit), largest);
  }
  // What a unit of these bytes is likely to decode to, for holding room
  // for it before it is decoded.
  virtual std::size_t likelyOutput(std::string_view unit) const = 0;
  // Whether the units taken so far end whole, where the bytes end (not in
  // a stream whose end is still to come).
  virtual bool endsWhole() const { return true; }
  // A unit's input as the sequential decompressor reads it: by default the
  // input itself.
  virtual std::string asStream(std::string_view unit) const { return std::string(unit); }
  // The memory a decoding thread holds while it decodes a unit.
  virtual std::size_t threadMemory() const { return 0; }
  // Units whose start is found by a pattern that their data may hold by
  // chance: a unit that fails may be the first part of one that was cut
  // in two, and is tried again joined with the next; nothing when the two
  // are not joined (too large, or units of other kinds).
  virtual std::optional<MappedBytes> join(std::string_view /*first*/, std::string_view /*second*/) const {
    return std::nullopt;
  }
  // Each unit decoded, in its order, before its output is given: false,
  // with the failure, when it does not follow the units before (a check
  // over the units of a stream).
  virtual bool follows(std::string_view /*unit*/, ReadFailure& /*failure*/) { return true; }
};

// The room a unit is first decoded into: what it is likely to give and an
// eighth more, within largest. Room taken is memory the system promises
// (all of it on Windows), so a unit that outgrows it is decoded again in
// the largest room, which few need.
inline std::size_t firstRoom(std::size_t likely, std::size_t largest) {
  return std::min(largest, likely + likely / 8 + (std::size_t{64} << 10));
}

using SequentialDecompressor =
    std::function<std::unique_ptr<Decompressor>(std::unique_ptr<ByteReader> rest)>;

class ParallelUnitDecompressor : public Decompressor {
 public:
  // threads: the decoding threads at most; memory: what the units held at
  // once and the decoding threads may take (a unit may take a quarter of
  // it, the threads' own memory three quarters, which may leave fewer
  // threads).
  ParallelUnitDecompressor(std::unique_ptr<ByteReader> source, std::unique_ptr<UnitCodec> codec,
                           SequentialDecompressor sequential, unsigned threads, std::size_t memory);
  ~ParallelUnitDecompressor() override;
  ParallelUnitDecompressor(const ParallelUnitDecompressor&) = delete;
  ParallelUnitDecompressor& operator=(const ParallelUnitDecompressor&) = delete;

  std::int64_t read(char* buffer, std::size_t size) override;
  const ReadFailure& failure() const override;
  std::uint64_t fileBytesRead() const override;
  std::size_t memory() const override;
  bool decodesOnThreads() const override { return true; }
  bool convertUnits(std::unique_ptr<UnitConversion> conversion, std::size_t memory) override;
  std::unique_ptr<UnitConversion::Converted> takeConverted() override;

 private:
  struct Unit {
    MappedBytes input;
    MappedBytes output;
    std::size_t reserved = 0;  // counted in held_ for the output until it is decoded
    std::size_t decoding = 0;  // what decodeInPieces holds for it (piecesMemory)
    std::size_t given = 0;  // of the output, to the reader
    enum class State { Waiting, Decoding, Done, Failed, NotAlone } state = State::Waiting;
    ReadFailure failure;
    bool outOfMemory = false;
    bool decodeFailed = false;  // failed as it was decoded (not as it was cut)
    bool joined = false;   // its input went to the unit before it: it gives nothing
    bool checked = false;  // follows the units before it
    // Its whole blocks converted where it was decoded: its output is then
    // the bytes before and after them, given in turn, the blocks between.
    std::unique_ptr<UnitConversion::Result> converted;
    std::size_t convertedHeld = 0;  // counted in held_ for it
    bool blocksGiven = false;  // the bytes before its blocks are given
  };

  void decodeUnits(unsigned worker);
  // Decodes a unit whose whole blocks are converted as it is decoded: its
  // memory is taken as it grows, waiting for room while other units hold
  // it, unless it is the first (which never waits, so that the reader
  // always has a unit to give).
  // granted: counted in held_ for it already, what decodingMemory gave.
  UnitCodec::Decoded decodeConverted(unsigned worker, Unit& unit, UnitConversion& conversion,
                                     std::size_t granted, MappedBytes& output, ReadFailure& failure,
                                     std::unique_ptr<UnitConversion::Result>& converted);
  // What a unit converted as it is decoded takes from its start: its
  // decoder's memory, less what the thread's decoder keeps already. With
  // the lock held.
  std::size_t decodingMemory(unsigned worker, const Unit& unit) const;
  // Cuts the units ahead from the compressed bytes while they fit, and
  // until there are wanted units at least.
  void cutAhead(std::size_t wanted = 0);
  bool readMore();
  void fail(ReadFailure failure);
  // The first unit is given: it goes from the queue. With the lock held.
  void popFront();
  // A buffer of a unit given, for the next unit, or none; a buffer given,
  // kept if there is room. Called with the lock held: the spares count in
  // what the units hold, by the bytes they held last.
  MappedBytes takeSpare(std::vector<MappedBytes>& spares);
  void keepSpare(std::vector<MappedBytes>& spares, MappedBytes bytes);
  // The first unit failed: joined with the units after it while the codec
  // joins them, until it decodes. False when it does not.
  bool joinFront(std::unique_lock<std::mutex>& lock);

  std::unique_ptr<ByteReader> source_;
  std::unique_ptr<UnitCodec> codec_;
  SequentialDecompressor makeSequential_;
  std::unique_ptr<Decompressor> sequential_;  // from the bytes not cut into units on
  std::unique_ptr<Decompressor> frontStream_;  // the first unit, decoded as a stream
  std::string frontBytes_;                     // which it reads
  std::size_t frontHeld_ = 0;                  // their memory, counted in held_
  std::size_t memory_;
  unsigned threadsGiven_ = 0;  // the decoding threads it may start
  std::size_t unitMemory_;  // what the units may hold, the threads' own memory aside
  std::size_t largest_;
  std::string pending_;  // compressed bytes not cut yet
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
  std::condition_variable room_;  // memory is let go, or the first unit is another
  std::deque<Unit> units_;        // cut, in their order; the first is being given
  std::size_t held_ = 0;          // bytes the units hold, input and output
  std::size_t unitsWaiting_ = 0;  // of units_, not yet decoding
  std::vector<MappedBytes> spareInputs_;  // of units given, for the next ones
  std::vector<MappedBytes> spareOutputs_;
  std::vector<std::size_t> kept_;  // by each decoding thread, counted in held_
  bool stopping_ = false;
  std::unique_ptr<UnitConversion> conversion_;  // set once, then read by the decoding threads
  // The front unit's converted blocks are next, to be taken before its
  // bytes after them; touched by the reading thread only.
  bool blocksNext_ = false;
  std::size_t readsBegun_ = 0;  // by the reading thread
  std::vector<std::thread> threads_;
};

}  // namespace tabrix
