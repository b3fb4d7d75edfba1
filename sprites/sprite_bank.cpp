#include "sprites/sprite_bank.h"

namespace tw {

namespace {

constexpr Colour kBlack = 0x00000000;
constexpr Colour kWhite = 0x00FFFFFF;

void SetTemplate(Surface& s, Colour back, Colour ink) {
  SetBackColor(s, back);
  SetForeColor(s, ink);
  SetFillColor(s, ink);
  s.fill_solid = true;
}

}  // namespace

SpriteBank::SpriteBank() : DA(kSpriteSize, kSpriteSize), DP(kSpriteSize, kSpriteSize) {
  SetTemplate(DA(0), kWhite, kBlack);
  SetTemplate(DP(0), kBlack, kWhite);
}

void SpriteBank::Spawn() {
  // Paint first; each array is grown from its own upper index.
  const int p = DP.UpperIndex();
  DP.AddElement(p + 1);
  const int a = DA.UpperIndex();
  DA.AddElement(a + 1);
}

}  // namespace tw
