// The input form of every target that opens a model: a main file, its model
// wireframe file and its side files packed into one byte string, shared by the
// harnesses and their seed writers.
//
//   byte 0   mode, whose bits each target gives its own meaning
//   byte 1   file version, 4 + (byte % 34), for targets that need one
//   then entries: one tag byte, a 4-byte little-endian length, the payload
//   (a length past the end takes what is left);
//   tag 0 is the main file, tag 1 a side file "<main>.<id>" whose payload
//   starts with its owner's 8-byte little-endian id, tag 2 the model wireframe
//   file "<main>.wireframe". A later tag 0 or 2 replaces an earlier one; other
//   tags are skipped.
//
// fuzz_side_files' mode: bit 0 binary, bit 1 4-byte integers, bit 2 integers
// not byte-swapped, bit 3 a quadruplet array, bit 4 rewrite as well, bit 5 the
// side files' host is a model opened from a main file the harness writes (see
// FuzzHostModel.h), bit 6 that model loads everything at relink; its main file
// holds a grid record, a 64-bit array type code, an array record and a triplet
// record, and it writes no wireframe file. fuzz_model's mode is described in
// fuzz_model.cpp.
#ifndef RESCUE_SIDE_FILE_PACK_H
#define RESCUE_SIDE_FILE_PACK_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueModel.h"
#include "SideFileTestHost.h"

struct SideFilePack {
  uint8_t mode = 0;
  int version = 37;
  std::vector<uint8_t> main;
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> sideFiles;
  bool hasWireframe = false;
  std::vector<uint8_t> wireframe;

  static constexpr uint8_t kBinary = 1, kNarrow = 2, kUnswapped = 4, kQuadruplet = 8, kRewrite = 16;
  static constexpr uint8_t kModelHost = 32, kLoadAll = 64;

  static constexpr uint8_t kMainTag = 0, kSideFileTag = 1, kWireframeTag = 2;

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
      if (tag == kMainTag) {
        main.assign(payload, payload + length);
      } else if (tag == kWireframeTag) {
        hasWireframe = true;
        wireframe.assign(payload, payload + length);
      } else if (tag == kSideFileTag && length >= 8) {
        uint64_t id = 0;
        for (int b = 7; b >= 0; --b) id = id << 8 | payload[b];
        sideFiles.emplace_back(static_cast<int64_t>(id), std::vector<uint8_t>(payload + 8, payload + length));
      }
    }
    return true;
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
    entry(kMainTag, {}, main);
    if (hasWireframe) entry(kWireframeTag, {}, wireframe);
    for (const auto& side : sideFiles) {
      std::vector<uint8_t> id(8);
      for (int b = 0; b < 8; ++b) id[b] = static_cast<uint8_t>(static_cast<uint64_t>(side.first) >> (8 * b));
      entry(kSideFileTag, id, side.second);
    }
    return out;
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

  // Writes the side files and the wireframe file beside the main file's path;
  // the main file itself too unless the caller writes it elsewhere.
  void WriteFiles(const std::string& mainPath, bool withMain = true) const {
    if (withMain) RescueFuzzWriteFile(mainPath, main.data(), main.size());
    if (hasWireframe) RescueFuzzWriteFile(mainPath + ".wireframe", wireframe.data(), wireframe.size());
    for (const auto& side : sideFiles)
      RescueFuzzWriteFile(mainPath + "." + std::to_string(side.first), side.second.data(), side.second.size());
  }
};

// Unpacks an input into the process's scratch directory, emptied of the last
// input's files: answers the main file's path there, or an empty text when the
// input holds no pack.
inline std::string RescueFuzzUnpack(SideFilePack* pack, const uint8_t* data, size_t size, const char* mainName) {
  if (!pack->Unpack(data, size)) return std::string();
  const std::string dir = RescueFuzzScratchDir();
  RescueFuzzClearDir(dir);
  const std::string main = dir + "/" + mainName;
  pack->WriteFiles(main);
  return main;
}

// The model of an unpacked input opened from its main file, in a context that
// keeps no backups and delays property and geometry loads as bits 0 and 1 of
// the mode ask; null when the open fails.
inline std::unique_ptr<RescueModel> RescueFuzzOpenWithDelays(RescueContext* c, const SideFilePack& pack,
                                                             const std::string& main) {
  c->KeepBackups = 0;
  c->DelayPropertyLoad = pack.mode & 1 ? 1 : 0;
  c->DelayGeometryLoad = pack.mode & 2 ? 1 : 0;
  std::unique_ptr<RescueModel> model;
  RescueFuzzRun([&] { model.reset(RescueOpenModel(c, main.c_str())); });
  return model;
}

#endif
