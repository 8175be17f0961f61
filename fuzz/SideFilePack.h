// The input form of fuzz_side_files: a main file and its side files packed
// into one byte string, shared by the harness and its seed writer.
//
//   byte 0   mode: bit 0 binary, bit 1 4-byte integers, bit 2 integers not
//            byte-swapped, bit 3 a quadruplet array, bit 4 rewrite as well
//   byte 1   file version, 4 + (byte % 34)
//   then entries: one tag byte, a 4-byte little-endian length, the payload;
//   tag 0 is the main file (for fuzz_side_files a grid record, a 64-bit array
//   type code, an array record and a triplet record; for targets that open a
//   model the whole main file), tag 1 a side file whose payload starts with
//   its owner's 8-byte little-endian id, tag 2 the model wireframe file
//   "<main file>.wireframe", the whole file.
#ifndef RESCUE_SIDE_FILE_PACK_H
#define RESCUE_SIDE_FILE_PACK_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RescueContext.h"
#include "SideFileTestHost.h"

struct SideFilePack {
  uint8_t mode = 0;
  int version = 37;
  std::vector<uint8_t> main;
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> sideFiles;
  bool hasWireframeFile = false;
  std::vector<uint8_t> wireframeFile;

  static constexpr uint8_t kBinary = 1, kNarrow = 2, kUnswapped = 4, kQuadruplet = 8, kRewrite = 16;

  bool Unpack(const uint8_t* data, size_t size) {
    if (size < 2) return false;
    mode = data[0];
    version = 4 + data[1] % 34;
    size_t at = 2;
    while (size - at >= 5) {
      uint8_t tag = data[at];
      uint32_t length = static_cast<uint32_t>(data[at + 1]) | static_cast<uint32_t>(data[at + 2]) << 8 |
                        static_cast<uint32_t>(data[at + 3]) << 16 | static_cast<uint32_t>(data[at + 4]) << 24;
      at += 5;
      if (length > size - at) length = static_cast<uint32_t>(size - at);
      const uint8_t* payload = data + at;
      at += length;
      if (tag == 0) {
        main.assign(payload, payload + length);
      } else if (tag == 2) {
        hasWireframeFile = true;
        wireframeFile.assign(payload, payload + length);
      } else if (length >= 8) {
        uint64_t id = 0;
        for (int b = 7; b >= 0; --b) id = id << 8 | payload[b];
        sideFiles.emplace_back(static_cast<int64_t>(id), std::vector<uint8_t>(payload + 8, payload + length));
      }
    }
    return true;
  }

  // The mode's form, file version and widths, in the context and the model's stand-in alike.
  void Apply(RescueContext* c, SideFileTestHost* host) const {
    c->BinaryFlag = mode & kBinary ? 1 : 0;
    c->ReadFileVersion = c->FileVersion = version;
    c->IntWidth = c->RunCountWidth = mode & kNarrow ? 4 : 8;
    c->IntSwap = c->RunCountSwap = mode & kUnswapped ? 0 : 1;
    host->binary = c->BinaryFlag;
    host->readFileVersion = version;
    host->runCountWidth = host->intWidth = c->IntWidth;
    host->runCountSwap = host->intSwap = c->IntSwap;
  }

  // Writes the main file at the path and its side files beside it ("<path>.<id>",
  // "<path>.wireframe").
  void WriteFiles(const std::string& mainPath) const {
    auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
      FILE* f = fopen(path.c_str(), "wb");
      if (!f) return;
      if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    };
    write(mainPath, main);
    for (const auto& side : sideFiles) write(mainPath + "." + std::to_string(side.first), side.second);
    if (hasWireframeFile) write(mainPath + ".wireframe", wireframeFile);
  }

  std::vector<uint8_t> Pack() const {
    std::vector<uint8_t> out{mode, static_cast<uint8_t>(version - 4)};
    auto entry = [&](uint8_t tag, const std::vector<uint8_t>& prefix, const std::vector<uint8_t>& payload) {
      uint32_t length = static_cast<uint32_t>(prefix.size() + payload.size());
      out.push_back(tag);
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(length >> (8 * b)));
      out.insert(out.end(), prefix.begin(), prefix.end());
      out.insert(out.end(), payload.begin(), payload.end());
    };
    entry(0, {}, main);
    if (hasWireframeFile) entry(2, {}, wireframeFile);
    for (const auto& side : sideFiles) {
      std::vector<uint8_t> id(8);
      for (int b = 0; b < 8; ++b) id[b] = static_cast<uint8_t>(static_cast<uint64_t>(side.first) >> (8 * b));
      entry(1, id, side.second);
    }
    return out;
  }
};

#endif
