// Coordinate systems, their axes and vertices: version gates, nesting and its
// limit, registration with the model, look-ups and the record writers.
#include <gtest/gtest.h>

#include <string>

#include "ModelTestKit.h"
#include "RescueCoordinateSystem.h"
#include "RescueReferenceSet.h"

using modelfile::Form;

namespace {

// Gives the empty string for a null RescueString or a null text pointer, so EXPECT_STREQ always
// compares two real strings.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : ""; }

// Three axis records as read before version 37, with no EOD after each one: marker line, id, name
// and unit. The third axis uses a different unit so that look-ups can tell it apart.
const std::string kAxes =
    "; Coordinate system axis\n1\nX\nm\n"
    "; Coordinate system axis\n2\nY\nm\n"
    "; Coordinate system axis\n3\nZ\nft\n";

// Version 5 has neither a stored id nor projection fields. After the axes, a presence value of 2
// builds no origin vertex.
TEST(CoordinateSystemRecord, Version5HasNoProjectionFieldsAndPresenceTwoReadsNoVertex) {
  RescueContext c;
  c.ReadFileVersion = 5;
  TempStream in("Local\n7\n" + kAxes + "2\nnext\n");
  RescueCoordinateSystem cs(&c, in.get());
  EXPECT_STREQ(Text(cs.Name), "Local");
  EXPECT_EQ(cs.Orientation, 7);
  EXPECT_EQ(cs.OriginVertex, nullptr);
  EXPECT_EQ(cs.InSys, 0);
  EXPECT_EQ(cs.FalseNorthing, 0);
  EXPECT_EQ(cs.Id, 1);  // no stored id before version 20
  char rest[16];
  // Finding "next" proves that the constructor read the presence line and nothing after it.
  EXPECT_STREQ(RescueReadLine(&c, in.get(), rest, sizeof rest), "next");
}

TEST(CoordinateSystemRecord, Version37KeepsTheEpsgItemAndDropsOthers) {
  RescueContext c;
  c.ReadFileVersion = 37;
  const std::string axes =
      "; Coordinate system axis\n1\nX\nm\nEOD\n"
      "; Coordinate system axis\n2\nY\nm\nEOD\n"
      "; Coordinate system axis\n3\nZ\nft\nEOD\n";
  // Items: "note" with one string, "epsgId" with the int, then "EOD".
  TempStream in("44\nLocal\n-1\n" + axes + "0\n1\n2\n3\n4\n1.5\n2\n3\n4\n5\n6\n7\n8.25\nnote\n1\n4\nabc\nepsgId\n1\n6\n23031\nEOD\n");
  RescueCoordinateSystem cs(&c, in.get());
  EXPECT_EQ(cs.Id, 44);
  EXPECT_EQ(cs.Orientation, -1);
  EXPECT_EQ(cs.InSpheroid, 4);
  EXPECT_DOUBLE_EQ(cs.SemiMajorAxis, 1.5);
  EXPECT_DOUBLE_EQ(cs.FalseNorthing, 8.25);
  EXPECT_EQ(cs.epsgId, 23031);
  EXPECT_EQ(c.NextId, 48);  // the three axes took 45 to 47 before their stored ids
}

// At version 12 there are no stored ids and no EOD lines. The thirteen zeros are the absent-vertex
// flag and the twelve projection fields.
TEST(CoordinateSystemRecord, AxesAreFoundByPositionAndId) {
  RescueContext c;
  c.ReadFileVersion = 12;
  TempStream in("Local\n0\n" + kAxes + "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
  RescueCoordinateSystem cs(&c, in.get());
  // GetAxis takes a position from 0 to 2, so 3 and -1 both give null.
  EXPECT_EQ(cs.GetAxis(3), nullptr);
  EXPECT_EQ(cs.GetAxis(-1), nullptr);
  EXPECT_STREQ(Text(cs.GetAxis(2)->UnitOfMeasure), "ft");
  EXPECT_EQ(cs.AxisIndex(cs.GetAxis(1)), 1);
  // FindAxis matches the stored id, so id 3 is the axis at position 2.
  EXPECT_EQ(cs.FindAxis(3), cs.GetAxis(2));
  EXPECT_EQ(cs.FindAxis(4), nullptr);
  TempStream other("Other\n0\n" + kAxes + "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
  RescueCoordinateSystem foreign(&c, other.get());
  // An axis that belongs to another coordinate system has no index here, even though its stored id
  // is the same.
  EXPECT_EQ(cs.AxisIndex(foreign.GetAxis(0)), -1);
  EXPECT_EQ(cs.GetAxis(0)->IsA(R_COORDINATE_SYSTEM_AXIS), 1);
  // An axis is not a history object, but the coordinate system itself is.
  EXPECT_EQ(cs.GetAxis(0)->IsA(R_HISTORY_OBJECT), 0);
  EXPECT_EQ(cs.IsA(R_HISTORY_OBJECT), 1);
}

TEST(CoordinateSystemRecord, ADetachedVertexIsDeletedWithItsOwnCoordinateSystem) {
  RescueContext c;
  c.ReadFileVersion = 12;
  // The vertex record is a name, then x, y and z, then presence 1, which is followed by a whole
  // coordinate system record.
  TempStream in("P\n1\n2\n3\n1\nInner\n0\n" + kAxes + "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
  RescueVertex* vertex = new RescueVertex(&c, in.get());
  ASSERT_NE(vertex->CoordinateSystem, nullptr);
  EXPECT_STREQ(Text(vertex->CoordinateSystem->Name), "Inner");
  EXPECT_DOUBLE_EQ(vertex->Z, 3);
  EXPECT_EQ(vertex->IsA(R_VERTEX), 1);
  RescueDeleteDetached(vertex);  // the leak checker sees whether the inner one went too
}

// A chain of coordinate systems and vertices `levels` records deep, the model's own first.
modelfile::Model NestedModel(int levels, Form form) {
  // Level 1 is the model's own coordinate system. Even levels add a vertex and odd levels add a
  // system, so levels 4 gives C1, V2, C3, V4.
  modelfile::Model m = SampleModel(37, form);
  // Histories are cleared so that the file holds only the chain.
  m.histories.clear();
  const auto axes = m.coordinateSystem.axes;
  // The sample's origin vertex is dropped so that the chain starts directly at the model's system.
  m.coordinateSystem.originVertex.clear();
  modelfile::CoordinateSystem* cs = &m.coordinateSystem;
  modelfile::Vertex* vertex = nullptr;
  // Each vector gets one element and is never grown again, so the pointers stay good.
  for (int level = 2; level <= levels; ++level) {
    if (level % 2 == 0) {
      cs->originVertex.emplace_back();
      vertex = &cs->originVertex.back();
      vertex->name = "V" + std::to_string(level);
    } else {
      vertex->coordinateSystem.emplace_back();
      cs = &vertex->coordinateSystem.back();
      // Levels above 1 give ids 1003, 1005 and so on, so no two systems in the chain share an id.
      cs->id = 1000 + level;
      cs->name = "C" + std::to_string(level);
      cs->axes = axes;
    }
  }
  return m;
}

TEST(CoordinateSystemNesting, SixtyFourLevelsReadAndAreAllRegistered) {
  for (Form form : {Form::Binary, Form::Text}) {
    TempDir dir;
    auto opened = WriteAndOpen(dir, NestedModel(64, form));
    ASSERT_FALSE(opened->threw) << opened->thrown;
    ASSERT_NE(opened->model, nullptr);
    // Sixty-four levels are 32 systems and 32 vertices, and each one is registered.
    EXPECT_EQ(opened->model->RegisteredObjects->count, 64);
  }
}

TEST(CoordinateSystemNesting, DeeperIsRefusedAndNothingIsLeft) {
  for (Form form : {Form::Binary, Form::Text}) {
    // 65 is one level over the limit, and 400 is far past it.
    for (int levels : {65, 400}) {
      TempDir dir;
      auto opened = WriteAndOpen(dir, NestedModel(levels, form));
      ASSERT_TRUE(opened->threw);
      EXPECT_NE(opened->thrown.find("nest deeper than 64 records"), std::string::npos) << opened->thrown;
      // After a refused read, the context keeps no model.
      EXPECT_EQ(opened->context->Model, nullptr);
    }
  }
}

TEST(CoordinateSystemModel, AnOriginVertexWithItsOwnSystemRegistersAllThreeOnce) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  modelfile::CoordinateSystem inner;
  inner.id = 600;
  inner.name = "Inner";
  inner.axes = m.coordinateSystem.axes;
  m.coordinateSystem.originVertex[0].coordinateSystem.push_back(inner);
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr) << opened->thrown;
  RescueCoordinateSystem* cs = model->CoordinateSystem;
  RescueVertex* origin = cs->OriginVertex;
  ASSERT_NE(origin->CoordinateSystem, nullptr);
  // Registration order follows reading order: the model's system, then its origin vertex, then the
  // vertex's own system.
  EXPECT_EQ(model->RegisteredObjects->count, 3);
  EXPECT_EQ(model->RegisteredObjects->At(0), cs);
  EXPECT_EQ(model->RegisteredObjects->At(1), origin);
  EXPECT_EQ(model->RegisteredObjects->At(2), origin->CoordinateSystem);
  // Calling SetModel again on already registered objects adds no duplicates.
  cs->SetModel(model);
  origin->SetModel(model);
  EXPECT_EQ(model->RegisteredObjects->count, 3);
  EXPECT_EQ(origin->CoordinateSystem->Model, model);
  EXPECT_EQ(origin->CoordinateSystem->Context, opened->context.get());
  EXPECT_EQ(model->FindRegisteredObject(600), origin->CoordinateSystem);
  EXPECT_EQ(RescueFindObject(model, R_COORDINATE_SYSTEM, 600), origin->CoordinateSystem);
  EXPECT_EQ(RescueFindObject(model, R_COORDINATE_SYSTEM, origin->Id), nullptr);  // a vertex is no coordinate system
  EXPECT_EQ(model->FindRegisteredObject(origin->Id), origin);
  // Deleting one unregisters it; the model deletes the rest.
  RescueCoordinateSystem* own = origin->CoordinateSystem;
  // The pointer is cleared before the delete so that the vertex does not keep a pointer to the
  // freed system. Deleting the system takes it off the model's list, so the count drops from 3 to
  // 2.
  origin->CoordinateSystem = nullptr;
  delete own;
  EXPECT_EQ(model->RegisteredObjects->count, 2);
}

// The library's writers give the bytes the fixture writer gave for the same record.
TEST(CoordinateSystemWriter, WritesTheRecordItWasReadFrom) {
  for (int version : {12, 19, 20, 37}) {
    for (Form form : {Form::Binary, Form::Text}) {
      SCOPED_TRACE(std::to_string(version) + (form == Form::Binary ? " binary" : " text"));
      modelfile::Model m = SampleModel(version, form);
      m.trailer.codeVersion = "37.0";  // 8-byte ids, so that a writer out of 32-bit mode matches
      m.coordinateSystem.hasEpsgId = true;
      m.coordinateSystem.epsgId = 32631;
      m.coordinateSystem.semiMajorAxis = 6378137.25;
      m.coordinateSystem.originVertex[0].items = {{"later", {modelfile::ItemValue::Int(1)}}};  // dropped when read
      TempDir dir;
      auto opened = WriteAndOpen(dir, m);
      ASSERT_NE(opened->model, nullptr) << opened->thrown;
      RescueContext* c = opened->context.get();
      // The writer is set to the read file's version, with the 32-bit limit off, so it writes the
      // same widths the fixture used.
      c->Limit32Bit = 0;
      c->FileVersion = version;
      TempStream out;
      opened->model->CoordinateSystem->Write(out.get());
      modelfile::Model plain = m;
      // The expected bytes come from the model without the vertex items, since reading drops them.
      plain.coordinateSystem.originVertex[0].items.clear();
      const std::string expected = modelfile::WriteModelFile(plain);
      // The record follows the header, the save counter and the name.
      size_t start;
      // In binary form the offset is one version byte, the 17-byte title from version 12, and a
      // 4-byte save counter from version 14. Then comes the name as a 2-byte length, its bytes and
      // a zero byte; for example, version 12 with a three-letter name gives 1+17+2+3+1 = 24. The
      // text branch instead adds one line for the header, a one-digit save counter and its newline
      // from version 14, then the name line.
      if (form == Form::Binary) start = 1 + (version >= 12 ? 17 : 0) + (version >= 14 ? 4 : 0) + 2 + m.name.size() + 1;
      else start = expected.find('\n') + 1 + (version >= 14 ? 2 : 0) + m.name.size() + 1;
      const std::string written = out.Text();
      // Checking the size first keeps the substring comparison within the expected bytes.
      ASSERT_LE(start + written.size(), expected.size());
      // Hex strings make any mismatched byte easy to read in the failure message.
      EXPECT_EQ(HexString(Bytes(written.begin(), written.end())),
                HexString(Bytes(expected.begin() + start, expected.begin() + start + written.size())));
    }
  }
}

}  // namespace
