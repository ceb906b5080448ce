#include "image/image_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake_files.h"

namespace {

// One reading for zolmar and zolmar-dump: the first 28672 bytes, and
// whether the file goes on after them.
TEST(ImageReadingTest, ReadingTellsAFileLongerThanAnImage) {
  struct Case {
    std::size_t size;
    std::size_t kept;
    bool longer;
  };
  const Case cases[] = {{0, 0, false},
                        {28671, 28671, false},
                        {28672, 28672, false},
                        {28673, 28672, true},
                        {40000, 28672, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    fake::resetFiles();
    fake::files().addFile("Demo.epr", std::string(c.size, 'x'));
    ImageFile image = readImageFile("DEMO");
    EXPECT_EQ(image.foundPath, "Demo.epr");
    EXPECT_EQ(image.bytes.size(), c.kept);
    EXPECT_EQ(image.longer, c.longer);
  }
}

}  // namespace
