/*
 * Checks the parameter parser and the blur shader generator as plain text work, making no GL
 * calls. The parser is run over a table of inputs, each applied to fresh default settings. The
 * generator is checked by counting fragments of GLSL in its output, so a change in the generated
 * wording or spacing can fail a test even where the shader would behave the same.
 */
#include "render/gl/postfilter_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "render/gl/blur_shader.h"

namespace webrtc {
namespace {

PostfilterSettings With(int effect, int saturation, int gs_level, int gs_alpha, int radius,
                        int downsample) {
  // The order must match the field order of PostfilterSettings, since this is aggregate
  // initialisation; swapped fields of the same type would still compile.
  return {effect, saturation, gs_level, gs_alpha, radius, downsample};
}

TEST(RenderParamsTest, ParsesTheParameterText) {
  const PostfilterSettings defaults;
  struct Case {
    const char *text;
    PostfilterSettings expected;
  };
  // In the first row 300 is clamped to 255, radius 0 is raised to 1 and downsample 3 falls back to
  // 4. Rows expecting the defaults hold items that are dropped: no equals sign, an empty or
  // unknown key, no digits, or a number too large.
  const Case cases[] = {
      {"effect=300;blur_radius=0;blur_downsample=3", With(255, 8160, 178, 102, 1, 4)},
      {"effect=-5;blur_radius=99;blur_downsample=16", With(0, 8160, 178, 102, 20, 16)},
      {"  effect  =7; saturation=0 ;gs_level=-3;gs_alpha=1000", With(7, 0, -3, 1000, 12, 4)},
      {"blur_downsample=1;blur_downsample=2", With(0, 8160, 178, 102, 12, 2)},
      {"unknown=5;effectx=9;EFFECT=9", defaults},
      {"effect;=5;;effect=;effect=abc;effect=99999999999999999999", defaults},
      {"effect=12abc", With(12, 8160, 178, 102, 12, 4)},
      {"   =4;effect=+8", With(8, 8160, 178, 102, 12, 4)},
      {"", defaults},
  };
  for (const Case &c : cases) {
    PostfilterSettings settings;
    ApplyRenderParams(c.text, &settings);
    EXPECT_TRUE(c.expected == settings)
        << '"' << c.text << "\" gave " << settings.effect << '/' << settings.saturation << '/'
        << settings.gs_level << '/' << settings.gs_alpha << '/' << settings.blur_radius << '/'
        << settings.blur_downsample;
  }
  PostfilterSettings settings;
  // The semicolons make 100000 empty items, and the number ends at the first x.
  ApplyRenderParams(std::string(100000, ';') + "effect=3" + std::string(100000, 'x'), &settings);
  EXPECT_EQ(3, settings.effect) << "a very long text still parses";
}

size_t Count(const std::string &text, const std::string &part) {
  size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(BlurShaderTest, RadiusTwelve) {
  struct Case {
    int varying_vectors;
    const char *array;    // the varying array's declaration
    size_t passed_taps;   // offsets passed as varyings
    size_t computed_taps; // offsets computed in the fragment shader
  };
  // Sigma 12 samples 24 texels each side: 12 two-texel offsets.
  const Case cases[] = {{32, "blurCoordinates[13]", 12, 0},
                        {8, "blurCoordinates[8]", 7, 5},
                        {4, "blurCoordinates[8]", 7, 5}};
  // Slot 0 of the array is the centre sample, so 13 slots carry 12 offsets and 8 slots carry 7,
  // leaving 5 to compute.
  for (const Case &c : cases) {
    const BlurShaderText text = MakeBlurShaders(12, c.varying_vectors);
    EXPECT_EQ(1u, Count(text.vertex, c.array)) << c.varying_vectors;
    EXPECT_EQ(1u, Count(text.fragment, c.array)) << c.varying_vectors;
    EXPECT_EQ(c.passed_taps, Count(text.vertex, "].xy = inputTextureCoordinate.xy + "))
        << c.varying_vectors;
    // One centre sample plus two per offset: 1 + 2 * 7 + 2 * 5 = 25, the same total as 1 + 2 * 12.
    // A lower varying limit must not change the number of samples.
    EXPECT_EQ(1 + 2 * c.passed_taps + 2 * c.computed_taps, Count(text.fragment, "sum += "))
        << c.varying_vectors;
    EXPECT_EQ(c.computed_taps > 0 ? 1u : 0u, Count(text.fragment, "highp vec2 singleStepOffset"))
        << c.varying_vectors;
    // Position 0 means the text starts with this, as GLSL wants #version ahead of other code.
    EXPECT_EQ(0u, text.fragment.find("#version 100\nprecision mediump float;\n"));
    EXPECT_EQ(0u, Count(text.fragment, "150 core"));
  }
  // The first weight and the first offset as a default stream writes floats.
  const BlurShaderText text = MakeBlurShaders(12, 32);
  EXPECT_EQ(1u, Count(text.fragment, "blurCoordinates[0].xy) * 0.0346711;"));
  EXPECT_EQ(2u, Count(text.vertex, "singleStepOffset * 1.4974;"));
}

} // namespace
} // namespace webrtc
