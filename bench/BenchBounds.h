// The benchmarks' own reader and writer of the bytes the library writes, the
// bounds a load or a save is measured against: big-endian values, 8-byte
// counts, LF line ends, and nothing checked beyond staying inside the bytes.
#ifndef RESCUE_BENCH_BOUNDS_H
#define RESCUE_BENCH_BOUNDS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// Runs the bound and the operation by turns in every iteration, so that both
// meet the same machine; the benchmark's time is the operation's (manual
// time). An optional preparation runs untimed before each iteration. Counters: the least time of each over the iterations and their ratio,
// the robust figure on a shared machine. Each step returns false when it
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

template <typename Operation, typename Bound, typename Probe = BenchNoProbe, typename Prepare = BenchNoPreparation>
BenchPeaks BenchBesideBound(benchmark::State& state, Operation operation, Bound bound, Probe probe = Probe(),
                            Prepare prepare = Prepare()) {
  using Clock = std::chrono::steady_clock;
  double best = 1e300, bestBound = 1e300;
  BenchPeaks peaks;
  auto timed = [&](auto& step, double* peak) {
    probe.Start();
    auto t0 = Clock::now();
    bool ok = step();
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    *peak = std::max(*peak, probe.Stop());
    return ok ? seconds : -1.0;
  };
  for (auto _ : state) {
    if (!prepare()) {
      state.SkipWithError("the preparation failed");
      return peaks;
    }
    double b = timed(bound, &peaks.bound);
    double o = timed(operation, &peaks.operation);
    if (b < 0 || o < 0) {
      state.SkipWithError(b < 0 ? "the bound failed" : "the operation failed");
      return peaks;
    }
    state.SetIterationTime(o);
    best = std::min(best, o);
    bestBound = std::min(bestBound, b);
  }
  state.counters["ms"] = best * 1e3;
  state.counters["bound_ms"] = bestBound * 1e3;
  state.counters["ratio"] = best / bestBound;
  return peaks;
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

// The minimal decoder of a run-length coded body of n values, straight into out.
template <typename T>
bool BenchDecodeBody(BenchCursor& c, T* out, int64_t n) {
  int64_t filled = 0;
  while (filled < n) {
    if (!c.Has(1)) return false;
    uint64_t code = c.Integer(1), k = code;
    bool literal = code == 253 || code == 254;
    if (code == 253) k = c.Integer(1);
    else if (code >= 254) k = c.Integer(8);
    if (k > static_cast<uint64_t>(n - filled)) return false;
    if (literal) {
      if (c.binary && !c.Has(static_cast<int64_t>(k * sizeof(T)))) return false;
      for (uint64_t e = 0; e < k; ++e) out[filled + static_cast<int64_t>(e)] = c.Value<T>();
    } else {
      std::fill_n(out + filled, k, c.Value<T>());
    }
    filled += static_cast<int64_t>(k);
  }
  return true;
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
