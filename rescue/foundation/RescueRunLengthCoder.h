// The run-length code of value arrays, one value at a time: the encoder cuts
// a stream of values into the same groups as RescueWriteRunLengthFloats and
// friends, except that it ends a literal list at kLiteralGroupLimit values and
// goes on with the next list (the code allows consecutive literal groups, and
// every reader takes them); the decoder hands the values of a coded body out
// one by one and reads literals a chunk at a time. So both hold a bounded part
// of one group in memory, and a body of any size can be merged.
#ifndef RESCUE_RUN_LENGTH_CODER_H
#define RESCUE_RUN_LENGTH_CODER_H

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "RescuePlatform.h"
#include "RescueStream.h"

class RescueContext;

// Hands `count` copies of a value to write(values, m) a chunk at a time, so
// that writing them out plainly takes memory that does not grow with the count.
template <typename T, typename Write>
void RescueWriteCopies(T value, int64_t count, Write&& write) {
  constexpr int64_t kCopyChunk = 1024;
  T chunk[kCopyChunk];
  std::fill_n(chunk, count < kCopyChunk ? count : kCopyChunk, value);
  for (int64_t done = 0; done < count;) {
    const int64_t take = count - done < kCopyChunk ? count - done : kCopyChunk;
    write(chunk, take);
    done += take;
  }
}

// How the coded element kinds are read and written.
template <typename T>
struct RescueCodedElement;

template <>
struct RescueCodedElement<float> {
  static void WriteOne(RescueContext* c, FILE* f, float v) { RescueWriteFloat(c, f, v); }
  static void WritePlain(RescueContext* c, FILE* f, const float* v, int64_t n) { RescueWriteRunLengthFloats(c, f, v, n, 0); }
  static void ReadOne(RescueContext* c, FILE* f, float* v) { RescueReadFloat(c, f, v); }
  static void ReadPlain(RescueContext* c, FILE* f, float* v, int64_t n) { RescueReadRunLengthFloats(c, f, v, n, 0); }
  static void ReadBody(RescueContext* c, FILE* f, float* v, int64_t n, int16_t rl) { RescueReadRunLengthFloats(c, f, v, n, rl); }
};

template <>
struct RescueCodedElement<int32_t> {
  static void WriteOne(RescueContext* c, FILE* f, int32_t v) { RescueWriteInt(c, f, v); }
  static void WritePlain(RescueContext* c, FILE* f, const int32_t* v, int64_t n) { RescueWriteRunLengthInts(c, f, v, n, 0); }
  static void ReadOne(RescueContext* c, FILE* f, int32_t* v) { RescueReadInt(c, f, v); }
  static void ReadPlain(RescueContext* c, FILE* f, int32_t* v, int64_t n) { RescueReadRunLengthInts(c, f, v, n, 0); }
  static void ReadBody(RescueContext* c, FILE* f, int32_t* v, int64_t n, int16_t rl) { RescueReadRunLengthInts(c, f, v, n, rl); }
};

template <>
struct RescueCodedElement<double> {
  static void WriteOne(RescueContext* c, FILE* f, double v) { RescueWriteDouble(c, f, v); }
  static void WritePlain(RescueContext* c, FILE* f, const double* v, int64_t n) { RescueWriteRunLengthDoubles(c, f, v, n, 0); }
  static void ReadOne(RescueContext* c, FILE* f, double* v) { RescueReadDouble(c, f, v); }
  static void ReadPlain(RescueContext* c, FILE* f, double* v, int64_t n) { RescueReadRunLengthDoubles(c, f, v, n, 0); }
  static void ReadBody(RescueContext* c, FILE* f, double* v, int64_t n, int16_t rl) { RescueReadRunLengthDoubles(c, f, v, n, rl); }
};

template <>
struct RescueCodedElement<int64_t> {
  static void WriteOne(RescueContext* c, FILE* f, int64_t v) { RescueWriteInt64(c, f, v); }
  static void WritePlain(RescueContext* c, FILE* f, const int64_t* v, int64_t n) { RescueWriteRunLengthInt64s(c, f, v, n, 0); }
  static void ReadOne(RescueContext* c, FILE* f, int64_t* v) { RescueReadInt64(c, f, v); }
  static void ReadPlain(RescueContext* c, FILE* f, int64_t* v, int64_t n) { RescueReadRunLengthInt64s(c, f, v, n, 0); }
  static void ReadBody(RescueContext* c, FILE* f, int64_t* v, int64_t n, int16_t rl) { RescueReadRunLengthInt64s(c, f, v, n, rl); }
};

template <typename T>
class RescueRunLengthEncoder {
 public:
  T* LiteralBuffer;
  int64_t LiteralCount;
  int64_t LiteralCapacity;
  int64_t RunCount;
  T RunValue;
  int State;  // 0 empty, 1 run pending, 2 literal list pending

  // The most values one literal group holds.
  static constexpr int64_t kLiteralGroupLimit = 65536;

  RescueRunLengthEncoder() : LiteralBuffer(nullptr), LiteralCount(0), LiteralCapacity(0), RunCount(0), RunValue(), State(0) {}
  ~RescueRunLengthEncoder() { free(LiteralBuffer); }
  RescueRunLengthEncoder(const RescueRunLengthEncoder&) = delete;
  RescueRunLengthEncoder& operator=(const RescueRunLengthEncoder&) = delete;

  void Empty() {
    FreeBuffer();
    LiteralCount = RunCount = 0;
    State = 0;
  }

  void FreeBuffer() {
    free(LiteralBuffer);
    LiteralBuffer = nullptr;
    LiteralCapacity = 0;
  }

  // Room for one more literal, in steps of 250 elements.
  void Grow() {
    if (LiteralCount + 1 < LiteralCapacity) return;
    int64_t capacity = LiteralCapacity + 250;
    T* grown = static_cast<T*>(realloc(LiteralBuffer, static_cast<size_t>(capacity) * sizeof(T)));
    if (grown == nullptr) RescueThrow("Out of memory while run-length coding values.");
    LiteralBuffer = grown;
    LiteralCapacity = capacity;
  }

  void Put(RescueContext* c, FILE* f, int16_t runLength, T x) {
    if (!runLength) {
      RescueCodedElement<T>::WriteOne(c, f, x);
      return;
    }
    switch (State) {
      case 0:
        RunValue = x;
        RunCount = 1;
        State = 1;
        return;
      case 1:
        if (x == RunValue) {
          ++RunCount;
        } else if (RunCount != 1) {
          Flush(c, f);
          RunValue = x;
          RunCount = 1;
        } else {
          LiteralCount = 0;
          Grow();
          LiteralBuffer[LiteralCount++] = RunValue;
          State = 2;
          Grow();
          LiteralBuffer[LiteralCount++] = x;
        }
        return;
      default:
        if (x == LiteralBuffer[LiteralCount - 1]) {
          --LiteralCount;
          Flush(c, f);
          RunValue = x;
          RunCount = 2;
          State = 1;
        } else {
          // x differs from the last literal, so none of the list can join a run any more.
          if (LiteralCount == kLiteralGroupLimit) {
            Flush(c, f);
            LiteralCount = 0;
          }
          Grow();
          LiteralBuffer[LiteralCount++] = x;
        }
        return;
    }
  }

  // Puts `count` copies of x, as many calls of Put would: after two of them
  // the encoder holds a run of x whatever came before, which the rest only
  // lengthen. A NaN joins no run and goes in value by value, plain values
  // too: the file holds each of them.
  void PutRun(RescueContext* c, FILE* f, int16_t runLength, T x, int64_t count) {
    if (!runLength || !(x == x)) {
      for (int64_t e = 0; e < count; ++e) Put(c, f, runLength, x);
      return;
    }
    int64_t direct = count < 2 ? count : 2;
    for (int64_t e = 0; e < direct; ++e) Put(c, f, runLength, x);
    if (count > 2) RunCount += count - 2;
  }

  // Writes the pending group; the state stays as it was.
  void Flush(RescueContext* c, FILE* f) {
    if (State == 1) {
      if (RunCount <= 250) {
        RescueWriteByte(c, f, static_cast<uint8_t>(RunCount));
      } else {
        RescueWriteByte(c, f, 255);
        RescueWriteRunCount(c, f, static_cast<uint64_t>(RunCount));
      }
      RescueCodedElement<T>::WriteOne(c, f, RunValue);
    } else if (State == 2 && LiteralCount > 0) {
      // A list cut at the limit may have given its one literal to a run.
      if (LiteralCount == 1) {
        RescueWriteByte(c, f, 1);
      } else if (LiteralCount <= 250) {
        RescueWriteByte(c, f, 253);
        RescueWriteByte(c, f, static_cast<uint8_t>(LiteralCount));
      } else {
        RescueWriteByte(c, f, 254);
        RescueWriteRunCount(c, f, static_cast<uint64_t>(LiteralCount));
      }
      RescueCodedElement<T>::WritePlain(c, f, LiteralBuffer, LiteralCount);
    }
  }
};

template <typename T>
class RescueRunLengthDecoder {
 public:
  T* BlockBuffer;        // literals of the current group, read a chunk at a time
  int64_t BlockCapacity;
  int64_t BlockLength;
  int64_t Position;
  int64_t RunLeft;       // values of the current run still to hand out
  T RunValue;
  int64_t LiteralLeft;   // literals of the current group not read yet
  int64_t Left;          // values the body still holds; no group may pass it

  RescueRunLengthDecoder()
      : BlockBuffer(nullptr), BlockCapacity(0), BlockLength(0), Position(0), RunLeft(0), RunValue(), LiteralLeft(0), Left(0) {}
  ~RescueRunLengthDecoder() { Free(); }
  RescueRunLengthDecoder(const RescueRunLengthDecoder&) = delete;
  RescueRunLengthDecoder& operator=(const RescueRunLengthDecoder&) = delete;

  // Starts a body of `values` values.
  void Reset(int64_t values) {
    Free();
    BlockLength = Position = RunLeft = LiteralLeft = 0;
    Left = values;
  }

  void Free() {
    free(BlockBuffer);
    BlockBuffer = nullptr;
    BlockCapacity = 0;
  }

  T Next(RescueContext* c, FILE* f, int16_t runLength) {
    if (Left <= 0) RescueThrowf("Damaged value body at byte %" PRId64 ": more values asked for than it holds.", RescueTell(f));
    --Left;
    T value{};
    if (!runLength) {
      RescueCodedElement<T>::ReadOne(c, f, &value);
      return value;
    }
    for (;;) {
      if (Position < BlockLength) return BlockBuffer[Position++];
      if (RunLeft > 0) {
        --RunLeft;
        return RunValue;
      }
      if (LiteralLeft > 0) {
        ReadLiterals(c, f);
        continue;
      }
      // The value just handed out is already taken off Left.
      ReadGroup(c, f, Left + 1);
    }
  }

  // The next value and how many of the values after it equal it, at most
  // `most` in all (1 or more): the rest of a run is handed out in one step.
  T NextRun(RescueContext* c, FILE* f, int16_t runLength, int64_t most, int64_t* taken) {
    T value = Next(c, f, runLength);
    // Literals are handed out with no run pending, so what is left of one
    // belongs to the run the value came from.
    int64_t more = runLength && most > 1 ? (RunLeft < most - 1 ? RunLeft : most - 1) : 0;
    RunLeft -= more;
    Left -= more;
    *taken = 1 + more;
    return value;
  }

  // Reads the rest of a coded body and hands nothing out, so that a body can
  // be known whole before its values are given room: a run costs the bytes of
  // its group, literals are read a chunk at a time. Throws as Next would.
  void Skip(RescueContext* c, FILE* f) {
    while (Left > 0) {
      if (Position < BlockLength) {
        Left -= BlockLength - Position;
        Position = BlockLength;
      } else if (RunLeft > 0) {
        Left -= RunLeft;
        RunLeft = 0;
      } else if (LiteralLeft > 0) {
        ReadLiterals(c, f);
      } else {
        ReadGroup(c, f, Left);
      }
    }
  }

 private:
  static constexpr int64_t kChunk = 4096;

  void ReadLiterals(RescueContext* c, FILE* f) {
    int64_t take = LiteralLeft < kChunk ? LiteralLeft : kChunk;
    if (BlockCapacity < take) {
      T* grown = static_cast<T*>(realloc(BlockBuffer, static_cast<size_t>(take) * sizeof(T)));
      if (grown == nullptr) RescueThrow("Out of memory while decoding run-length values.");
      BlockBuffer = grown;
      BlockCapacity = take;
    }
    RescueCodedElement<T>::ReadPlain(c, f, BlockBuffer, take);
    LiteralLeft -= take;
    BlockLength = take;
    Position = 0;
  }

  // The next group, of at most `still` values.
  void ReadGroup(RescueContext* c, FILE* f, int64_t still) {
    uint8_t code = 0;
    RescueReadByte(c, f, &code);
    uint64_t n = code;
    bool literal = code == 253 || code == 254;
    if (code == 253) {
      uint8_t small = 0;
      RescueReadByte(c, f, &small);
      n = small;
    } else if (code >= 254) {
      RescueReadRunCount(c, f, &n);
    }
    if (n > static_cast<uint64_t>(still))
      RescueThrowf("Damaged run-length data at byte %" PRId64 ": a group of %" PRIu64
                   " values passes the %" PRId64 " values still to be filled.",
                   RescueTell(f), n, still);
    if (literal) {
      LiteralLeft = static_cast<int64_t>(n);
    } else {
      // A run of 0 carries its value all the same; it hands nothing out.
      RescueCodedElement<T>::ReadOne(c, f, &RunValue);
      RunLeft = static_cast<int64_t>(n);
    }
  }
};

// A body of n values read into a new array (null for n = 0): plain values
// must fit the bytes left; a coded body may hold any number of values, so one
// that claims more than its bytes could hold plainly is read through first,
// keeping nothing: a short body claiming a huge count is refused before
// anything is allocated. `body` names the body in messages ("wellbore
// sampling"), `values` the allocation ("sampling values").
template <typename T>
T* RescueReadValueBody(RescueContext* c, FILE* f, int64_t n, int16_t runLength, const char* body,
                       const char* values) {
  // Every kind takes at least 4 bytes a value in a binary file, a line in a text file.
  const int64_t unit = c->BinaryFlag ? 4 : 1;
  // A body whose values plainly fit the bytes read ahead needs no look at the file's size.
  const int64_t left = n >= 0 && n <= RescueBufferedBytes(f) / unit ? n * unit : RescueBytesLeft(f);
  const int64_t plain = left / unit;
  if (n < 0)
    RescueThrowf("Damaged %s at byte %" PRId64 ": the value count is negative (%" PRId64 ").", body, RescueTell(f), n);
  if (n > plain && !runLength)
    RescueThrowf("Damaged %s at byte %" PRId64 ": %" PRId64 " values are more than the %" PRId64
                 " bytes left can hold.",
                 body, RescueTell(f), n, left);
  if (n == 0) return nullptr;
  if (n > plain) {
    const int64_t start = RescueTell(f);
    try {
      RescueRunLengthDecoder<T> groups;
      groups.Reset(n);
      groups.Skip(c, f);
    } catch (const char* message) {
      RescueThrowf("Damaged %s at byte %" PRId64 ": its %" PRId64 " values are not all in the file: %s", body, start,
                   n, message);
    }
    if (RescueSeek(f, start, SEEK_SET) != 0) RescueThrowf("A %s at byte %" PRId64 " cannot be read again.", body, start);
  }
  RescueBufferHolder<T> held(RescueAllocateValues<T>(n, values));
  RescueCodedElement<T>::ReadBody(c, f, held.Get(), n, runLength);
  return held.Release();
}

#endif
