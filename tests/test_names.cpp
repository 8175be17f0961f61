// How many characters the name of each kind keeps: 254 for the names read
// through a 255-byte line buffer, 255 for lookups, lookup strings, colours,
// wellbores and property groups; at each limit and one past it, in both forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ModelTestKit.h"
#include "RescueArray.h"
#include "RescueColorTable.h"
#include "RescueCoordinateSystem.h"
#include "RescueFramework.h"
#include "RescueLookup.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueSurface.h"
#include "RescueWellbore.h"

using modelfile::Form;

namespace {

// One row per kind of name: where to set it in the model that is written, where to read it in the
// model that is opened, and how many characters survive.
struct NameCase {
  const char* kind;
  size_t kept;  // the most characters the name keeps
  // Returns a pointer into the model, so one accessor both sets the name before writing and gives
  // the expected text from a copy afterwards.
  std::function<std::string*(modelfile::Model*)> stored;
  std::function<const RescueString*(RescueModel*)> read;
};

// One overload per model type lets every row reach the first section the same way on the side it
// writes and on the side it reads.
modelfile::Section& FirstSection(modelfile::Model* m) { return m->sections.at(0); }
RescueSection* FirstSection(RescueModel* m) { return m->Sections->At(0); }

// Seventeen rows. Their order fixes the letters ModelOfNames hands out, from 'a' for the model
// name through 'q' for the model property group.
const NameCase kNames[] = {
    {"model", 254, [](modelfile::Model* m) { return &m->name; }, [](RescueModel* m) { return m->Name; }},
    {"coordinate system", 254, [](modelfile::Model* m) { return &m->coordinateSystem.name; },
     [](RescueModel* m) { return m->CoordinateSystem->Name; }},
    {"axis", 254, [](modelfile::Model* m) { return &m->coordinateSystem.axes[1].name; },
     [](RescueModel* m) { return m->CoordinateSystem->Axes[1]->Name; }},
    {"axis unit", 254, [](modelfile::Model* m) { return &m->coordinateSystem.axes[1].unitOfMeasure; },
     [](RescueModel* m) { return m->CoordinateSystem->Axes[1]->UnitOfMeasure; }},
    {"vertex", 254, [](modelfile::Model* m) { return &m->coordinateSystem.originVertex.at(0).name; },
     [](RescueModel* m) { return m->CoordinateSystem->OriginVertex->VertexName; }},
    {"unit", 254, [](modelfile::Model* m) { return &m->units.at(1).name; },
     [](RescueModel* m) { return m->Units->At(1)->UnitName; }},
    {"horizon", 254, [](modelfile::Model* m) { return &m->horizons.at(2).name; },
     [](RescueModel* m) { return m->Horizons->At(2)->HorizonName; }},
    {"section", 254, [](modelfile::Model* m) { return &FirstSection(m).name; },
     [](RescueModel* m) { return FirstSection(m)->SectionName; }},
    {"property", 254, [](modelfile::Model* m) { return &FirstSection(m).surface.properties.at(0).array.propertyName; },
     [](RescueModel* m) { return FirstSection(m)->Properties->At(0)->ValueArray->PropertyName; }},
    {"property unit", 254,
     [](modelfile::Model* m) { return &FirstSection(m).surface.properties.at(0).array.unitOfMeasure; },
     [](RescueModel* m) { return FirstSection(m)->Properties->At(0)->ValueArray->UnitOfMeasure; }},
    {"wellbore", 255, [](modelfile::Model* m) { return &m->wellbores.at(0).name; },
     [](RescueModel* m) { return m->Wellbores->At(0)->Name; }},
    {"lookup", 255, [](modelfile::Model* m) { return &m->lookups.at(0).name; },
     [](RescueModel* m) { return m->Lookups->At(0)->LookupName; }},
    {"lookup string", 255, [](modelfile::Model* m) { return &m->lookups.at(0).entries.at(0).translation; },
     [](RescueModel* m) {
       // The item comes back as its base type. The cast relies on the first item of the first
       // lookup being a string item, the entry whose translation this row's writing side fills.
       return static_cast<RescueLookupString*>(m->Lookups->At(0)->GetLookupItem(0))->Translation;
     }},
    {"colour", 255, [](modelfile::Model* m) { return &FirstSection(m).surface.color.name; },
     [](RescueModel* m) { return FirstSection(m)->Color->Name; }},
    {"property group", 255, [](modelfile::Model* m) { return &FirstSection(m).surface.propertyGroups.at(0).name; },
     [](RescueModel* m) { return FirstSection(m)->PropertyGroups->At(0)->GroupName; }},
    {"time step", 255,
     [](modelfile::Model* m) { return &FirstSection(m).surface.propertyGroups.at(0).timeSteps.at(0).name; },
     [](RescueModel* m) { return FirstSection(m)->PropertyGroups->At(0)->TimeStepGroups->At(0)->TimeStepName; }},
    {"model property group", 255, [](modelfile::Model* m) { return &m->modelPropertyGroups.at(0).name; },
     [](RescueModel* m) { return m->ModelPropertyGroups->At(0)->GroupName; }},
};

// Every name of the sample model of the given length, each of its own letter,
// so that a name read out of step shows.
modelfile::Model ModelOfNames(Form form, size_t length) {
  modelfile::Model m = SampleModel(37, form);
  // One model property group is put in so that the last row's at(0) finds a group to name.
  m.modelPropertyGroups = {{131, "", 0, {}, {}}};
  char letter = 'a';
  // Each row takes the next letter. With names of length 256, the model gets 256 'a's, the
  // coordinate system 256 'b's, and so on, so a name read into the wrong field shows by its
  // letter.
  for (const NameCase& k : kNames) *k.stored(&m) = std::string(length, letter++);
  return m;
}

// Lengths 254, 255 and 256 straddle both limits. At 254 every name comes back whole, at 255 the
// 254-character kinds lose one character, and at 256 every kind is cut, to 254 or 255.
TEST(Names, EachKindKeepsAsManyCharactersAsItsRecordAllows) {
  for (Form form : {Form::Binary, Form::Text}) {
    for (size_t length : {254, 255, 256}) {
      SCOPED_TRACE(std::string(form == Form::Binary ? "binary" : "text") + ", names of " + std::to_string(length));
      TempDir dir;
      const modelfile::Model written = ModelOfNames(form, length);
      auto opened = WriteAndOpen(dir, written);
      // The message shows what was thrown and the error text, since every name check below needs
      // an opened model.
      ASSERT_NE(opened->model, nullptr) << opened->thrown << opened->ErrorText();
      // A copy is made because written is const and the stored accessors take a non-const model.
      modelfile::Model expected = written;
      for (const NameCase& k : kNames) {
        const RescueString* name = k.read(opened->model.get());
        ASSERT_NE(name, nullptr) << k.kind;
        // Expected is the written name cut to the row's limit. A 256-character lookup name is
        // compared with its first 255 characters, and a 256-character horizon name with its first
        // 254.
        EXPECT_EQ(std::string(name->text), k.stored(&expected)->substr(0, k.kept)) << k.kind;
      }
    }
  }
}

}  // namespace
