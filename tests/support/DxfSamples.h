// The third-party DXF samples sit beside the clone (../shared/dxf-samples). A clone without them
// skips the tests that read them and says why; where they are, the tests run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

inline bool HaveDxfSamples() { return std::filesystem::is_directory(SHADO_DXF_SAMPLES_DIR); }

#define SKIP_WITHOUT_DXF_SAMPLES()                                                                  \
  do {                                                                                              \
    if (!HaveDxfSamples())                                                                          \
      GTEST_SKIP() << "the third-party DXF samples are missing (" SHADO_DXF_SAMPLES_DIR             \
                      "); they come with the shared folder beside the clone";                     \
  } while (0)
