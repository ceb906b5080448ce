#include "console/run_control.h"

#include <gtest/gtest.h>

namespace {

// The place number names the subsystem by the folder right above the source
// file, wherever the checkout stands and however the compiler was given the
// path.
TEST(PlaceOfTest, TakesTheSubsystemFromTheFolderAboveTheFile) {
  struct Case {
    const char* file;
    int place;  // for line 7
  };
  const Case cases[] = {
      {"/work/zolmar/src/driver/run.cc", 10007},
      {"/home/x/download/zolmar/src/console/console.cc", 20007},
      {"/home/x/console/zolmar/src/compiler/compile.cc", 30007},
      {"/srv/image/src/image/image_file.cc", 40007},
      {"/home/x/driver/zolmar/src/download/serial_link.cc", 50007},
      {"/home/x/console/zolmar/src/run/run_control.cc", 60007},
      {"../src/image/message_file_reader.cc", 40007},
      {"image/file_names.cc", 40007},
      {"C:\\build\\download\\zolmar\\src\\console\\keys.cc", 20007},
      // Outside the subsystems, though a subsystem's name is on the path.
      {"/home/x/download/zolmar/src/test_main.cc", 90007},
      {"/home/x/image/zolmar/tests/support/run_fixture.h", 90007},
      {"/home/x/downloads/zolmar/src/platform/files-posix.cc", 90007},
      {"run.cc", 90007},
      {"", 90007},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placeOf(StepPlace{c.file, 7}), c.place) << c.file;
  }
}

}  // namespace
