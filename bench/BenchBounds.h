// The benchmarks' own reader and writer of the bytes the library writes, the
// bounds a load or a save is measured against: big-endian values, 8-byte
// counts, LF line ends, and nothing checked beyond staying inside the bytes.
#ifndef RESCUE_BENCH_BOUNDS_H
#define RESCUE_BENCH_BOUNDS_H

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "RescuePlatform.h"
#include "RescuePointerList.h"
#include "RescueString.h"

// Runs the bound and the operation by turns in every iteration, so that both
// meet the same machine, each first in every other iteration unless the
// order says otherwise (the second step meets the heap and the caches the
// first one left, which costs a load several tenths); the benchmark's time is
// the operation's (manual time). An optional preparation runs untimed before each iteration.
// Counters: the least time of each over the iterations and their ratio, the
// robust figure on a shared machine; and the same of the thread's CPU time
// (page faults included, time waiting for a core left out), which a machine
// crowded with other jobs distorts less. Each step returns false when it
// failed. The probe sees each step start and end (a memory peak, say) and
// returns the largest figures it saw for the operation and the bound.
struct BenchNoProbe {
  void Start() {}
  double Stop() { return 0; }
};

struct BenchPeaks {
  double operation = 0, bound = 0;
};

// What runs untimed before each iteration's two steps (fresh state for both); false when it failed.
struct BenchNoPreparation {
  bool operator()() { return true; }
};

inline double BenchThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The order of an iteration's two steps: each first in turn, or the bound
// always first where the operation takes what the bound made.
enum BenchOrder { kEachFirstInTurn, kBoundFirst };

template <typename Operation, typename Bound, typename Probe = BenchNoProbe, typename Prepare = BenchNoPreparation>
BenchPeaks BenchBesideBound(benchmark::State& state, Operation operation, Bound bound, Probe probe = Probe(),
                            Prepare prepare = Prepare(), BenchOrder order = kEachFirstInTurn) {
  using Clock = std::chrono::steady_clock;
  double best = 1e300, bestBound = 1e300, bestCpu = 1e300, bestBoundCpu = 1e300;
  BenchPeaks peaks;
  auto timed = [&](auto& step, double* peak, double* cpu) {
    probe.Start();
    const double c0 = BenchThreadSeconds();
    auto t0 = Clock::now();
    bool ok = step();
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    *cpu = BenchThreadSeconds() - c0;
    *peak = std::max(*peak, probe.Stop());
    return ok ? seconds : -1.0;
  };
  bool boundFirst = true;
  for (auto _ : state) {
    if (!prepare()) {
      state.SkipWithError("the preparation failed");
      return peaks;
    }
    double bCpu = 0, oCpu = 0, b, o;
    if (boundFirst) {
      b = timed(bound, &peaks.bound, &bCpu);
      o = timed(operation, &peaks.operation, &oCpu);
    } else {
      o = timed(operation, &peaks.operation, &oCpu);
      b = timed(bound, &peaks.bound, &bCpu);
    }
    boundFirst = order == kBoundFirst || !boundFirst;
    if (b < 0 || o < 0) {
      state.SkipWithError(b < 0 ? "the bound failed" : "the operation failed");
      return peaks;
    }
    state.SetIterationTime(o);
    best = std::min(best, o);
    bestBound = std::min(bestBound, b);
    bestCpu = std::min(bestCpu, oCpu);
    bestBoundCpu = std::min(bestBoundCpu, bCpu);
  }
  state.counters["ms"] = best * 1e3;
  state.counters["bound_ms"] = bestBound * 1e3;
  state.counters["ratio"] = best / bestBound;
  state.counters["cpu_ms"] = bestCpu * 1e3;
  state.counters["bound_cpu_ms"] = bestBoundCpu * 1e3;
  state.counters["cpu_ratio"] = bestCpu / bestBoundCpu;
  return peaks;
}

// ---- memory ---------------------------------------------------------------------------------

// Where a load's memory comes from, the same for the operation and its bound.
// Fresh: what was freed goes back to the system before each iteration (large
// blocks are mapped anew, the heap is trimmed), so a load faults its pages in
// as a first load in a new process does. Reused: nothing goes back (no block
// is mapped on its own, the heap is never trimmed), so a load writes into
// pages that are already there.
enum BenchMemory { kFreshMemory = 0, kReusedMemory = 1 };

inline const char* BenchMemoryName(int memory) { return memory == kReusedMemory ? "reused memory" : "fresh memory"; }

inline void BenchUseMemory(int memory) {
  if (memory == kReusedMemory) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  } else {
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  }
}

// Runs untimed before each iteration of a load, after the last one's objects
// were freed: fresh memory gives them back to the system; reused memory only
// merges the freed blocks (every mallopt does), which the allocator would
// otherwise do in whichever step first asks for a large block.
inline void BenchReleaseMemory(int memory) {
  if (memory == kFreshMemory) malloc_trim(0);
  else mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// ---- careful loaders --------------------------------------------------------------------------

// Gives a careful loader's object the size of the library's object it stands
// for, so that the loader allocates what the library allocates: one block of
// that size per object (new and delete, also through a pointer list).
template <typename Library>
struct BenchSized {
  static void* operator new(size_t bytes) { return ::operator new(std::max(bytes, sizeof(Library))); }
  static void operator delete(void* object) { ::operator delete(object); }
};

// A list of the loader's objects, of the size of the library's list object.
template <typename T, typename LibraryList>
struct BenchList : RescuePointerList<T>, BenchSized<LibraryList> {};

// Counts and a hash of every value, taken the same way over the library's
// objects and the careful loader's: equal sums say both built the same.
struct BenchChecksum {
  uint64_t hash = 1469598103934665603ull;
  int64_t values = 0;

  void Add(uint64_t bits) {
    hash = (hash ^ bits) * 1099511628211ull;
    hash ^= hash >> 29;
    ++values;
  }
  void Add(int64_t v) { Add(static_cast<uint64_t>(v)); }
  void Add(int32_t v) { Add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
  void Add(int16_t v) { Add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
  void Add(double v) {
    uint64_t bits;
    memcpy(&bits, &v, 8);
    Add(bits);
  }
  void Add(float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    Add(static_cast<uint64_t>(bits));
  }
  void Add(std::string_view text) {
    Add(static_cast<uint64_t>(text.size()));
    for (unsigned char ch : text) Add(static_cast<uint64_t>(ch));
  }
  bool operator==(const BenchChecksum& other) const { return hash == other.hash && values == other.values; }
  bool operator!=(const BenchChecksum& other) const { return !(*this == other); }
};

// A side file's bytes, read whole with fread into a buffer that is kept from
// one load to the next (the library's stream buffer is small and stays in
// the cache too).
inline bool BenchReadFile(const std::string& path, std::vector<unsigned char>* bytes) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  struct stat st;
  bool read = fstat(fileno(f), &st) == 0;
  if (read) {
    size_t size = static_cast<size_t>(st.st_size);
    if (bytes->capacity() < size) bytes->reserve(size);
    bytes->resize(size);
    read = fread(bytes->data(), 1, size, f) == size;
  }
  fclose(f);
  return read;
}

// The record protocol read minimally from bytes in memory, for the careful
// loaders of record-heavy files: values in the file's form (big-endian binary
// with ints of the file's width, or one value a line after comment lines), a
// string record or text line, a stream string (length, then the record), and
// a record's trailing tagged items up to "EOD". Nothing is checked beyond
// staying inside the bytes: a read past them clears ok and answers 0.
struct BenchRecordCursor {
  const unsigned char* p;
  const unsigned char* end;
  bool binary;
  int intWidth = 8;   // of the stored 64-bit integers
  int version = 37;   // the file version: tagged items from 37 on
  bool ok = true;

  BenchRecordCursor(const std::vector<unsigned char>& bytes, bool isBinary)
      : p(bytes.data()), end(bytes.data() + bytes.size()), binary(isBinary) {}

  // The title line, or the version byte and the title's bytes.
  void SkipHeader(int titleBytes) {
    if (binary) Skip(1 + titleBytes);
    else TextLine();
  }

  int64_t Int64() {
    if (!binary) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Number<int64_t>())));
    return intWidth == 8 ? static_cast<int64_t>(BigEndian<uint64_t>())
                         : static_cast<int64_t>(static_cast<int32_t>(BigEndian<uint32_t>()));
  }
  int32_t Int32() {
    if (!binary) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Number<int64_t>())));
    return static_cast<int32_t>(BigEndian<uint32_t>());
  }
  int16_t Flag() {
    if (!binary) return TextLine().substr(0, 1) == "1" ? 1 : 0;
    return static_cast<int16_t>(BigEndian<uint16_t>());
  }
  double Double() {
    if (!binary) return Number<double>();
    uint64_t u = BigEndian<uint64_t>();
    double v;
    memcpy(&v, &u, 8);
    return v;
  }
  float Float() {
    if (!binary) return Number<float>();
    uint32_t u = BigEndian<uint32_t>();
    float v;
    memcpy(&v, &u, 4);
    return v;
  }

  // A string record (its text without the zero) or a text line.
  std::string_view Line() {
    if (!binary) return TextLine();
    size_t length = BigEndian<uint16_t>();
    if (!Has(length)) return Fail();
    const char* text = reinterpret_cast<const char*>(p);
    p += length;
    return std::string_view(text, length > 0 && text[length - 1] == '\0' ? length - 1 : length);
  }

  // A stream string: its length, then the record (nothing for a length of 0).
  std::string_view StreamString() {
    if (Int64() <= 0) return std::string_view();
    return Line();
  }

  // The tagged items that end a record, up to "EOD"; they are dropped.
  void SkipRecordEnd() {
    if (version <= 36) return;
    while (ok && Line() != "EOD") {
      if (binary) {
        Skip(static_cast<size_t>(Int64()));
        continue;
      }
      int64_t items = Int64();
      Int64();
      for (int64_t i = 0; i < items && ok; ++i) TextLine();
    }
  }

 private:
  bool Has(size_t bytes) const { return static_cast<size_t>(end - p) >= bytes; }
  std::string_view Fail() {
    ok = false;
    p = end;
    return std::string_view();
  }
  void Skip(size_t bytes) {
    if (Has(bytes)) p += bytes;
    else Fail();
  }

  template <typename U>
  U BigEndian() {
    if (!Has(sizeof(U))) {
      Fail();
      return 0;
    }
    U u;
    memcpy(&u, p, sizeof u);
    p += sizeof u;
    if constexpr (sizeof(U) == 2) return __builtin_bswap16(u);
    else if constexpr (sizeof(U) == 4) return __builtin_bswap32(u);
    else return __builtin_bswap64(u);
  }

  void SkipComments() {
    while (p < end && *p == ';') {
      const void* lf = memchr(p, '\n', static_cast<size_t>(end - p));
      p = lf != nullptr ? static_cast<const unsigned char*>(lf) + 1 : end;
    }
  }

  std::string_view TextLine() {
    SkipComments();
    const void* lf = memchr(p, '\n', static_cast<size_t>(end - p));
    if (lf == nullptr) return Fail();
    const char* text = reinterpret_cast<const char*>(p);
    p = static_cast<const unsigned char*>(lf) + 1;
    return std::string_view(text, static_cast<size_t>(static_cast<const char*>(lf) - text));
  }

  template <typename T>
  T Number() {
    SkipComments();
    T v{};
    auto r = std::from_chars(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end), v);
    if (r.ec != std::errc() || r.ptr == reinterpret_cast<const char*>(end) || *r.ptr != '\n') {
      Fail();
      return T{};
    }
    p = reinterpret_cast<const unsigned char*>(r.ptr) + 1;
    return v;
  }
};

// A string of the library's kind holding the text: one object and one block for its bytes.
inline RescueString* BenchNewString(std::string_view text) {
  RescueString* s = new RescueString(static_cast<int>(text.size() + 1));
  memcpy(s->text, text.data(), text.size());
  s->text[text.size()] = '\0';
  return s;
}

// A stream string as the library keeps it: text files write a blank as '+'
// and other bytes as "%xx"; a "%00" ends the text.
inline RescueString* BenchNewStreamString(BenchRecordCursor& c) {
  RescueString* s = BenchNewString(c.StreamString());
  if (c.binary) return s;
  char* out = s->text;
  for (const char* in = s->text; *in != '\0'; ++in) {
    if (*in == '+') {
      *out++ = ' ';
    } else if (*in == '%') {
      char digits[3] = {0, 0, 0};
      for (int k = 0; k < 2 && in[1] != '\0'; ++k) digits[k] = *++in;
      *out = static_cast<char>(strtol(digits, nullptr, 16) & 0xFF);
      if (*out++ == '\0') break;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
  return s;
}

inline std::string_view BenchText(const RescueString* s) {
  return s != nullptr && s->text != nullptr ? std::string_view(s->text) : std::string_view();
}

// Runs a load and its careful loader once, untimed, and compares what each
// built; false (and the benchmark skipped with the reason) when they differ.
template <typename Load, typename Bound, typename Sum, typename BoundSum>
bool BenchSameResult(benchmark::State& state, Load load, Bound bound, Sum sum, BoundSum boundSum) {
  if (!load() || !bound()) {
    state.SkipWithError("the load or its bound failed before timing");
    return false;
  }
  if (sum() != boundSum()) {
    state.SkipWithError("the bound did not build what the library built");
    return false;
  }
  return true;
}

// A record-heavy load beside its careful loader, in the memory of the given
// kind: both are checked to build the same (sum and boundSum, each a
// BenchChecksum over its objects), then run by turns; release frees what both
// built and runs untimed before each iteration. The memory is back to fresh
// afterwards.
//
// How a benchmark of a record-heavy file builds its careful loader:
// - read the file with BenchReadFile and walk it with a BenchRecordCursor
//   (set intWidth and version to the file's), field by field in the order
//   the library's reading constructors read them;
// - give each object of the loader the size of the library's object it stands
//   for (struct X : BenchSized<RescueX> {...}; lists as RescuePointerList or
//   BenchList, strings as BenchNewString), allocating one block where the
//   library allocates one, and set the same back links;
// - write one checksum walker for the library's objects and one for the
//   loader's, adding the same values in the same order (counts, ids, every
//   value, texts, back links as 0 or 1);
// - run BenchLoadBesideBound with BenchMemory kFreshMemory and kReusedMemory
//   (benchmark arguments), and keep a plain read of the file as the floor.
template <typename Load, typename Bound, typename Release, typename Sum, typename BoundSum>
void BenchLoadBesideBound(benchmark::State& state, int memory, Load load, Bound bound, Release release, Sum sum,
                          BoundSum boundSum) {
  BenchUseMemory(memory);
  auto releaseBoth = [&] {
    release();
    BenchReleaseMemory(memory);
    return true;
  };
  releaseBoth();
  if (BenchSameResult(state, load, bound, sum, boundSum)) BenchBesideBound(state, load, bound, BenchNoProbe(), releaseBoth);
  releaseBoth();
  BenchUseMemory(kFreshMemory);
  state.SetLabel(BenchMemoryName(memory));
}

struct BenchCursor {
  const unsigned char* p;
  const unsigned char* end;
  bool binary;

  bool Has(int64_t bytes) const { return end - p >= bytes; }

  void SkipLine() {
    const void* lf = memchr(p, '\n', static_cast<size_t>(end - p));
    p = lf ? static_cast<const unsigned char*>(lf) + 1 : end;
  }

  // Past the header line (or the version byte and title) and the save counter.
  void SkipHeader(int titleBytes) {
    if (binary) {
      p += 1 + titleBytes + 4;
      return;
    }
    SkipLine();
    SkipLine();
  }

  // A code byte (width 1), a save counter (4) or a count (8); text: one line.
  uint64_t Integer(int width) {
    if (!binary) return static_cast<uint64_t>(Parsed<int64_t>());
    if (!Has(width)) return 0;
    uint64_t v = 0;
    for (int b = 0; b < width; ++b) v = v << 8 | p[b];
    p += width;
    if (width == 4) v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)));
    return v;
  }

  template <typename T>
  T Value() {
    if (!binary) return Parsed<T>();
    T v;
    if constexpr (sizeof(T) == 4) {
      uint32_t u;
      memcpy(&u, p, 4);
      u = __builtin_bswap32(u);
      memcpy(&v, &u, 4);
    } else {
      uint64_t u;
      memcpy(&u, p, 8);
      u = __builtin_bswap64(u);
      memcpy(&v, &u, 8);
    }
    p += sizeof(T);
    return v;
  }

 private:
  template <typename T>
  T Parsed() {
    T v{};
    auto r = std::from_chars(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end), v);
    p = reinterpret_cast<const unsigned char*>(r.ptr) + 1;
    return v;
  }
};

// The minimal decoder of a run-length coded body of n values, straight into
// out: binary groups decoded from the bytes in memory (a literal group's
// values swapped in one pass, a run filled), text groups parsed line by line
// with std::from_chars. False when a group does not fit the body or the bytes.
template <typename T>
bool BenchDecodeRuns(BenchCursor& c, T* out, int64_t n) {
  int64_t filled = 0;
  if (!c.binary) {
    while (filled < n) {
      if (!c.Has(1)) return false;
      uint64_t code = c.Integer(1), k = code;
      const bool literal = code == 253 || code == 254;
      if (code >= 253) k = c.Integer(8);
      if (k > static_cast<uint64_t>(n - filled)) return false;
      if (literal) {
        for (uint64_t e = 0; e < k; ++e) out[filled + static_cast<int64_t>(e)] = c.Value<T>();
      } else {
        std::fill_n(out + filled, k, c.Value<T>());
      }
      filled += static_cast<int64_t>(k);
    }
    return true;
  }
  static_assert(sizeof(T) == 4 || sizeof(T) == 8, "width");
  using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  auto load = [](const unsigned char* at) {
    U u;
    memcpy(&u, at, sizeof u);
    u = sizeof(T) == 4 ? static_cast<U>(__builtin_bswap32(static_cast<uint32_t>(u))) : static_cast<U>(__builtin_bswap64(u));
    T v;
    memcpy(&v, &u, sizeof v);
    return v;
  };
  const unsigned char* p = c.p;
  const unsigned char* end = c.end;
  while (filled < n) {
    if (p == end) return false;
    const unsigned code = *p++;
    uint64_t k = code;
    if (code == 253) {
      if (p == end) return false;
      k = *p++;
    } else if (code >= 254) {
      if (end - p < 8) return false;
      uint64_t be;
      memcpy(&be, p, 8);
      k = __builtin_bswap64(be);
      p += 8;
    }
    if (k > static_cast<uint64_t>(n - filled)) return false;
    if (code == 253 || code == 254) {
      if (static_cast<uint64_t>(end - p) / sizeof(T) < k) return false;
      T* o = out + filled;
      for (uint64_t e = 0; e < k; ++e) o[e] = load(p + e * sizeof(T));
      p += k * sizeof(T);
    } else {
      if (end - p < static_cast<int64_t>(sizeof(T))) return false;
      std::fill_n(out + filled, k, load(p));
      p += sizeof(T);
    }
    filled += static_cast<int64_t>(k);
  }
  c.p = p;
  return true;
}

// A property file decoded from bytes already in memory into a fresh array
// (allocated as the library allocates its arrays); null when its body does not decode.
template <typename T>
T* BenchDecodePropertyFile(const unsigned char* bytes, size_t size, bool binary, int64_t* n) {
  BenchCursor c{bytes, bytes + size, binary};
  c.SkipHeader(20);
  *n = static_cast<int64_t>(c.Integer(8));
  T* out = static_cast<T*>(RescueAllocateBlock(static_cast<size_t>(*n) * sizeof(T)));
  if (out == nullptr || !BenchDecodeRuns(c, out, *n)) {
    free(out);
    return nullptr;
  }
  return out;
}

// A file taken apart into what its writer formats (raw header and tail, the
// integers of the groups, the values), so that a save bound makes the same
// bytes again with std::to_chars or the byte swap and writes them.
class BenchFileParts {
 public:
  enum Kind { kFloat, kInt32, kInt64 };
  using Bytes = std::vector<unsigned char>;

  // A side file: title, save counter, then `bodies` coded bodies, each led by its count.
  static BenchFileParts SideFile(const Bytes& file, bool binary, Kind kind, int titleBytes, int bodies) {
    BenchFileParts parts(file, binary, kind);
    if (binary) parts.c_.p += 1 + titleBytes;
    else parts.c_.SkipLine();
    parts.head_.assign(file.data(), parts.c_.p);
    parts.Integer(4);
    for (int b = 0; b < bodies; ++b) parts.Body(static_cast<int64_t>(parts.Integer(8)));
    parts.tail_.assign(parts.c_.p, file.data() + file.size());
    return parts;
  }

  // A bare stream of n values, coded or plain.
  static BenchFileParts Values(const Bytes& file, bool binary, Kind kind, int64_t n, bool coded) {
    BenchFileParts parts(file, binary, kind);
    if (coded) parts.Body(n);
    else
      for (int64_t e = 0; e < n; ++e) parts.Value();
    parts.tail_.assign(parts.c_.p, file.data() + file.size());
    return parts;
  }

  void Emit(FILE* out) const {
    Emitter e(out, binary_, kind_);
    e.Raw(head_);
    size_t value = 0;
    for (; value < leading_; ++value) e.Value(bits_[value]);
    for (size_t i = 0; i < integers_.size(); ++i) {
      e.Integer(integers_[i].value, integers_[i].width);
      for (int64_t v = 0; v < integers_[i].valuesAfter; ++v) e.Value(bits_[value++]);
    }
    e.Raw(tail_);
  }

 private:
  struct Item {
    uint64_t value;
    int width;
    int64_t valuesAfter;
  };

  BenchFileParts(const Bytes& file, bool binary, Kind kind)
      : binary_(binary), kind_(kind), c_{file.data(), file.data() + file.size(), binary} {}

  uint64_t Integer(int width) {
    integers_.push_back({c_.Integer(width), width, 0});
    return integers_.back().value;
  }

  void Value() {
    uint64_t bits = 0;
    if (kind_ == kFloat) {
      float v = c_.Value<float>();
      memcpy(&bits, &v, 4);
    } else if (kind_ == kInt32) {
      int32_t v = c_.Value<int32_t>();
      memcpy(&bits, &v, 4);
    } else {
      int64_t v = c_.Value<int64_t>();
      memcpy(&bits, &v, 8);
    }
    bits_.push_back(bits);
    if (integers_.empty()) ++leading_;
    else ++integers_.back().valuesAfter;
  }

  void Body(int64_t n) {
    for (int64_t filled = 0; filled < n && c_.Has(1);) {
      uint64_t code = Integer(1), k = code;
      bool literal = code == 253 || code == 254;
      if (code == 253) k = Integer(1);
      else if (code >= 254) k = Integer(8);
      for (uint64_t e = 0; e < (literal ? k : 1); ++e) Value();
      filled += static_cast<int64_t>(k);
    }
  }

  // Formats into a chunk and writes it out when full.
  class Emitter {
   public:
    Emitter(FILE* out, bool binary, Kind kind) : out_(out), binary_(binary), kind_(kind) {}
    ~Emitter() { Flush(); }
    void Raw(const Bytes& b) {
      Flush();
      if (!b.empty()) fwrite(b.data(), 1, b.size(), out_);
    }
    void Integer(uint64_t v, int width) {
      Room();
      if (binary_) {
        for (int b = width - 1; b >= 0; --b) chunk_[used_++] = static_cast<char>(v >> (8 * b));
        return;
      }
      Line(std::to_chars(chunk_ + used_, chunk_ + sizeof chunk_, static_cast<int64_t>(v)).ptr);
    }
    void Value(uint64_t bits) {
      Room();
      if (binary_ && kind_ == kInt64) {
        bits = __builtin_bswap64(bits);
        memcpy(chunk_ + used_, &bits, 8);
        used_ += 8;
      } else if (binary_) {
        uint32_t u = __builtin_bswap32(static_cast<uint32_t>(bits));
        memcpy(chunk_ + used_, &u, 4);
        used_ += 4;
      } else if (kind_ == kFloat) {
        float v;
        memcpy(&v, &bits, 4);
        Line(std::to_chars(chunk_ + used_, chunk_ + sizeof chunk_, v, std::chars_format::general, 9).ptr);
      } else if (kind_ == kInt32) {
        int32_t v;
        memcpy(&v, &bits, 4);
        Line(std::to_chars(chunk_ + used_, chunk_ + sizeof chunk_, v).ptr);
      } else {
        int64_t v;
        memcpy(&v, &bits, 8);
        Line(std::to_chars(chunk_ + used_, chunk_ + sizeof chunk_, v).ptr);
      }
    }

   private:
    void Line(char* end) {
      *end++ = '\n';
      used_ = static_cast<size_t>(end - chunk_);
    }
    void Room() {
      if (used_ + 40 > sizeof chunk_) Flush();
    }
    void Flush() {
      if (used_ > 0) fwrite(chunk_, 1, used_, out_);
      used_ = 0;
    }
    FILE* out_;
    bool binary_;
    Kind kind_;
    char chunk_[1 << 16];
    size_t used_ = 0;
  };

  bool binary_;
  Kind kind_;
  BenchCursor c_;
  Bytes head_, tail_;
  std::vector<Item> integers_;
  std::vector<uint64_t> bits_;
  size_t leading_ = 0;
};

#endif
