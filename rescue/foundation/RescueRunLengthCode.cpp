// The run-length code over whole arrays: writers and the readers that decode
// groups in bulk from the bytes a stream has read ahead.
#include "RescueRunLengthCoder.h"
#include "RescueStreamKit.h"

namespace {

using namespace rescue_stream;

// ---- element kinds of the run-length code -----------------------------------

// k stored values of type S at p, converted to T, swapped when asked.
template <typename S, typename T>
void LoadStored(const unsigned char* p, T* out, uint64_t k, bool swap) {
  if (swap) {
    for (uint64_t i = 0; i < k; ++i) {
      S s;
      memcpy(&s, p + i * sizeof(S), sizeof(S));
      out[i] = static_cast<T>(Swapped(s));
    }
  } else {
    for (uint64_t i = 0; i < k; ++i) {
      S s;
      memcpy(&s, p + i * sizeof(S), sizeof(S));
      out[i] = static_cast<T>(s);
    }
  }
}

// The decoder of binary groups made for the stored type S and the byte order
// at hand, so that its loops know both when they are compiled.
template <typename S, typename Decode>
int64_t WithSwap(bool swap, Decode& decode) {
  return swap ? decode(S{}, std::true_type{}) : decode(S{}, std::false_type{});
}

// Each kind gives, besides its readers and writers, the width of one stored
// binary value (0 where its readers read nothing) and, through WithStored,
// the type and byte order of the stored values that the decoder of groups
// taken from the stream's read-ahead is made for.

struct FloatKind {
  using T = float;
  using Parsed = float;  // what a text line is parsed as
  static T FromText(Parsed v) { return v; }
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteFloat(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag && c->FileVersion > 5) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteFloat(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadFloat(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) {
    if (!c->BinaryFlag) {
      ReadTextNumbers<float>(f, v, n, "a float", Same<float>);
    } else if (c->ReadFileVersion > 5) {
      ReadBinaryArray(f, v, n, c->SwapBinaryValues, "float values");
    } else {
      double chunk[kChunk];
      for (int64_t done = 0; done < n;) {
        int64_t take = n - done < kChunk ? n - done : kChunk;
        ReadBinaryArray(f, chunk, take, c->SwapBinaryValues, "float values");
        for (int64_t i = 0; i < take; ++i) v[done + i] = static_cast<float>(chunk[i]);
        done += take;
      }
    }
  }
  static int64_t StoredBytes(RescueContext* c) { return c->ReadFileVersion > 5 ? 4 : 8; }
  template <typename Decode>
  static int64_t WithStored(RescueContext* c, Decode&& decode) {
    if (c->ReadFileVersion > 5) return WithSwap<float>(c->SwapBinaryValues, decode);
    return WithSwap<double>(c->SwapBinaryValues, decode);
  }
};

struct DoubleKind {
  using T = double;
  using Parsed = double;
  static T FromText(Parsed v) { return v; }
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteDouble(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteDouble(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadDouble(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) {
    if (c->BinaryFlag) ReadBinaryArray(f, v, n, c->SwapBinaryValues, "double values");
    else ReadTextNumbers<double>(f, v, n, "a double", Same<double>);
  }
  static int64_t StoredBytes(RescueContext*) { return 8; }
  template <typename Decode>
  static int64_t WithStored(RescueContext* c, Decode&& decode) {
    return WithSwap<double>(c->SwapBinaryValues, decode);
  }
};

struct IntKind {
  using T = int32_t;
  using Parsed = int64_t;
  static T FromText(Parsed v) { return Low32(v); }
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteInt(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteInt(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadInt(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) { RescueReadInts(c, f, v, n); }
  static int64_t StoredBytes(RescueContext*) { return 4; }
  template <typename Decode>
  static int64_t WithStored(RescueContext* c, Decode&& decode) {
    return WithSwap<int32_t>(c->SwapBinaryValues, decode);
  }
};

struct Int64Kind {
  using T = int64_t;
  using Parsed = int64_t;
  static T FromText(Parsed v) { return Low32(v); }
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteInt64(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) { RescueWriteInt64s(c, f, v, n); }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadInt64(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) { RescueReadInt64s(c, f, v, n); }
  static int64_t StoredBytes(RescueContext* c) { return c->IntWidth == 8 || c->IntWidth == 4 ? c->IntWidth : 0; }
  template <typename Decode>
  static int64_t WithStored(RescueContext* c, Decode&& decode) {
    if (c->IntWidth == 8) return WithSwap<int64_t>(c->IntSwap, decode);
    return WithSwap<int32_t>(c->IntSwap, decode);
  }
};

// The one-shot code of n values: the `held` values of v, then n - held copies
// of `pad`. The padding costs what its groups cost: a run of it is found in
// one step, and only a NaN, which joins no run, is written value by value.
template <typename K>
void WriteRuns(RescueContext* c, FILE* f, const typename K::T* v, int64_t held, typename K::T pad, int64_t n,
               int16_t runLength) {
  using T = typename K::T;
  if (held > n) held = n;
  auto at = [&](int64_t e) { return e < held ? v[e] : pad; };
  // Values a to a + m - 1, as they are.
  auto writeMany = [&](int64_t a, int64_t m) {
    int64_t fromHeld = held - a < m ? held - a : m;
    if (fromHeld > 0) K::WriteMany(c, f, v + a, fromHeld);
    else fromHeld = 0;
    RescueWriteCopies(pad, m - fromHeld, [&](const T* copies, int64_t k) { K::WriteMany(c, f, copies, k); });
  };
  if (!runLength) {
    writeMany(0, n);
    return;
  }
  int64_t a = 0;
  while (a < n) {
    const T first = at(a);
    int64_t b = a + 1;
    while (b < held && v[b] == first) ++b;
    if (b >= held && b < n && pad == first) b = n;
    int64_t r = b - a;
    if (r >= 2) {
      if (r <= 250) {
        RescueWriteByte(c, f, static_cast<uint8_t>(r));
      } else {
        RescueWriteByte(c, f, 255);
        RescueWriteRunCount(c, f, static_cast<uint64_t>(r));
      }
      K::WriteOne(c, f, first);
      a = b;
      continue;
    }
    if (a == n - 1) {
      RescueWriteByte(c, f, 1);
      K::WriteOne(c, f, first);
      return;
    }
    b = a + 1;
    while (b < held && !(v[b] == v[b - 1])) ++b;
    if (b >= held && b < n && !(pad == at(b - 1))) {
      // Past the first padding value every neighbour is pad itself: a pair
      // unless pad is a NaN.
      ++b;
      if (b < n && !(pad == pad)) b = n;
    }
    int64_t end = b < n ? b - 1 : n;
    int64_t m = end - a;
    if (m == 1) {
      RescueWriteByte(c, f, 1);
    } else if (m <= 250) {
      RescueWriteByte(c, f, 253);
      RescueWriteByte(c, f, static_cast<uint8_t>(m));
    } else {
      RescueWriteByte(c, f, 254);
      RescueWriteRunCount(c, f, static_cast<uint64_t>(m));
    }
    writeMany(a, m);
    a = end;
  }
}

template <typename K>
void WriteRuns(RescueContext* c, FILE* f, const typename K::T* v, int64_t n, int16_t runLength) {
  WriteRuns<K>(c, f, v, n, typename K::T{}, n, runLength);
}

[[noreturn]] void ThrowOverfill(FILE* f, uint64_t group, int64_t left) {
  RescueThrowf("Damaged run-length data at byte %" PRId64 ": a group of %" PRIu64
               " values passes the %" PRId64 " values still to be filled.",
               RescueTell(f), group, left);
}

// One group through the single readers, from value `filled` on; returns the
// values filled then. This is the general path: it refills the stream's
// buffer, and it meets the end of the file where the file ends.
template <typename K>
int64_t ReadGroup(RescueContext* c, FILE* f, typename K::T* v, int64_t n, int64_t filled) {
  uint8_t code = 0;
  RescueReadByte(c, f, &code);
  int64_t left = n - filled;
  if (code == 253 || code == 254) {
    uint64_t k = 0;
    if (code == 253) {
      uint8_t small = 0;
      RescueReadByte(c, f, &small);
      k = small;
    } else {
      RescueReadRunCount(c, f, &k);
    }
    if (k > static_cast<uint64_t>(left)) ThrowOverfill(f, k, left);
    K::ReadMany(c, f, v + filled, static_cast<int64_t>(k));
    return filled + static_cast<int64_t>(k);
  }
  uint64_t k = code;
  if (code == 255) RescueReadRunCount(c, f, &k);
  if (k > static_cast<uint64_t>(left)) ThrowOverfill(f, k, left);
  typename K::T value{};
  K::ReadOne(c, f, &value);
  std::fill_n(v + filled, k, value);
  return filled + static_cast<int64_t>(k);
}

// Binary groups decoded where they lie in the window, from value `filled` on,
// until one does not lie there whole and no more bytes come; returns the
// values filled then. Values are stored as S, swapped when Swap. A literal
// list longer than the window is read straight into place. A group that
// passes the values still to be filled is refused at the byte where the
// general path refuses it.
template <typename K, typename S, bool Swap>
int64_t DecodeInView(RescueContext* c, FILE* f, ReadAhead& ahead, typename K::T* v, int64_t n, int64_t filled) {
  constexpr int64_t stored = sizeof(S);
  const int64_t countBytes = c->RunCountWidth;
  const bool countSwap = c->RunCountSwap;
  while (filled < n) {
    const unsigned char* p = ahead.p;
    const unsigned char* end = ahead.end;
    if (p == end) {
      if (ahead.More()) continue;
      break;
    }
    unsigned code = p[0];
    uint64_t k = code;
    int64_t head = 1;
    if (code == 253) head = 2;
    else if (code >= 254) head = 1 + countBytes;
    bool literal = code == 253 || code == 254;
    // The header, and a run's value, whole in view.
    if (end - p < head + (literal ? 0 : stored)) {
      if (ahead.More()) continue;
      break;
    }
    if (code == 253) k = p[1];
    else if (code >= 254 && countBytes == 8) LoadStored<uint64_t>(p + 1, &k, 1, countSwap);
    else if (code >= 254) LoadStored<uint32_t>(p + 1, &k, 1, countSwap);
    const unsigned char* values = p + head;
    int64_t left = n - filled;
    if (k > static_cast<uint64_t>(left)) {
      ahead.p = values;
      ahead.Release();
      ThrowOverfill(f, k, left);
    }
    if (!literal) {
      typename K::T value;
      LoadStored<S>(values, &value, 1, Swap);
      std::fill_n(v + filled, k, value);
      ahead.p = values + stored;
      filled += static_cast<int64_t>(k);
      continue;
    }
    uint64_t inView = static_cast<uint64_t>(end - values) / stored;
    if (inView < k && k <= static_cast<uint64_t>(ReadChunk::kBytes / 2 / stored) && ahead.More()) continue;
    uint64_t now = inView < k ? inView : k;
    LoadStored<S>(values, v + filled, now, Swap);
    ahead.p = values + now * static_cast<uint64_t>(stored);
    if (now < k) {
      ahead.Release();
      K::ReadMany(c, f, v + filled + now, static_cast<int64_t>(k - now));
      ahead.Look();
    }
    filled += static_cast<int64_t>(k);
  }
  return filled;
}

// The same for text groups: each line parsed where it stands. A group whose
// code, count or run value needs the line reader is left whole to the general
// path; a literal list goes on through the text array reader where one of its
// values needs it.
template <typename K>
int64_t DecodeTextInView(RescueContext* c, FILE* f, ReadAhead& ahead, typename K::T* v, int64_t n, int64_t filled) {
  while (filled < n) {
    const unsigned char* group = ahead.p;
    int64_t parsed = 0;
    uint8_t code = 0;
    uint64_t k = 0;
    typename K::Parsed value;
    bool whole = ParseNumberInPlace(ahead, &parsed);
    if (whole) {
      code = static_cast<uint8_t>(parsed);
      k = code;
      if (code >= 253) {
        whole = ParseNumberInPlace(ahead, &parsed);
        k = code == 253 ? static_cast<uint8_t>(parsed) : static_cast<uint64_t>(parsed);
      }
    }
    bool literal = code == 253 || code == 254;
    if (whole && !literal) whole = ParseNumberInPlace(ahead, &value);
    if (!whole) {
      ahead.p = group;
      if (ahead.NearEnd() && ahead.More()) continue;
      break;
    }
    int64_t left = n - filled;
    if (k > static_cast<uint64_t>(left)) {
      if (literal) {
        ahead.Release();
        ThrowOverfill(f, k, left);
      }
      // A run is refused before its value is read: the general path does that.
      ahead.p = group;
      break;
    }
    if (!literal) {
      std::fill_n(v + filled, k, K::FromText(value));
      filled += static_cast<int64_t>(k);
      continue;
    }
    for (uint64_t e = 0; e < k;) {
      if (ParseNumberInPlace(ahead, &value)) {
        v[filled + static_cast<int64_t>(e++)] = K::FromText(value);
        continue;
      }
      if (ahead.NearEnd() && ahead.More()) continue;
      ahead.Release();
      K::ReadMany(c, f, v + filled + static_cast<int64_t>(e), static_cast<int64_t>(k - e));
      ahead.Look();
      break;
    }
    filled += static_cast<int64_t>(k);
  }
  return filled;
}

template <typename K>
void ReadRuns(RescueContext* c, FILE* f, typename K::T* v, int64_t n, int16_t runLength) {
  if (n <= 0) return;
  if (!runLength) {
    K::ReadMany(c, f, v, n);
    return;
  }
  // The binary bulk path needs the widths whose readers read something.
  int64_t stored = c->RunCountWidth == 4 || c->RunCountWidth == 8 ? K::StoredBytes(c) : 0;
  bool bulk = !c->BinaryFlag || stored > 0;
  ReadChunk chunk(f, bulk ? n : 0);
  ReadAhead ahead(f, chunk);
  int64_t filled = 0;
  while (filled < n) {
    int64_t before = filled;
    if (!c->BinaryFlag) filled = DecodeTextInView<K>(c, f, ahead, v, n, filled);
    else if (stored > 0)
      filled = K::WithStored(c, [&](auto s, auto swap) {
        return DecodeInView<K, decltype(s), decltype(swap)::value>(c, f, ahead, v, n, filled);
      });
    if (filled != before) continue;
    // A group across the end of the file, none in view, or one for the general path.
    ahead.Release();
    filled = ReadGroup<K>(c, f, v, n, filled);
    ahead.Look();
  }
  ahead.Release();
}

}  // namespace

// ---- run-length arrays --------------------------------------------------------

void RescueWriteRunLengthFloats(RescueContext* c, FILE* f, const float* v, int64_t n, int16_t rl) { WriteRuns<FloatKind>(c, f, v, n, rl); }
void RescueWriteRunLengthDoubles(RescueContext* c, FILE* f, const double* v, int64_t n, int16_t rl) { WriteRuns<DoubleKind>(c, f, v, n, rl); }
void RescueWriteRunLengthInt64s(RescueContext* c, FILE* f, const int64_t* v, int64_t n, int16_t rl) { WriteRuns<Int64Kind>(c, f, v, n, rl); }
void RescueWriteRunLengthInts(RescueContext* c, FILE* f, const int32_t* v, int64_t n, int16_t rl) { WriteRuns<IntKind>(c, f, v, n, rl); }
void RescueWritePaddedRunLengthFloats(RescueContext* c, FILE* f, const float* v, int64_t held, float pad, int64_t n,
                                      int16_t rl) {
  WriteRuns<FloatKind>(c, f, v, held, pad, n, rl);
}
void RescueReadRunLengthFloats(RescueContext* c, FILE* f, float* v, int64_t n, int16_t rl) { ReadRuns<FloatKind>(c, f, v, n, rl); }
void RescueReadRunLengthDoubles(RescueContext* c, FILE* f, double* v, int64_t n, int16_t rl) { ReadRuns<DoubleKind>(c, f, v, n, rl); }
void RescueReadRunLengthInt64s(RescueContext* c, FILE* f, int64_t* v, int64_t n, int16_t rl) { ReadRuns<Int64Kind>(c, f, v, n, rl); }
void RescueReadRunLengthInts(RescueContext* c, FILE* f, int32_t* v, int64_t n, int16_t rl) { ReadRuns<IntKind>(c, f, v, n, rl); }

