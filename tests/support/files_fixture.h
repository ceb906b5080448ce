// What the tests of each system's file layer do with the files of their
// scratch folder, the same on every system. Each system's fixture makes
// the folder and removes it, as its own calls do it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

/// The scratch folder of a files test and its files, through files.h.
class FilesFixture : public testing::Test {
 protected:
  /// The path of a name in the folder, with the system's own separator.
  std::string in(const std::string& name) const {
    return folder + separator + name;
  }

  void put(const std::string& name, const std::string& content) {
    FileHandle file;
    ASSERT_EQ(createExclusive(in(name), 0644, file), 0);
    std::size_t written = 0;
    ASSERT_EQ(
        writeAll(file, reinterpret_cast<const std::uint8_t*>(content.data()),
                 content.size(), written),
        0);
    ASSERT_EQ(written, content.size());
    ASSERT_EQ(syncFile(file), 0);
  }

  std::string contentOf(const std::string& name) {
    FileHandle file;
    EXPECT_EQ(openForReading(in(name), file), 0);
    std::string content;
    std::uint8_t buffer[3];  // small, so the read loop crosses buffer edges
    std::size_t got = 0;
    int result;
    while ((result = readSome(file, buffer, sizeof buffer, got)) == 0 &&
           got > 0) {
      content.append(reinterpret_cast<char*>(buffer), got);
    }
    EXPECT_EQ(result, 0);  // the end of the file is no refusal
    return content;
  }

  std::vector<std::string> names() {
    std::vector<std::string> found;
    EXPECT_EQ(listFolder(folder, found), 0);
    std::sort(found.begin(), found.end());
    return found;
  }

  std::string folder;
  std::string separator = "/";
};
