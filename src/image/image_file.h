// The image file, the base name followed by ".EPR", in the steps of a run:
// written whole or not at all, read for a download (through readImageFile,
// image/image_reading.h, the one reading that zolmar-dump uses too).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/image_reading.h"

struct Run;

/// Writes the image to the image file: whole, to a temporary file in the
/// same folder, then renamed over the old one, so that any failure leaves
/// the earlier image file exactly as it was; on the way it removes what
/// killed runs left of the image's temporaries. Where the folder takes no
/// new file but the old image may be written, that is written in place,
/// with a notice that it was not replaced in one step. `messageFilePath` is
/// the message file of the base name as findFile found it, whose name, in
/// the letter case the folder holds it, a new image file takes. A step.
void writeImageFile(Run& run, const EpromImage& image,
                    const std::string& baseName,
                    const std::string& messageFilePath);

/// The image file read by readImageFile (image/image_reading.h), for a
/// download: one that the terminal cannot take (image/image_check.h:
/// stopsDownload) fails with 5, its cause naming the file and every such
/// fault, so that nothing is sent. A step.
std::vector<std::uint8_t> readImageToSend(Run& run,
                                          const std::string& baseName);

/// For a download without a compile in the run: notes on standard error
/// when the image file was last modified before the message file beside it,
/// which a compile would have turned into another image. Says nothing when
/// either file is not there or its time cannot be had. A step.
void noteImageOlderThanMessageFile(Run& run, const std::string& baseName);
