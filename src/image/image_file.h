// The image file, the base name followed by ".EPR", and the file names of
// both of the tool's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

struct Run;

/// Writes the image to the image file: whole, to a temporary file in the
/// same folder, then renamed over the old one, so that any failure leaves
/// the earlier image file exactly as it was. `messageFile` is the message
/// file's name as found, whose letter case a new image file takes. A step.
void writeImageFile(Run& run, const EpromImage& image,
                    const std::string& baseName,
                    const std::string& messageFile);

/// The first 28672 bytes of the image file, or the whole file when it is
/// shorter. Opens it for reading only; never creates a file. A step.
std::vector<std::uint8_t> readImageFile(Run& run, const std::string& baseName);
