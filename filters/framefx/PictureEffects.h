#pragma once
// The seventeen effects, in place on a packed BGR24 picture whose rows follow
// each other without gaps. Type 0 and unknown types change nothing.
#include <cstdint>

namespace tonecast::framefx {

enum EffectType : int {
  kNoEffect = 0,
  kGrey = 1,
  kDiffuse = 2,
  kSketch = 3,
  kBlackAndWhite = 4,
  kNegative = 5,
  kEmboss = 6,
  kEmbossOppositeLight = 7,
  kSepia = 8,
  kSnow = 9,
  kFade = 10,
  kJitter = 11,
  kMosaic = 12,
  kMirror = 13,
  kFlip = 14,
  kVerticalLines = 15,
  kHorizontalLines = 16,
  kRelief = 17,
};

// Types 2, 9 and 11 draw from the process-wide rand(); type 2 reseeds it with
// the current time first.
void ApplyEffect(int type, uint8_t* pixels, int width, int height);

}  // namespace tonecast::framefx
