/*
 * Builds the vertex and fragment shader text of a one-dimensional Gaussian blur. MakeBlurShaders
 * turns sigma into a radius and normalized weights, merges neighbouring weights into taps that lie
 * between two texels, and passes as many taps as fit through varyings. The texel offset uniforms
 * set the direction at draw time, so one program can serve both passes.
 */
#include "render/gl/blur_shader.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tap {
  float offset;
  float weight;
};

} // namespace

BlurShaderText MakeBlurShaders(int32_t sigma, int32_t max_varying_vectors) {
  const double s = sigma < 1 ? 1.0 : static_cast<double>(sigma);
  const double norm = std::sqrt(2.0 * kPi * s * s);
  // Solves exp(-r * r / (2 * s * s)) / norm = 1 / 256 for r. Sigma 2 gives 5.6, floored to 5; the
  // next line makes it 6, so that texels 1 to radius form whole pairs.
  int radius = static_cast<int>(std::floor(std::sqrt(-2.0 * s * s * std::log(norm / 256.0))));
  radius += radius % 2;

  std::vector<double> weights(radius + 1);
  double sum = 0;
  for (int i = 0; i <= radius; ++i) {
    weights[i] = std::exp(-(i * i) / (2.0 * s * s)) / norm;
    // Weights beside the centre count twice because they apply on both sides. Dividing by the sum
    // makes the kernel add up to 1, which keeps the brightness.
    sum += i == 0 ? weights[i] : 2.0 * weights[i];
  }
  for (double &weight : weights) {
    weight /= sum;
  }

  // 8 is the smallest limit OpenGL ES 2.0 permits. The centre takes one slot, hence varying_limit
  // - 1 below.
  const int varying_limit = max_varying_vectors <= 8 ? 8 : max_varying_vectors - 1;
  const int offsets = radius / 2 + radius % 2;
  const int passed = std::min(offsets, varying_limit - 1);
  std::vector<Tap> taps(offsets);
  for (int j = 0; j < offsets; ++j) {
    const double first = weights[2 * j + 1];
    const double second = 2 * j + 2 <= radius ? weights[2 * j + 2] : 0.0;
    taps[j].weight = static_cast<float>(first + second);
    // The tap sits at the weighted mean of its two texels, so a linearly filtered fetch returns
    // both in the right proportion. At sigma 1 the first pair merges at offset 1.18.
    taps[j].offset =
        static_cast<float>(((2 * j + 1) * first + (2 * j + 2) * second) / (first + second));
  }
  const unsigned array_size = static_cast<unsigned>(passed + 1);

  std::ostringstream vertex;
  vertex << "       attribute vec4 position;\n"
         << "       attribute vec4 inputTextureCoordinate;\n"
         << "       uniform float texelWidthOffset;\n"
         << "       uniform float texelHeightOffset;\n"
         << "       varying highp vec4 blurCoordinates[" << array_size << "];\n"
         << "       void main()\n"
         << "       {\n"
         << "          gl_Position = position;\n"
         << "          vec2 singleStepOffset = vec2(texelWidthOffset, texelHeightOffset);\n"
         << "          blurCoordinates[0].xy = inputTextureCoordinate.xy;\n";
  // One varying carries both sides of the centre: xy the positive, zw the negative.
  for (int j = 1; j <= passed; ++j) {
    const unsigned index = static_cast<unsigned>(j);
    vertex << "           blurCoordinates[" << index
           << "].xy = inputTextureCoordinate.xy + singleStepOffset * " << taps[j - 1].offset
           << ";\n"
           << "           blurCoordinates[" << index
           << "].zw = inputTextureCoordinate.xy - singleStepOffset * " << taps[j - 1].offset
           << ";\n";
  }
  vertex << "        }\n";

  // GLSL ES 1.00: a version line and a default precision, nothing else differs.
  std::ostringstream fragment;
  // The version directive has to come first. The texel uniforms are highp because both stages
  // declare them and must agree, and vertex floats default to highp.
  fragment << "#version 100\n"
           << "precision mediump float;\n"
           << "       uniform sampler2D inputImageTexture;\n"
           << "       uniform highp float texelWidthOffset;\n"
           << "       uniform highp float texelHeightOffset;\n"
           << "       varying highp vec4 blurCoordinates[" << array_size << "];\n"
           << "       void main()\n"
           << "       {\n"
           << "           mediump vec4 sum = vec4(0.0);\n"
           << "            sum += texture2D(inputImageTexture, blurCoordinates[0].xy) * "
           << static_cast<float>(weights[0]) << ";\n";
  for (int j = 1; j <= passed; ++j) {
    const unsigned index = static_cast<unsigned>(j);
    for (const char *half : {"].xy) * ", "].zw) * "}) {
      fragment << "            sum += texture2D(inputImageTexture, blurCoordinates[" << index
               << half << taps[j - 1].weight << ";\n";
    }
  }
  // With a limit of 8, seven pairs fit the varyings. Sigma 7 has radius 16 and eight pairs, so the
  // last one is computed per pixel here.
  if (passed < offsets) {
    fragment << "            highp vec2 singleStepOffset = vec2(texelWidthOffset, "
                "texelHeightOffset);\n";
    for (int j = passed; j < offsets; ++j) {
      for (const char *sign : {" + ", " - "}) {
        fragment << "            sum += texture2D(inputImageTexture, blurCoordinates[0].xy" << sign
                 << "singleStepOffset * " << taps[j].offset << ") * " << taps[j].weight << ";\n";
      }
    }
  }
  fragment << "            gl_FragColor = sum;\n"
           << "        }\n";
  return {vertex.str(), fragment.str()};
}

} // namespace webrtc
